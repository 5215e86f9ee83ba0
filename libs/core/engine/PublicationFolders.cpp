#include "PublicationFolders.h"

#include "WorkingFolder_p.h"

#include <win/Registry.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

namespace {

const QString kKey = QStringLiteral("HKEY_CURRENT_USER/Software/Halvane/WorkingFolders");

// A value's name for the path: its digest (a name cannot hold the path's separators).
QString nameOf(const QString &working)
{
    return QString::fromLatin1(QCryptographicHash::hash(working.toUtf8(), QCryptographicHash::Sha1).toHex());
}

bool exists(const QString &path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

} // namespace

bool PublicationFolders::add(const QString &working)
{
    return Registry().setValue(kKey, nameOf(working), working);
}

void PublicationFolders::remove(const QString &working)
{
    Registry().removeValue(kKey, nameOf(working));
}

QList<PublicationFolders::Returned> PublicationFolders::takeBack()
{
    Registry registry;
    QList<Returned> returned;
    QSet<QString> cleared;
    for (const QString &name : registry.names(kKey)) {
        const QString working = registry.value(kKey, name).toString();
        const QString folder = QFileInfo(working).path();
        if (!working.isEmpty() && exists(working) && !cleared.contains(folder)) {
            cleared.insert(folder);
            returned += WorkingFolder::clearAbandoned(folder);
        }
        // A folder that is not there (a drive not mounted) may come back with its working folder.
        if (working.isEmpty() || (!exists(working) && QFileInfo(folder).isDir()))
            registry.removeValue(kKey, name);
    }
    return returned;
}
