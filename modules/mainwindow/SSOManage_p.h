#pragma once

#include <QMap>
#include <QString>
#include <QThread>

#include <atomic>

namespace sso {
class SsoLink;
}

// Fetches a signed-on user's accounts in the two provider systems ("1" and "2") for the two
// number-check pages. One object per sign-on; the hash it was made with is the sign-on it
// serves.
class SSOManage : public QThread
{
    Q_OBJECT

public:
    explicit SSOManage(QString userHash);
    ~SSOManage() override;

    QString userHash() const { return m_userHash; }
    // Any thread: ends the call under way; nothing is reported afterwards.
    void abort();

signals:
    void message(QString msg);
    // Each map holds the provider account's user code and password when the user's service list
    // names its system, and always the sign-on hash the accounts were fetched for.
    void accountInfoUpdated(QMap<QString, QString> tessaly, QMap<QString, QString> dunmere);

protected:
    void run() override;

private:
    QString m_userHash;
    sso::SsoLink *m_link;
    std::atomic_bool m_aborted{false};
};
