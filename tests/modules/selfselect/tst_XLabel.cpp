#include <selfselect/XLabel_p.h>

#include <Screenshot.h>
#include <WidgetTest.h>

#include <QHBoxLayout>
#include <QImage>
#include <QtTest>

namespace {

bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

bool isWhite(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
}

QImage badge(int count)
{
    XLabel label;
    label.resize(35, 35);
    label.setCount(count);
    return label.grab().toImage();
}

// The badge's square, where its digits are drawn.
QImage digits(const QImage &image)
{
    return image.copy(10, 0, 15, 15);
}

} // namespace

class tst_XLabel : public QObject
{
    Q_OBJECT

private slots:
    void badgeShowsTheCount_data();
    void badgeShowsTheCount();
    void countsAboveNineShowOneMark();
    void screenshot();
};

void tst_XLabel::badgeShowsTheCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("badge");
    QTest::newRow("0") << 0 << false;
    QTest::newRow("-1") << -1 << false;
    QTest::newRow("1") << 1 << true;
    QTest::newRow("9") << 9 << true;
    QTest::newRow("10") << 10 << true;
    QTest::newRow("99") << 99 << true;
}

void tst_XLabel::badgeShowsTheCount()
{
    QFETCH(int, count);
    QFETCH(bool, badge);
    const QImage image = ::badge(count);
    QCOMPARE(image.size(), QSize(35, 35));
    QCOMPARE(isRed(image.pixel(17, 7)) || isRed(image.pixel(17, 1)), badge);
    QCOMPARE(isRed(image.pixel(17, 1)), badge);
    if (badge) {
        // The count is drawn in white inside the disc.
        int white = 0;
        for (int y = 3; y < 12; ++y) {
            for (int x = 13; x < 22; ++x)
                white += isWhite(image.pixel(x, y)) ? 1 : 0;
        }
        QVERIFY(white > 0);
    } else {
        // The label only: one background colour.
        for (int y = 0; y < 35; ++y) {
            for (int x = 0; x < 35; ++x)
                QCOMPARE(image.pixel(x, y), image.pixel(34, 34));
        }
    }
    // Nothing outside the badge's corner.
    for (int y = 16; y < 35; ++y)
        QVERIFY(!isRed(image.pixel(17, y)));
}

void tst_XLabel::countsAboveNineShowOneMark()
{
    QCOMPARE(digits(badge(10)), digits(badge(99)));
    QVERIFY(digits(badge(9)) != digits(badge(10)));
    QVERIFY(digits(badge(1)) != digits(badge(9)));
    // Setting the same count again repaints the same badge.
    XLabel label;
    label.resize(35, 35);
    label.setCount(5);
    const QImage first = label.grab().toImage();
    label.setCount(5);
    QCOMPARE(label.grab().toImage(), first);
}

void tst_XLabel::screenshot()
{
    // Saved under the label's class: three badged labels in one label without a badge.
    XLabel row;
    auto *layout = new QHBoxLayout(&row);
    for (int count : {1, 9, 10}) {
        auto *label = new XLabel(&row);
        label->setPixmap(QPixmap(":/right.png").scaled(32, 32));
        label->setMinimumSize(40, 36);
        label->setAlignment(Qt::AlignBottom | Qt::AlignRight);
        label->setCount(count);
        layout->addWidget(label);
    }
    row.resize(150, 44);
    layout->activate();
    // Each label of the row draws its own badge in its own corner.
    const QImage image = row.grab().toImage();
    const QList<XLabel *> labels = row.findChildren<XLabel *>();
    QCOMPARE(labels.size(), 3);
    for (const XLabel *label : labels)
        QVERIFY(isRed(image.pixel(label->pos() + QPoint(17, 1))));
    QVERIFY(Screenshot::save(&row, "kovzxsh"));
}

KOV_WIDGET_TEST_MAIN(tst_XLabel)
#include "tst_XLabel.moc"
