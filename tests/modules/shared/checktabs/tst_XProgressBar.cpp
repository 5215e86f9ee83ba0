/*
 * Checks that XProgressBar::setProgress turns a state and a percent into the text, value and style
 * class of the QProgressBar it holds. States 0 and 2 give an upload prefix and class "upload", and
 * 3 gives a check prefix and class "check". Any other state, -1 included, gives the bare
 * percentage and class "normal". A second test shows that a percent past 100 still reaches the
 * text while the bar keeps its old value.
 */
#include <shared/checktabs/XProgressBar.h>

#include <WidgetTest.h>

#include <QProgressBar>

using checktabs::XProgressBar;

class tst_XProgressBar : public QObject
{
    Q_OBJECT

private slots:
    void phaseGivesTextAndClass_data();
    void phaseGivesTextAndClass();
    void percentOutsideTheRangeLeavesTheValue();
};

void tst_XProgressBar::phaseGivesTextAndClass_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("styleClass");
    QTest::newRow("queued") << 0 << 10 << QStringLiteral("上传：10%") << QStringLiteral("upload");
    QTest::newRow("interrupted") << 2 << 0 << QStringLiteral("上传：0%") << QStringLiteral("upload");
    QTest::newRow("checking") << 3 << 66 << QStringLiteral("检测：66%") << QStringLiteral("check");
    QTest::newRow("other") << 4 << 80 << QStringLiteral("80%") << QStringLiteral("normal");
    QTest::newRow("negative is unsigned") << -1 << 40 << QStringLiteral("40%") << QStringLiteral("normal");
}

void tst_XProgressBar::phaseGivesTextAndClass()
{
    QFETCH(int, state);
    QFETCH(int, percent);
    QFETCH(QString, text);
    QFETCH(QString, styleClass);
    XProgressBar widget;
    widget.setProgress(state, percent);
    auto *bar = widget.findChild<QProgressBar *>();
    QVERIFY(bar);
    QCOMPARE(bar->text(), text);
    QCOMPARE(bar->value(), percent);
    QCOMPARE(bar->property("class").toString(), styleClass);
    // The class is set on the inner bar only, and the outer widget has no such property at all.
    QVERIFY(!widget.property("class").isValid());
    QCOMPARE(bar->height(), 15);
}

void tst_XProgressBar::percentOutsideTheRangeLeavesTheValue()
{
    XProgressBar widget;
    widget.setProgress(3, 150);
    auto *bar = widget.findChild<QProgressBar *>();
    // QProgressBar ignores a value outside its range, so 150 leaves its starting value of -1 in
    // place even though the format shows 150.
    QCOMPARE(bar->value(), -1);
    QCOMPARE(bar->format(), QStringLiteral("检测：150%"));
}

KOV_WIDGET_TEST_MAIN(tst_XProgressBar)
#include "tst_XProgressBar.moc"
