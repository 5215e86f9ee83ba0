#pragma once

#include "AppConfigParser.h"
#include <core/engine/kovcore_global.h>

#include <QObject>
#include <QString>

// Decides whether this client must be updated, from the version document whose address the
// database holds ("appconfig_url"). One object per check, used in the thread that made it;
// the fetch blocks that thread for at most 10000 ms in a local event loop.
class KOVCORE_EXPORT VersionCheck : public QObject
{
    Q_OBJECT

public:
    VersionCheck();
    ~VersionCheck() override;

    // True when the own version is lower than the newest one ("maxver"). False when it is not,
    // or when the document could not be fetched or read, or a version is not three groups of
    // decimal digits joined by dots.
    bool needUpdate();
    // After needUpdate() returned true: the own version is also lower than "minver".
    bool isForce() const { return m_force; }

    bool getServerConfig();
    // The body of url, or "" when it did not arrive whole within the time limit.
    QString downloadFile(const QString &url);
    // True when version a is lower than b, compared group by group as numbers (of any size).
    static bool compare(const QString &a, const QString &b);

private:
    QString m_localVersion;
    AppConfigParser m_parser;
    QString m_url;
    bool m_force = false;
};
