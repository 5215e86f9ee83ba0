/*
 * Checks that SplashPicture::load uses the cached picture only when it is a readable image between
 * 101 and 4096 pixels on each side, as the rows show, and otherwise falls back to the configured
 * splash image. Each row writes its own cached file, or none, before loading and compares only the
 * resulting size.
 */
#include <mainwindow/SplashPicture.h>

#include <database/KOVDataBase.h>
#include <database/TempFolder.h>

#include <DbTestFixture.h>
#include <WidgetTest.h>

#include <QDir>
#include <QImage>

#include <memory>

class tst_SplashPicture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cachedPictureOnlyWhenLargeBothWays_data();
    void cachedPictureOnlyWhenLargeBothWays();

private:
    std::unique_ptr<DbTestFixture> m_database;
};

void tst_SplashPicture::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    // The cache sits under the temporary folder, so the rows never touch the configured image.
    QCOMPARE(SplashPicture::cachedPath(), TempFolder::path() + QStringLiteral("/halvane/splash.jpg"));
    // The fallback must load, or a refused cache could not be told apart from a failed load.
    QVERIFY(!QPixmap(KOVDataBase::getSplashImageName()).isNull());
}

void tst_SplashPicture::cachedPictureOnlyWhenLargeBothWays_data()
{
    QTest::addColumn<QSize>("cached"); // empty: no file; (-1, -1): a file that is no picture
    QTest::addColumn<bool>("used");
    QTest::newRow("300 x 300") << QSize(300, 300) << true;
    QTest::newRow("300 x 100") << QSize(300, 100) << false;
    QTest::newRow("100 x 300") << QSize(100, 300) << false;
    QTest::newRow("101 x 101") << QSize(101, 101) << true;
    QTest::newRow("missing") << QSize() << false;
    QTest::newRow("not a picture") << QSize(-1, -1) << false;
    QTest::newRow("4096 wide") << QSize(4096, 101) << true;
    QTest::newRow("4097 wide") << QSize(4097, 101) << false;
    QTest::newRow("4097 high") << QSize(101, 4097) << false;
}

void tst_SplashPicture::cachedPictureOnlyWhenLargeBothWays()
{
    QFETCH(QSize, cached);
    QFETCH(bool, used);
    QVERIFY(QDir().mkpath(SplashPicture::cacheFolder()));
    // Removes the previous row's file, so the "missing" row really finds none.
    QFile::remove(SplashPicture::cachedPath());
    // The (-1, -1) row writes text under the picture's name to stand for a download that is not an
    // image.
    if (cached == QSize(-1, -1)) {
        QFile file(SplashPicture::cachedPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html>404</html>");
    } else if (cached.isValid()) {
        QImage image(cached, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(SplashPicture::cachedPath(), "JPG"));
    }
    const QPixmap picture = SplashPicture::load();
    const QSize configured = QPixmap(KOVDataBase::getSplashImageName()).size();
    QCOMPARE(picture.size(), used ? cached : configured);
}

KOV_WIDGET_TEST_MAIN(tst_SplashPicture)
#include "tst_SplashPicture.moc"
