// A page of the web cache: the first line is the page's address, the rest its text. Every
// reference the cache would fetch lies on the page's own host, and is kept inside the page's
// cache folder.

#include "FuzzSupport.h"

#include <core/CacheWebPage_p.h>
#include <core/WebCachePaths_p.h>

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::ensureApplication();
    const QByteArray input = FuzzSupport::bytes(data, size);
    const int lineEnd = input.indexOf('\n');
    const QString pageUrl = QString::fromUtf8(lineEnd < 0 ? input : input.left(lineEnd));
    const QString text = QString::fromUtf8(lineEnd < 0 ? QByteArray() : input.mid(lineEnd + 1));
    const QUrl page(pageUrl);
    // The panels load web addresses only (WebAddress::isWeb).
    if (!page.isValid() || page.host().isEmpty()
        || (page.scheme() != QLatin1String("http") && page.scheme() != QLatin1String("https")))
        return 0;

    for (const QString &reference : CacheWebPage::getMatchElementFromPage(text)) {
        const QUrl url(CacheWebPage::referenceUrl(pageUrl, reference));
        FUZZ_CHECK(url.scheme() == page.scheme());
        FUZZ_CHECK(url.host() == page.host());
        FUZZ_CHECK(url.port() == page.port());
        for (const QString &step : WebCachePaths::folderSteps(url)) {
            FUZZ_CHECK(!step.isEmpty() && step != QLatin1String(".") && step != QLatin1String(".."));
            FUZZ_CHECK(!step.contains(QLatin1Char('/')));
        }
        FUZZ_CHECK(!url.fileName().contains(QLatin1Char('/')));
    }
    return 0;
}
