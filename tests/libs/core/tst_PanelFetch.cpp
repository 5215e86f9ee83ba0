#include <core/panels/DecodingThreads_p.h>
#include <core/panels/PanelFetch_p.h>
#include <core/panels/PixelBudget_p.h>
#include <core/services/DownloadLimits.h>

#include <HttpTestServer.h>
#include <PictureBytes.h>
#include <TestBound.h>

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSemaphore>
#include <QtTest>

#include <memory>

// One address fetched for a web panel's page, its body checked on the decoding threads.
class tst_PanelFetch : public QObject
{
    Q_OBJECT

private slots:
    void abandonedFetchChecksNothing();
};

// A fetch abandoned (its page went) while its check waits for a thread: the check looks at
// its flag before anything else and takes nothing, so the thread is free at once for the panels
// that remain. Both threads are held by checks the test lets go, so that the check waits.
void tst_PanelFetch::abandonedFetchChecksNothing()
{
    QImage picture(512, 512, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    HttpTestServer server;
    server.serve(QStringLiteral("/picture.png"), PictureBytes::written(picture, "png"), "image/png");
    QSemaphore holding;
    QSemaphore letGo;
    for (int thread = 0; thread < 2; ++thread) {
        DecodingThreads::run(std::make_shared<std::atomic_bool>(false), [&] {
            holding.release();
            letGo.acquire();
            return PanelBody::Checked();
        });
    }
    const auto release = qScopeGuard([&letGo] { letGo.release(2); });
    QVERIFY(holding.tryAcquire(2, TestBound::remainingMs()));

    QNetworkAccessManager network;
    QNetworkReply *real = network.get(QNetworkRequest(QUrl(server.url(QStringLiteral("/picture.png")))));
    const auto budget = std::make_shared<PixelBudget>();
    PanelFetch fetch(real, DownloadLimits::webFileCap(), budget);
    QSignalSpy bodyCame(real, &QNetworkReply::finished);
    QSignalSpy answered(&fetch, &PanelFetch::answered);
    KOV_TRY_VERIFY(!bodyCame.isEmpty());
    fetch.abandon();
    letGo.release(2);
    KOV_TRY_VERIFY(!answered.isEmpty());
    QCOMPARE(fetch.answer().error, QNetworkReply::ContentAccessDenied);
    // Not even read as a picture.
    QVERIFY(!fetch.answer().picture);
    QCOMPARE(budget->left(), PixelBudget().left());
}

QTEST_GUILESS_MAIN(tst_PanelFetch)
#include "tst_PanelFetch.moc"
