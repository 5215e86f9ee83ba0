#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QUrl;

// Where the web cache keeps a page and the files it references. Each page address has a
// folder in the cache root named by the MD5 of the address; inside it, a file keeps the
// folders of its URL path. Only named folder steps count: empty steps, "." and ".." are
// dropped, so every name stays inside the page's folder.
class WebCachePaths
{
public:
    // The longest content type kept beside a page: some 40 bytes are a page's media type and
    // set (ContentType::essence()), a few hundred a host's whole type with every parameter it may
    // add, which an earlier build kept.
    static constexpr int MaxKeptType = 1024;

    // The folder "cache" beside the program folder, ending in "/". It is not created here.
    static QString root();
    // 32 lower-case hexadecimal digits of the MD5 of the address's 8-bit form.
    static QString pageFolderName(const QString &pageUrl);
    // The folder steps of the URL's path before its last "/", without empty, "." and "..".
    static QStringList folderSteps(const QUrl &url);
    // Where the cache of pageUrl under root keeps the page itself.
    static QString pageFile(const QString &root, const QString &pageUrl);
    // Where the cache keeps, beside a page's file, the content type its reply named; no
    // reference a page names ends so.
    static QString typeFile(const QString &pageFile);
    // The content type kept beside the file at path; empty where none is kept, or where what
    // is kept is longer than MaxKeptType or not one line.
    static QByteArray keptType(const QString &path);
};
