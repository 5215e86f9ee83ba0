#pragma once

#include <QString>
#include <QThread>

#include <atomic>

struct CInstallInfo;

// Removes the installation that "install.xml" beside the program file describes: shortcuts,
// program group, uninstall entry, the listed files (the user's data files only when asked)
// with the journal and log that SQLite keeps beside each of its databases among them,
// the contents of the cache and log folders, the description files, the program file and
// every folder left empty. Nothing is removed unless the description fits the program's own
// folder; outside the product folder only desktop entries that start a program of the app
// folder go, and the program group only when that leaves it empty. Reports its end once through statusPosted() (finished, or a failure code; nothing
// when stopped). The record is set before start().
class UninstallThread : public QThread
{
    Q_OBJECT

public:
    enum Status {
        Finished = 9,
        DescriptionMismatch = 108,
        ShellFolders = 109,
        RegistryEntry = 110,
        OwnPath = 111
    };

    struct Record
    {
        QString programPath;   // the uninstaller's program file
        bool deleteUserData = false;
        int startDelayMs = 1000; // lets the client that started the uninstall end first
    };

    explicit UninstallThread(const Record &record, QObject *parent = nullptr);
    ~UninstallThread() override;

    // Asks the run to end before its next step; wait() then returns soon.
    void requestStop();

    static QString uninstallKey(const QString &regItem);

signals:
    void statusPosted(int code);

protected:
    void run() override;

private:
    int UninstallThreadProc();
    int post(int code);
    bool pause(int ms) const;
    bool stopped() const { return m_stop.load(); }

    const Record m_record;
    std::atomic_bool m_stop{false};
};
