#include "PublicationFolders.h"

#include "AbandonedFolders_p.h"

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

// The device that holds the folder at path (a link is followed), as noted; empty when it
// cannot be reached.
QString deviceOf(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return QString();
    return QString::number(qulonglong(status.st_dev));
}

} // namespace

bool PublicationFolders::add(const QString &working)
{
    return Registry().setValue(kKey, nameOf(working), QStringList{working, deviceOf(QFileInfo(working).path())});
}

void PublicationFolders::remove(const QStringList &workings)
{
    QStringList names;
    for (const QString &working : workings)
        names.append(nameOf(working));
    Registry().removeValues(kKey, names);
}

QList<PublicationFolders::Returned> PublicationFolders::takeBack()
{
    Registry registry;
    QList<Returned> returned;
    QSet<QString> cleared;
    QStringList gone;
    for (const QString &name : registry.names(kKey)) {
        // The working folder and the device its folder lay on.
        const QStringList note = registry.value(kKey, name).toStringList();
        const QString working = note.value(0);
        const QString folder = QFileInfo(working).path();
        if (!working.isEmpty() && exists(working) && !cleared.contains(folder)) {
            cleared.insert(folder);
            returned += AbandonedFolders::clear(folder);
        }
        // A folder that is not there, or lies on another device (a drive not mounted, its mount
        // point an empty folder), may come back with its working folder.
        const QString device = note.value(1);
        if (working.isEmpty() || (!exists(working) && !device.isEmpty() && deviceOf(folder) == device))
            gone.append(name);
    }
    // One write, however many notes go.
    if (!gone.isEmpty())
        registry.removeValues(kKey, gone);
    return returned;
}
