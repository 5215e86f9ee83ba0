/*
 * Checks how XProgressBar turns a state code and a percent into settings on its inner
 * QProgressBar: the value, the format text, the range, and a "class" property used for styling.
 * The outer widget keeps no class and no margins. The data rows cover one case per state. The
 * submitted state (3) puts the bar into busy mode with a maximum of 0 and leaves the format
 * unchanged. A later call with state 1 keeps that busy range, but the class and the text still
 * follow the new state.
 */
#include <quickcheck/XProgressBar.h>

#include <Screenshot.h>
#include <WidgetTest.h>

#include <QHBoxLayout>
#include <QProgressBar>

class tst_XProgressBar : public QObject
{
    Q_OBJECT

private slots:
    void stateAndPercentShow_data();
    void stateAndPercentShow();
    void submittedBarStaysBusy();
};

void tst_XProgressBar::stateAndPercentShow_data()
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
    // Value -1 means the value is not compared, because a maximum of 0 makes the bar busy. The
    // empty text means the format must stay as it was before setProgress.
    QTest::newRow("submitted") << 3 << 45 << -1 << "" << 0 << "check";
    QTest::newRow("no network") << -2 << 100 << 100 << "100%" << 100 << "normal";
}

void tst_XProgressBar::stateAndPercentShow()
{
    QFETCH(int, state);
    QFETCH(int, percent);
    QFETCH(int, value);
    QFETCH(QString, text);
    QFETCH(int, maximum);
    QFETCH(QString, styleClass);
    XProgressBar bar;
    auto *inner = bar.findChild<QProgressBar *>();
    // Taken before setProgress, so that the submitted row can check that the format did not
    // change.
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
    // Only the uploading row is shown and saved as a screenshot. The 170x20 size leaves room for
    // the inner bar, whose height is capped at 15.
    if (state == 1) {
        bar.resize(170, 20);
        bar.show();
        Screenshot::save(&bar, "KOVRiddle");
    }
}

void tst_XProgressBar::submittedBarStaysBusy()
{
    XProgressBar bar;
    auto *inner = bar.findChild<QProgressBar *>();
    // State 3 followed by state 1 leaves the maximum at 0, so the busy range sticks, while the
    // class and the text take the state-1 values.
    bar.setProgress(3, 10);
    bar.setProgress(1, 50);
    QCOMPARE(inner->maximum(), 0);
    QCOMPARE(inner->property("class").toString(), QString("upload"));
    QCOMPARE(inner->format(), QString("上传：50%"));
}

KOV_WIDGET_TEST_MAIN(tst_XProgressBar)
#include "tst_XProgressBar.moc"
