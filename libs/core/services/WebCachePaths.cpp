/*
 * Builds where the web cache keeps a page: a root beside the program, a folder named by the
 * address's MD5, then the URL's named folder steps and file name, plus a sibling file holding the
 * reply's content type.
 */
#include "WebCachePaths_p.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QUrl>

QString WebCachePaths::root()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../cache/");
}

QString WebCachePaths::pageFolderName(const QString &pageUrl)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(pageUrl.toLocal8Bit(), QCryptographicHash::Md5).toHex());
}

QStringList WebCachePaths::folderSteps(const QUrl &url)
{
    QStringList steps = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'));
    // The part after the last "/" is the file name, which pageFile appends from url.fileName().
    steps.removeLast(); // the file name
    QStringList named;
    for (const QString &step : qAsConst(steps)) {
        if (!step.isEmpty() && step != QLatin1String(".") && step != QLatin1String(".."))
            named.append(step);
    }
    return named;
}

QString WebCachePaths::pageFile(const QString &root, const QString &pageUrl)
{
    const QUrl url(pageUrl);
    QString path = root;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += pageFolderName(pageUrl) + QLatin1Char('/');
    for (const QString &step : folderSteps(url))
        path += step + QLatin1Char('/');
    return path + url.fileName();
}

QString WebCachePaths::typeFile(const QString &pageFile)
{
    return pageFile + QStringLiteral(".content-type");
}

QByteArray WebCachePaths::keptType(const QString &path)
{
    QFile file(typeFile(path));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Reading one byte past MaxKeptType tells a file over the limit from one exactly at it,
    // without reading all of it.
    const QByteArray type = file.read(MaxKeptType + 1);
    return type.size() > MaxKeptType || type.contains('\n') || type.contains('\r') ? QByteArray() : type;
}
