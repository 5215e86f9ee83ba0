#pragma once

#include "ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// For a scope, XDG_RUNTIME_DIR is unset (su, ssh without a session manager), so that Qt falls
// back to "<temporary folder>/runtime-<user>", and that folder belongs to another user
// (uid 65534), who created it first. The tests run as root: a chmod alone would stop nothing.
class ForeignRuntimeFolder
{
public:
    ForeignRuntimeFolder()
        : m_runtime("XDG_RUNTIME_DIR", QByteArray())
    {
        const passwd *user = ::getpwuid(::geteuid());
        const QByteArray folder = QFile::encodeName(QDir::tempPath() + QStringLiteral("/runtime-"))
                                  + (user ? QByteArray(user->pw_name) : QByteArray::number(::geteuid()));
        m_made = (::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST)
                 && ::chown(folder.constData(), 65534, 65534) == 0;
    }

    // Whether Qt now refuses the runtime folder, as it did the client's lock.
    bool refusedByQt() const
    {
        return m_made && QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).isEmpty();
    }

private:
    ScopedEnvironment m_runtime;
    bool m_made = false;
};
