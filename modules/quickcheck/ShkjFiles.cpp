/*
 * Builds the quick check's per-user cache paths and writes and reads its ".rtn" service messages
 * there. Every path goes through cacheFolder and rtnFilePath, so a rejected user code or ltf id
 * gives "" and no file is opened.
 */
#include "ShkjFiles_p.h"

#include "constants.h"

#include <database/TempFolder.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

QString ShkjFiles::cacheFolder(const QString &userCode)
{
    // A user code that TempFolder::isPlainName rejects gives "", so it never becomes a folder
    // name.
    if (!TempFolder::isPlainName(userCode))
        return QString();
    return QCoreApplication::applicationDirPath()
           + QStringLiteral("/../Data/%1/cache/%2/").arg(userCode, QLatin1String(RiddleConstants::ModuleId));
}

QString ShkjFiles::rtnFilePath(const QString &userCode, const QString &ltfId)
{
    const QString cache = cacheFolder(userCode);
    if (cache.isEmpty() || !TempFolder::isPlainName(ltfId))
        return QString();
    return cache + QStringLiteral("upload/%1.rtn").arg(ltfId);
}

bool ShkjFiles::writeRtn(const QString &userCode, const QString &ltfId, const QString &text)
{
    const QString path = rtnFilePath(userCode, ltfId);
    // The "upload" folder is made on first use. A failed mkpath ends the write before any file is
    // opened.
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    // readRtn decodes with the same locale codec, so a message round-trips only while the locale's
    // code page stays the same.
    const QByteArray bytes = QTextCodec::codecForLocale()->fromUnicode(text);
    return file.write(bytes) == bytes.size() && file.flush();
}

QString ShkjFiles::readRtn(const QString &userCode, const QString &ltfId)
{
    const QString path = rtnFilePath(userCode, ltfId);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QTextCodec::codecForLocale()->toUnicode(file.readAll());
}
