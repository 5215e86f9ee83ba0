/*
 * Checks CacheWebPage, which fetches a page and then each reference its text names, and stores
 * them under the page's own folder below a root, with the reply's type in a file beside the page.
 * The static parts are called directly with fixed rows: the reference scanner, its resolution
 * against the page address, the folder a URL maps to, and what is kept of a type. The scanner is
 * also held equal to a regular expression on random texts. Each other test starts a page against
 * an HttpTestServer, waits for it to finish, and checks the server's request log and the files
 * left below a temporary root.
 */
#include <core/services/CacheWebPage_p.h>
#include <core/services/ContentType_p.h>
#include <core/services/WebCachePaths_p.h>

#include <core/services/DownloadLimits.h>

#include <FileSizeLimit.h>
#include <HttpTestServer.h>
#include <ScopedEnvironment.h>
#include <TestBound.h>

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A missing or unreadable file reads as "<missing>", so comparing it with expected content fails
// instead of matching an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every path below root, relative to it.
QStringList filesBelow(const QString &root)
{
    QStringList files;
    // Only files are listed, so a folder created and left empty does not show in the comparisons.
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    // The iterator's order depends on the file system; sorting lets tests compare against fixed
    // alphabetical lists.
    files.sort();
    return files;
}

// The references as the expression of the web cache's first design finds them, each match
// followed by the next after its end. It backtracks over every split of a long word.
QStringList expressionReferences(const QString &text)
{
    // Static, so it is compiled once across the 50,000 random rounds. A match is letters or
    // digits, at most one "/", more letters or digits, a dot and one of the listed extensions. The
    // extensions are matched case-sensitively with no end anchor, so "data.json" yields "data.js"
    // and "logo.PNG" yields nothing.
    static const QRegularExpression reference(QStringLiteral(
        "[a-zA-Z0-9]+/?[a-zA-Z0-9]+\\.{1}((jpg)|(gif)|(bmp)|(ico)|(png)|(js)|(css))"));
    QStringList references;
    // globalMatch resumes after the end of each match, so two references never overlap.
    QRegularExpressionMatchIterator it = reference.globalMatch(text);
    while (it.hasNext())
        references.append(it.next().captured(0));
    return references;
}

} // namespace

class tst_CacheWebPage : public QObject
{
    Q_OBJECT

private slots:
    void references_data();
    void references();
    void referencesAreThoseOfTheExpression();
    void longWordsAreReadInOnePass_data();
    void longWordsAreReadInOnePass();
    void referencesResolveAgainstThePage_data();
    void referencesResolveAgainstThePage();
    void foldersStayInsideThePageFolder_data();
    void foldersStayInsideThePageFolder();
    void cachesThePageAndItsReferences();
    void pageWithQueryIsStoredUnderItsFileName();
    void pageKeepsItsReplysTypeBesideIt();
    void keptTypeReadsAsTheReplys_data();
    void keptTypeReadsAsTheReplys();
    void typeThatCannotGoKeepsTheEarlierCopy();
    void aTypeCutByAFullDiskIsNotKept();
    void failedPageFetchesNoReferences();
    void abortBeforeStartFetchesNothing();
    void abortEndsTheDownloadInProgress();
};

// Traced for "js/jquery.min.js": no run of letters can hold a dot, and "min" is no extension, so
// the first match starts at "min". For "img/a/b.png", "img/a" is followed by "/" rather than ".",
// and only one slash fits, so the match starts at "a".
void tst_CacheWebPage::references_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("references");

    QTest::newRow("folder and file") << "<img src=\"images/logo.png\">"
                                     << QStringList{"images/logo.png"};
    QTest::newRow("dotted name keeps its last part") << "js/jquery.min.js"
                                                     << QStringList{"min.js"};
    QTest::newRow("two folders keep the last") << "img/a/b.png" << QStringList{"a/b.png"};
    QTest::newRow("extension prefix") << "data.json" << QStringList{"data.js"};
    QTest::newRow("upper case and other types") << "logo.PNG photo.jpeg" << QStringList{};
    QTest::newRow("repeats kept in order")
        << "css/site.css img/x.gif css/site.css"
        << QStringList{"css/site.css", "img/x.gif", "css/site.css"};
    QTest::newRow("absolute reference") << "http://other.example/img/x.png"
                                        << QStringList{"img/x.png"};
    // "." and "/" are outside the letter class, so "../../" can never start a match, and the name
    // found is "etc/passwd.css".
    QTest::newRow("parent folder is not part of a reference") << "../../etc/passwd.css"
                                                              << QStringList{"etc/passwd.css"};
}

void tst_CacheWebPage::references()
{
    QFETCH(QString, text);
    QFETCH(QStringList, references);
    QCOMPARE(CacheWebPage::getMatchElementFromPage(text), references);
    // Each row pins the expression too, so the rows and the random comparison below describe the
    // same rule.
    QCOMPARE(expressionReferences(text), references);
}

// Short texts of the characters the expression turns on: letters and digits of words and
// extensions in both cases, "/", ".", a space and a letter beyond ASCII.
void tst_CacheWebPage::referencesAreThoseOfTheExpression()
{
    const QString alphabet = QStringLiteral("a1/.jpgsciofbnmP J") + QChar(0x00e9);
    // A fixed seed makes every run draw the same texts, so a failure recurs.
    QRandomGenerator random(20240517);
    for (int round = 0; round < 50000; ++round) {
        QString text;
        // Lengths run from 0 to 23, so the empty text is drawn as well.
        const int length = random.bounded(24);
        for (int i = 0; i < length; ++i)
            text.append(alphabet.at(random.bounded(alphabet.size())));
        QCOMPARE(CacheWebPage::getMatchElementFromPage(text), expressionReferences(text));
    }
}

void tst_CacheWebPage::longWordsAreReadInOnePass_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("references");

    // A few megabytes: the expression needs hours for these (its time grows with the square
    // of a word's length), so a scan slower than linear ends at the test's time limit.
    const int length = 4 * 1024 * 1024;
    // The word is 4,194,304 letters long. ".x" is no extension, so the first row expects nothing.
    const QString word(length, QLatin1Char('a'));
    QTest::newRow("one word ending in .x") << word + QStringLiteral(".x") << QStringList();
    QString words;
    // Each chunk is 160,003 characters. The loop stops at 27 chunks (4,320,081 characters), the
    // first total not below length.
    while (words.size() < length)
        words += QString(160000, QLatin1Char('b')) + QStringLiteral(".x ");
    QTest::newRow("words of 160,000 letters ending in .x") << words << QStringList();
    // The leftmost match takes the whole run of letters, so the expected reference holds all 4 MiB
    // of the word.
    QTest::newRow("one word ending in a slash and a name")
        << word + QStringLiteral("/b.png") << QStringList{word + QStringLiteral("/b.png")};
    QTest::newRow("reference after a long word")
        << word + QStringLiteral(".x img/logo.gif") << QStringList{QStringLiteral("img/logo.gif")};
}

void tst_CacheWebPage::longWordsAreReadInOnePass()
{
    QFETCH(QString, text);
    QFETCH(QStringList, references);
    // Only the class's scanner is timed here. The expression is checked only on the short texts
    // above.
    QCOMPARE(CacheWebPage::getMatchElementFromPage(text), references);
}

void tst_CacheWebPage::referencesResolveAgainstThePage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("url");

    QTest::newRow("page in a folder") << "http://h/a/b/page.html" << "img/x.png" << "http://h/a/b/img/x.png";
    // Only the path's last step goes, never the same letters inside the host or earlier in the
    // path, and a query's slashes are ignored.
    QTest::newRow("file name inside the host") << "http://xlocalhost/x" << "img/a1.png"
                                               << "http://xlocalhost/img/a1.png";
    QTest::newRow("file name repeated in the path") << "http://h/ad/ad" << "pic.png" << "http://h/ad/pic.png";
    QTest::newRow("address ends in a slash") << "http://h/a/" << "x.css" << "http://h/a/x.css";
    QTest::newRow("query with slashes") << "http://h/a/p.html?next=/x/y.html" << "x.js" << "http://h/a/x.js";
    QTest::newRow("port kept") << "http://h:8086/p.html" << "a.gif" << "http://h:8086/a.gif";
}

void tst_CacheWebPage::referencesResolveAgainstThePage()
{
    QFETCH(QString, page);
    QFETCH(QString, reference);
    QFETCH(QString, url);
    QCOMPARE(CacheWebPage::referenceUrl(page, reference), url);
}

void tst_CacheWebPage::foldersStayInsideThePageFolder_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("folder");

    // Expected folders are relative to the page's folder and end in "/". The empty string means
    // the page's folder itself.
    QTest::newRow("path folders repeated") << "http://h/a/b/page.html" << "a/b/";
    QTest::newRow("file at the top") << "http://h/page.html" << "";
    QTest::newRow("no path") << "http://h" << "";
    QTest::newRow("query does not count") << "http://h/a/page.html?x=1/2" << "a/";
    QTest::newRow("dot steps and empty steps dropped") << "http://h/a/./b//c/page.html"
                                                       << "a/b/c/";
    // Parent steps are dropped, not applied: "a/../../../x" keeps "a" and gives "a/x/", so no
    // folder can climb out of the page's folder.
    QTest::newRow("parent steps dropped") << "http://h/a/../../../x/page.html" << "a/x/";
    QTest::newRow("encoded parent steps dropped") << "http://h/%2e%2e/%2E%2E/y/page.html"
                                                  << "y/";
}

void tst_CacheWebPage::foldersStayInsideThePageFolder()
{
    QFETCH(QString, url);
    QFETCH(QString, folder);

    QTemporaryDir root;
    const QString pageUrl = QStringLiteral("http://h/page.html");
    // The folder is made by the constructor: the check below runs before any start.
    CacheWebPage page(pageUrl, root.path());
    const QString pageDir =
        root.path() + QLatin1Char('/') + WebCachePaths::pageFolderName(pageUrl) + QLatin1Char('/');
    QVERIFY(QFileInfo(pageDir).isDir());

    // The URL given here differs from the page's own URL, yet its folder is made below the page's
    // folder.
    const QString dir = page.createLocalDirByUrl(url);
    QCOMPARE(dir, pageDir + folder);
    QVERIFY(QFileInfo(dir).isDir());
    // Nothing was created beside the page's folder.
    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{WebCachePaths::pageFolderName(pageUrl)});
}

void tst_CacheWebPage::cachesThePageAndItsReferences()
{
    HttpTestServer server;
    // The absolute address scans as "img/logo.png" (see the "absolute reference" row), so it
    // resolves against the page and logo.png is asked for twice. missing.gif is never served, so
    // it is asked for but no file is stored.
    const QByteArray html =
        "<html><head><link href=\"css/site.css\" rel=\"stylesheet\">"
        "<script src=\"js/app.js\"></script></head><body>"
        "<img src=\"img/logo.png\"><img src=\"http://other.example/img/logo.png\">"
        "<img src=\"img/missing.gif\"></body></html>";
    server.serve(QStringLiteral("/site/ad/page.html"), html);
    server.serve(QStringLiteral("/site/ad/css/site.css"), "body { color: red; }", "text/css");
    server.serve(QStringLiteral("/site/ad/js/app.js"), "var a = 1;", "text/javascript");
    server.serve(QStringLiteral("/site/ad/img/logo.png"), "PNGDATA", "image/png");

    QTemporaryDir root;
    const QString pageUrl = server.url(QStringLiteral("/site/ad/page.html"));
    // The root is given with a trailing slash here and without one in other tests; the expected
    // paths are the same either way.
    CacheWebPage page(pageUrl, root.path() + QLatin1Char('/'));
    page.start();
    KOV_WAIT_THREAD(page);

    // Fetched one after another in the page's order, a repeated reference twice.
    QCOMPARE(server.requests(),
             QStringList({"/site/ad/page.html", "/site/ad/css/site.css", "/site/ad/js/app.js",
                          "/site/ad/img/logo.png", "/site/ad/img/logo.png",
                          "/site/ad/img/missing.gif"}));
    const QString pageDir = root.path() + QLatin1Char('/') + WebCachePaths::pageFolderName(pageUrl);
    QCOMPARE(filesBelow(pageDir), QStringList({"site/ad/css/site.css", "site/ad/img/logo.png",
                                                "site/ad/js/app.js", "site/ad/page.html",
                                                "site/ad/page.html.content-type"}));
    QCOMPARE(readAll(pageDir + "/site/ad/page.html"), html);
    QCOMPARE(readAll(pageDir + "/site/ad/css/site.css"), QByteArray("body { color: red; }"));
    QCOMPARE(readAll(pageDir + "/site/ad/img/logo.png"), QByteArray("PNGDATA"));
    // pageFile must give the path the run wrote, since the view locates cached copies through it.
    QCOMPARE(WebCachePaths::pageFile(root.path(), pageUrl), pageDir + "/site/ad/page.html");
}

void tst_CacheWebPage::pageWithQueryIsStoredUnderItsFileName()
{
    HttpTestServer server;
    server.serve(QStringLiteral("/p/index.html"), "<img src=\"pic/a1.png\">");
    server.serve(QStringLiteral("/p/pic/a1.png"), "A1", "image/png");

    QTemporaryDir root;
    // The query is sent to the server but left out of the stored file's name, and the reference
    // resolves against "/p/".
    const QString pageUrl = server.url(QStringLiteral("/p/index.html?id=7"));
    CacheWebPage page(pageUrl, root.path());
    page.start();
    KOV_WAIT_THREAD(page);

    QCOMPARE(server.requests(), QStringList({"/p/index.html?id=7", "/p/pic/a1.png"}));
    const QString pageDir = root.path() + QLatin1Char('/') + WebCachePaths::pageFolderName(pageUrl);
    QCOMPARE(filesBelow(pageDir), QStringList({"p/index.html", "p/index.html.content-type", "p/pic/a1.png"}));
    QCOMPARE(WebCachePaths::pageFile(root.path(), pageUrl), pageDir + "/p/index.html");
}

// The page stays as it came; beside it the type its reply named, its character set with it, by
// which its copy is shown as the page was. A refresh keeps the type of the page it stored.
void tst_CacheWebPage::pageKeepsItsReplysTypeBesideIt()
{
    HttpTestServer server;
    // Bytes in a non-UTF-8 set: the copy must hold them as they came, not re-encoded.
    const QByteArray gbk("<p>\xca\xd6\xbb\xfa</p>");
    server.serve(QStringLiteral("/ads/page.html"), gbk, "text/html; charset=GBK");
    QTemporaryDir root;
    const QString pageUrl = server.url(QStringLiteral("/ads/page.html"));
    const QString pageFile = WebCachePaths::pageFile(root.path(), pageUrl);
    CacheWebPage page(pageUrl, root.path());
    page.start();
    KOV_WAIT_THREAD(page);
    QCOMPARE(readAll(pageFile), gbk);
    // The type file holds the header value as the reply sent it.
    QCOMPARE(readAll(WebCachePaths::typeFile(pageFile)), QByteArray("text/html; charset=GBK"));
    QCOMPARE(WebCachePaths::keptType(pageFile), QByteArray("text/html; charset=GBK"));

    // A refresh that fails keeps the copy and its type; one whose reply names none keeps none.
    server.serveStatus(QStringLiteral("/ads/page.html"), 500, "<p>error</p>");
    page.start();
    KOV_WAIT_THREAD(page);
    QCOMPARE(readAll(pageFile), gbk);
    QCOMPARE(WebCachePaths::keptType(pageFile), QByteArray("text/html; charset=GBK"));
    // An empty type replaces the page and removes the type file, so the old set is not applied to
    // the new body.
    server.serve(QStringLiteral("/ads/page.html"), "<p>x</p>", QByteArray());
    page.start();
    KOV_WAIT_THREAD(page);
    QCOMPARE(readAll(pageFile), QByteArray("<p>x</p>"));
    QVERIFY(!QFileInfo::exists(WebCachePaths::typeFile(pageFile)));

    // What is kept is a type no longer than a host's, on one line.
    QFile kept(WebCachePaths::typeFile(pageFile));
    // A type file holding a line break reads as no type at all.
    QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("text/html\n<p>") > 0);
    kept.close();
    QCOMPARE(WebCachePaths::keptType(pageFile), QByteArray());
    // The 1,000-byte parameter makes the value longer than keptType accepts, so it also reads as
    // empty.
    QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("text/html; charset=GBK; x=" + QByteArray(1000, 'x')) > 0);
    kept.close();
    QCOMPARE(WebCachePaths::keptType(pageFile), QByteArray());
}

void tst_CacheWebPage::keptTypeReadsAsTheReplys_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("kept");

    QTest::newRow("type and set") << QByteArray("text/html; charset=GBK") << QByteArray("text/html; charset=GBK");
    // The media type and the parameter name are lowercased, the set's value keeps its case, and
    // other parameters are dropped wherever they stand.
    QTest::newRow("other parameters, any case")
        << "Text/HTML; q=" + QByteArray(4000, 'x') + "; CHARSET=gbk; z=1" << QByteArray("text/html; charset=gbk");
    QTest::newRow("no set") << QByteArray("image/png; q=1") << QByteArray("image/png");
    // The charset follows the second type of the list, so only the first type is kept, without a
    // set.
    QTest::newRow("set of the first type") << QByteArray("text/html, text/plain; charset=big5") << QByteArray("text/html");
    // Quotes around a plain value are removed. Values that hold quotes or blanks, or have a lone
    // quote, are kept as they came.
    QTest::newRow("quoted set") << QByteArray("text/html; charset=\"GBK\"") << QByteArray("text/html; charset=GBK");
    QTest::newRow("quotes inside the quotes") << QByteArray("text/html; charset=\"'GBK'\"")
                                              << QByteArray("text/html; charset=\"'GBK'\"");
    QTest::newRow("blanks inside the quotes") << QByteArray("text/html; charset=\" gbk\"")
                                              << QByteArray("text/html; charset=\" gbk\"");
    QTest::newRow("a quote alone") << QByteArray("text/html; charset='gbk") << QByteArray("text/html; charset='gbk");
}

// What the cache keeps of a reply's type is its media type and set alone, which read back as
// they were.
void tst_CacheWebPage::keptTypeReadsAsTheReplys()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, kept);
    QCOMPARE(ContentType::essence(contentType), kept);
    // The kept value must round-trip: its media type and set read the same as the full header's.
    QCOMPARE(ContentType::mediaType(kept), ContentType::mediaType(contentType));
    QCOMPARE(ContentType::charset(kept), ContentType::charset(contentType));
}

// An earlier copy's type that cannot be removed (here a folder of its name) keeps the earlier
// copy: the new one is not stored beside it.
void tst_CacheWebPage::typeThatCannotGoKeepsTheEarlierCopy()
{
    HttpTestServer server;
    server.serve(QStringLiteral("/ads/page.html"), "<p>new</p>", "text/html; charset=GBK");
    QTemporaryDir root;
    const QString pageUrl = server.url(QStringLiteral("/ads/page.html"));
    const QString pageFile = WebCachePaths::pageFile(root.path(), pageUrl);
    CacheWebPage page(pageUrl, root.path());
    // A folder holding a file stands where the type file goes, so it cannot be removed like a
    // file.
    QVERIFY(QDir().mkpath(WebCachePaths::typeFile(pageFile) + "/held"));
    QFile earlier(pageFile);
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("<p>earlier</p>") > 0);
    earlier.close();
    page.start();
    KOV_WAIT_THREAD(page);
    QCOMPARE(server.requests(), QStringList({"/ads/page.html"}));
    QCOMPARE(readAll(pageFile), QByteArray("<p>earlier</p>"));
    QCOMPARE(filesBelow(root.path()), QStringList({WebCachePaths::pageFolderName(pageUrl) + "/ads/page.html"}));
}

// A disk that fills as the type is written leaves its copy with none: a cut type would show the
// page in a character set its reply did not name.
void tst_CacheWebPage::aTypeCutByAFullDiskIsNotKept()
{
    HttpTestServer server;
    server.serve(QStringLiteral("/ads/page.html"), "<p>x</p>", "text/html; charset=GBK");
    QTemporaryDir root;
    const QString pageUrl = server.url(QStringLiteral("/ads/page.html"));
    const QString pageFile = WebCachePaths::pageFile(root.path(), pageUrl);
    CacheWebPage page(pageUrl, root.path());
    {
        // Room for the page, and for the type up to "text/html;".
        const FileSizeLimit full(10);
        // If the limit could not be set, the run would go unbounded and test nothing.
        QVERIFY(full.isActive());
        page.start();
        KOV_WAIT_THREAD(page);
    }
    QCOMPARE(readAll(pageFile), QByteArray("<p>x</p>"));
    // The cut type file is gone, not left short.
    QCOMPARE(filesBelow(root.path()), QStringList({WebCachePaths::pageFolderName(pageUrl) + "/ads/page.html"}));
}

void tst_CacheWebPage::failedPageFetchesNoReferences()
{
    HttpTestServer server;
    // The error body names a reference, yet nothing is fetched after the page and no file is
    // written.
    server.serveStatus(QStringLiteral("/gone.html"), 404, "<img src=\"img/x.png\">");

    QTemporaryDir root;
    CacheWebPage page(server.url(QStringLiteral("/gone.html")), root.path());
    page.start();
    KOV_WAIT_THREAD(page);
    QCOMPARE(server.requests(), QStringList({"/gone.html"}));
    QCOMPARE(filesBelow(root.path()), QStringList());
}

void tst_CacheWebPage::abortBeforeStartFetchesNothing()
{
    HttpTestServer server;
    server.serve(QStringLiteral("/page.html"), "<img src=\"img/x.png\">");

    QTemporaryDir root;
    const QString pageUrl = server.url(QStringLiteral("/page.html"));
    CacheWebPage page(pageUrl, root.path());
    // The abort is remembered, so the following start sends no request at all.
    page.abort();
    page.start();
    KOV_WAIT_THREAD(page);
    QCOMPARE(server.requests(), QStringList());
    QCOMPARE(filesBelow(root.path()), QStringList());
}

// The reference trickles on: it never stalls, and its cap and deadline lie beyond the test's
// limit, so only the abort ends it before the test's bound.
void tst_CacheWebPage::abortEndsTheDownloadInProgress()
{
    // The deadline is raised far past the test's bound, so it cannot be what ends the download.
    ScopedEnvironment deadline(DownloadLimits::FileDeadlineVariable, "3600000");
    HttpTestServer server;
    server.serve(QStringLiteral("/ads/page.html"), "<p>slow/x.png later/y.png</p>");
    server.serveEndless(QStringLiteral("/ads/slow/x.png"), 50);
    server.serve(QStringLiteral("/ads/later/y.png"), "Y", "image/png");

    QTemporaryDir root;
    const QString pageUrl = server.url(QStringLiteral("/ads/page.html"));
    CacheWebPage page(pageUrl, root.path());
    page.start();
    // Waits until the slow reference has been requested, so the abort lands in the middle of its
    // download.
    KOV_TRY_VERIFY(server.requests().contains(QStringLiteral("/ads/slow/x.png")));
    page.abort();
    KOV_WAIT_THREAD(page);

    // later/y.png is never asked for: the abort also ends the remaining references.
    QCOMPARE(server.requests(), QStringList({"/ads/page.html", "/ads/slow/x.png"}));
    const QString pageDir = WebCachePaths::pageFolderName(pageUrl);
    // The partly fetched x.png is not kept.
    QCOMPARE(filesBelow(root.path()), QStringList({pageDir + "/ads/page.html", pageDir + "/ads/page.html.content-type"}));
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_CacheWebPage)
#include "tst_CacheWebPage.moc"
