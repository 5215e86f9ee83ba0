#include <core/widgets/CacheWebView.h>

#include <HttpTestServer.h>
#include <TestBound.h>
#include <TestResources.h>

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QWebElement>
#include <QWebFrame>
#include <QtTest>

namespace {

// The folder of the pictures: KOV_ENCODER_PICTURES, or the few the build made.
QString pictureFolder()
{
    const QString chosen = qEnvironmentVariable("KOV_ENCODER_PICTURES");
    return chosen.isEmpty() ? QStringLiteral(KOV_ENCODER_PICTURES) : chosen;
}

// Every frame of picture as Qt's reader decodes it, or every picture of an icon, drawn on white.
QList<QImage> onWhite(const QByteArray &picture)
{
    QBuffer buffer;
    buffer.setData(picture);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QList<QImage> frames;
    QImage frame;
    while (frames.size() < 100 && reader.read(&frame)) {
        QImage white(frame.size(), QImage::Format_RGB32);
        white.fill(Qt::white);
        QPainter(&white).drawImage(0, 0, frame);
        frames << white;
        if (!reader.supportsAnimation() && !reader.jumpToNextImage())
            break;
    }
    return frames;
}

// The largest difference of a channel between a and b, of a's size; 256 for another size.
int difference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return most;
}

} // namespace

// Every picture that shows in a panel shows as it looked: the legal pictures of Debian's
// encoders (tests/libs/core/make_encoder_pictures.py) painted by a panel, each alone on a white
// page at its own size, match Qt's own decoding of the picture as it came (one of its frames;
// an icon's largest picture).
class tst_EncoderPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void picturesShowAsTheyLooked_data();
    void picturesShowAsTheyLooked();
};

void tst_EncoderPictures::initTestCase()
{
    QVERIFY(TestResources::registerProgramResources());
    QVERIFY2(!QDir(pictureFolder()).isEmpty(), qPrintable(pictureFolder()));
}

void tst_EncoderPictures::picturesShowAsTheyLooked_data()
{
    QTest::addColumn<QString>("file");
    const QDir folder(pictureFolder());
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(name)) << folder.filePath(name);
}

void tst_EncoderPictures::picturesShowAsTheyLooked()
{
    QFETCH(QString, file);

    QFile source(file);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray picture = source.readAll();
    const QList<QImage> expected = onWhite(picture);
    QVERIFY(!expected.isEmpty());
    // An icon shows its largest picture.
    QSize size;
    for (const QImage &frame : expected) {
        if (qint64(frame.width()) * frame.height() > qint64(size.width()) * size.height())
            size = frame.size();
    }

    HttpTestServer server;
    server.serve(QStringLiteral("/ads/picture"), picture, "application/octet-stream");
    server.serve(QStringLiteral("/ads/page.html"), "<html><body style=\"margin: 0; background: #ffffff\">"
                                                   "<img id=\"picture\" src=\"picture\"></body></html>");
    CacheWebView view;
    view.resize(300, 300);
    view.show();
    QSignalSpy finished(&view, &QWebView::loadFinished);
    view.setPageUrl(server.url(QStringLiteral("/ads/page.html")), QString());
    KOV_TRY_VERIFY(!finished.isEmpty());
    QVERIFY(finished.last().at(0).toBool());
    const QWebElement element = view.page()->mainFrame()->findFirstElement(QStringLiteral("#picture"));
    QCOMPARE(element.geometry().size(), size);
    const QImage painted = view.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(QRect(QPoint(), size));
    // Rounding as the engine and Qt each draw a picture over white; a JPEG in CMYK goes through
    // RGB in each of its decoders.
    int closest = 256;
    for (const QImage &frame : expected)
        closest = std::min(closest, difference(painted, frame));
    QVERIFY2(closest <= 3, qPrintable(QStringLiteral("differs by %1 a channel").arg(closest)));
}

QTEST_MAIN(tst_EncoderPictures)
#include "tst_EncoderPictures.moc"
