/*
 * Handles the local files of a result download. A save path is chosen through the dialog, and the
 * delivered Base64 is written there. A copy then goes into a cache folder for each user, module
 * and month, under key folders. Every name built from service or user values is tested with
 * TempFolder::isPlainName first. Writes go through SaveTarget, and dropUnrecorded() removes a
 * cached copy that no task recorded.
 */
#include "ResultFiles.h"

#include <shared/common/ModalFileDialog.h>
#include <shared/common/SaveTarget.h>
#include <shared/common/StartFolder.h>

#include <base/DebugLine.h>
#include <database/TempFolder.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace checktabs {

QString ResultFiles::proposal(const QString &name)
{
    // The name is made of the service's values (provider name, batch ids): one that is not a
    // plain file name would steer the dialog out of the folder.
    const QString folder = StartFolder::forExport(QDir::homePath());
    // For example, name "result.zip" with export folder "/home/u" gives "/home/u/result.zip". A
    // name that fails isPlainName gives "/home/u" alone.
    return TempFolder::isPlainName(name) ? folder + QLatin1Char('/') + name : folder;
}

QString ResultFiles::chooseSavePath(QWidget *parent, const QString &name)
{
    const QString path = ModalFileDialog::saveFileName(parent, QStringLiteral("另存为"), proposal(name),
                                                       QObject::tr("ZIP Files (*.zip)"));
    if (!path.isEmpty())
        StartFolder::rememberExport(QFileInfo(path).absolutePath());
    return path;
}

QString ResultFiles::cacheFolder(const QString &module, const QString &userCode)
{
    if (!TempFolder::isPlainName(userCode))
        return QString();
    const QString folder = QCoreApplication::applicationDirPath()
                           + QStringLiteral("/../Data/%1/cache/%2/download/%3/")
                                 .arg(userCode, module, QDate::currentDate().toString(QStringLiteral("yyyyMM")));
    // cleanPath folds the "/.." after the program folder out of the path. The trailing "/" lets
    // saveToCache() append the keys directly.
    return QDir().mkpath(folder) ? QDir::cleanPath(folder) + QLatin1Char('/') : QString();
}

QString ResultFiles::saveToCache(const QString &savePath, const QString &folder, const QStringList &keys)
{
    if (folder.isEmpty() || keys.isEmpty()
        || !std::all_of(keys.cbegin(), keys.cend(), &TempFolder::isPlainName))
        return QString();
    // For example, keys {"p", "7"} give <folder>p/7, and the copy keeps savePath's file name
    // inside it.
    const QString keyFolder = folder + keys.join(QLatin1Char('/'));
    const QString cached = keyFolder + QLatin1Char('/') + QFileInfo(savePath).fileName();
    return QDir().mkpath(keyFolder) && copyReplacing(savePath, cached) ? cached : QString();
}

bool ResultFiles::saveResult(const QString &savePath, const QString &base64, const QString &module,
                             const QString &userCode, const QStringList &keys, QString *cached)
{
    // Cleared first so that *cached is empty on every failing path. A failed cache copy still
    // returns true, because the user's file was written.
    cached->clear();
    if (!writeFile(savePath, QByteArray::fromBase64(base64.toLatin1())))
        return false;
    *cached = saveToCache(savePath, cacheFolder(module, userCode), keys);
    return true;
}

void ResultFiles::dropUnrecorded(const QString &cached, const QString &saved)
{
    // The user may have saved into the cache under the copy's own name: that file stays.
    if (cached.isEmpty() || QFileInfo(cached) == QFileInfo(saved))
        return;
    const bool removed = QFile::remove(cached);
    DebugLine::write(QStringLiteral("ResultFiles: cached result %1 not recorded, %2")
                         .arg(cached, removed ? QStringLiteral("removed") : QStringLiteral("could not be removed")));
}

bool ResultFiles::writeFile(const QString &path, const QByteArray &data)
{
    return SaveTarget::write(path, data);
}

bool ResultFiles::copyReplacing(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    // Reads the whole source into memory and writes it through SaveTarget, in the same way as
    // writeFile().
    return SaveTarget::write(to, source.readAll());
}

bool ResultFiles::archive(const QString &path, const QStringList &files)
{
    return SaveTarget::archive(path, files);
}

} // namespace checktabs
