#pragma once

#include <QMap>
#include <QString>
#include <QThread>

#include <atomic>

namespace vorn {
class VornLink2;
}

// Loads the real-number statistics of one region (province, city) into an in-memory table
// of the database: the service sends a zip archive holding "<province>_<city>_<suffix>.csv",
// which the thread unpacks and loads. One object serves one query and deletes itself when
// its run has finished; queryFinished() comes at the end of every run that was not stopped
// before it began.
//
// Each run keeps its archive and the unpacked files in a folder of its own under the
// application's temporary folder, removed when it ends, and changes the table only while
// its query is the newest of its kind in the process: a query that a newer one overtook
// leaves the newer region's statistics alone.
class RealPnumQuery : public QThread
{
    Q_OBJECT

public:
    ~RealPnumQuery() override;

    void setAccountInfo(QMap<QString, QString> accountInfo);
    void setRegion(QString province, QString city);
    // Sets the stop flag and ends a blocked service call; any thread.
    void abort();

signals:
    // current: the table holds this region's statistics or none of another region's (false when
    // it could not be emptied or loaded and may still hold another region's).
    void queryFinished(bool current);

protected:
    // What distinguishes the pack query from the segment query.
    struct Kind
    {
        QString (vorn::VornLink2::*operation)(QString, QString, QString);
        bool emptyFirst;            // the table is emptied before the call
        QString fileSuffix;         // "packtj" or "segtj"
        QString failureLine;        // debug text before the memo of a failed reply
        // Each tells whether it was stored; a load not stored keeps the table as it was.
        bool (*emptyTable)();
        bool (*loadFile)(const QString &, const QString &, const QString &);
        std::atomic_int *latestQuery; // the newest query of this kind in the process
    };

    explicit RealPnumQuery(const Kind &kind, QObject *parent);

private:
    void run() override;
    // Unpacks archivePath into folder; writes the library's error to the debug output.
    static bool extractArchive(const QString &archivePath, const QString &folder);
    bool isNewest(int query) const { return *m_kind.latestQuery == query; }

    const Kind m_kind;
    QMap<QString, QString> m_accountInfo;
    QString m_province;
    QString m_city;
    std::atomic_bool m_stop{false};
    vorn::VornLink2 *m_vorn;
};
