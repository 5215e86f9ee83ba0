#include "PublicationFolders.h"

#include "AbandonedFolders_p.h"

#include <win/Registry.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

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

PublicationFolders::Recovery PublicationFolders::takeBack(QList<Waiting> *untold)
{
    Registry registry;
    Recovery recovery;
    QSet<QString> cleared;
    QSet<QString> gone;
    for (const QString &name : registry.names(kKey)) {
        // The working folder and the device its folder lay on.
        const QStringList note = registry.value(kKey, name).toStringList();
        const QString working = note.value(0);
        const QString folder = QFileInfo(working).path();
        if (!working.isEmpty() && exists(working) && !cleared.contains(folder)) {
            cleared.insert(folder);
            for (const QString &taken : AbandonedFolders::clear(folder, recovery, untold))
                gone.insert(nameOf(taken));
        }
        // A folder that is not there, or lies on another device (a drive not mounted, its mount
        // point an empty folder), may come back with its working folder.
        const QString device = note.value(1);
        if (working.isEmpty() || (!exists(working) && !device.isEmpty() && deviceOf(folder) == device))
            gone.insert(name);
    }
    // One write, however many notes go.
    if (!gone.isEmpty())
        registry.removeValues(kKey, gone.values());
    return recovery;
}

QList<PublicationFolders::Lying> PublicationFolders::tell(const QList<Waiting> &untold)
{
    Recovery recovery;
    for (const Waiting &waiting : untold) {
        if (QThread::currentThread()->isInterruptionRequested())
            break;
        AbandonedFolders::tell(waiting, recovery);
    }
    return recovery.lying;
}

QString PublicationFolders::lyingLine(const Lying &file, QString (*shown)(const QString &))
{
    const QString name = shown(QFileInfo(file.had.isEmpty() ? file.path : file.had).fileName());
    const QString path = shown(QDir::toNativeSeparators(file.path));
    if (!file.from.isValid())
        return QStringLiteral("“%1”暂时无法恢复，仍在“%2”。").arg(name, path);
    return QStringLiteral("“%1”仍在“%2”，%3之后再次导出到其文件夹或启动本程序时恢复。")
        .arg(name, path, file.from.toString(QStringLiteral("yyyy/M/d HH:mm:ss")));
}
