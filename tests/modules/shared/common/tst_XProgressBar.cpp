/*
 * Qt Test cases drive XProgressBar through setProgress(state, percent) and read the result off the
 * QProgressBar it wraps, found with findChild. Each case checks the inner bar's format text, value
 * and "class" property, and that the outer widget has no class of its own. The busy-look cases
 * build the widget with CheckLook::Busy, where state 3 switches the inner bar to an indeterminate
 * range and a later state does not switch it back.
 */
#include <shared/common/XProgressBar.h>

#include <Screenshot.h>
#include <WidgetTest.h>

#include <QHBoxLayout>
#include <QProgressBar>

class tst_XProgressBar : public QObject
{
    Q_OBJECT

private slots:
    void phaseGivesTextAndClass_data();
    void phaseGivesTextAndClass();
    void percentOutsideTheRangeLeavesTheValue();
    void busyLookStateAndPercentShow_data();
    void busyLookStateAndPercentShow();
    void submittedBarStaysBusy();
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
    // State -1 gets the same plain text and "normal" class as state 4.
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
    // The value equals the percent here because every row keeps it within 0 to 100.
    QCOMPARE(bar->value(), percent);
    QCOMPARE(bar->property("class").toString(), styleClass);
    QVERIFY(!widget.property("class").isValid());
    // The height is already 15 on a widget that was never shown, so no layout pass is needed to
    // set it.
    QCOMPARE(bar->height(), 15);
}

void tst_XProgressBar::percentOutsideTheRangeLeavesTheValue()
{
    XProgressBar widget;
    // 150 lies outside the bar's 0 to 100 range, so the bar keeps the -1 it holds before any value
    // is set, while the text still reads the raw 150.
    widget.setProgress(3, 150);
    auto *bar = widget.findChild<QProgressBar *>();
    QCOMPARE(bar->value(), -1);
    QCOMPARE(bar->format(), QStringLiteral("检测：150%"));
}

// The quick check's look: from state 3 on the bar turns busy.
void tst_XProgressBar::busyLookStateAndPercentShow_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("styleClass");
    QTest::newRow("queued") << 0 << 0 << 0 << "上传：0%" << 100 << "upload";
    QTest::newRow("uploading") << 1 << 45 << 45 << "上传：45%" << 100 << "upload";
    QTest::newRow("to retry") << 2 << 60 << 60 << "上传：60%" << 100 << "upload";
    // A value of -1 and an empty text mean "not checked": with maximum 0 the bar is indeterminate,
    // and the format must stay what it was before setProgress.
    QTest::newRow("submitted") << 3 << 45 << -1 << "" << 0 << "check";
    // State -2 keeps the 0 to 100 range and shows the bare percent.
    QTest::newRow("no network") << -2 << 100 << 100 << "100%" << 100 << "normal";
}

void tst_XProgressBar::busyLookStateAndPercentShow()
{
    QFETCH(int, state);
    QFETCH(int, percent);
    QFETCH(int, value);
    QFETCH(QString, text);
    QFETCH(int, maximum);
    QFETCH(QString, styleClass);
    XProgressBar bar(nullptr, XProgressBar::CheckLook::Busy);
    auto *inner = bar.findChild<QProgressBar *>();
    // Kept so the submitted row can check that the format did not change.
    const QString formatBefore = inner->format();
    bar.setProgress(state, percent);
    if (value >= 0)
        QCOMPARE(inner->value(), value);
    QCOMPARE(inner->format(), text.isEmpty() ? formatBefore : text);
    QCOMPARE(inner->maximum(), maximum);
    QCOMPARE(inner->minimum(), 0);
    QCOMPARE(inner->property("class").toString(), styleClass);
    QCOMPARE(bar.property("class"), QVariant());
    QVERIFY(inner->isTextVisible());
    QCOMPARE(inner->maximumHeight(), 15);
    QCOMPARE(bar.layout()->contentsMargins(), QMargins());
    // Only the uploading row is shown and captured, at a fixed size so the picture stays
    // comparable.
    if (state == 1) {
        bar.resize(170, 20);
        bar.show();
        Screenshot::save(&bar, "KOVRiddle");
    }
}

void tst_XProgressBar::submittedBarStaysBusy()
{
    XProgressBar bar(nullptr, XProgressBar::CheckLook::Busy);
    auto *inner = bar.findChild<QProgressBar *>();
    // Once state 3 has made the bar indeterminate, a later upload state changes text and class but
    // leaves the maximum at 0.
    bar.setProgress(3, 10);
    bar.setProgress(1, 50);
    QCOMPARE(inner->maximum(), 0);
    QCOMPARE(inner->property("class").toString(), QString("upload"));
    QCOMPARE(inner->format(), QString("上传：50%"));
}

KOV_WIDGET_TEST_MAIN(tst_XProgressBar)
#include "tst_XProgressBar.moc"
