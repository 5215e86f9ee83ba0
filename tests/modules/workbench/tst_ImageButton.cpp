/*
 * Checks that ImageButton emits clicked only when the left mouse button is released over it, and
 * never on press or for other buttons. The data rows pair each button with the click count
 * expected after its release, and the test function sends a press and then a release and counts
 * the signals after each.
 */
#include <workbench/ImageButton_p.h>

#include <WidgetTest.h>

#include <QSignalSpy>
#include <QtTest>

// A label that clicks like a button, on the left mouse button only.
class tst_ImageButton : public QObject
{
    Q_OBJECT

private slots:
    void clicksOnLeftReleaseOnly_data();
    void clicksOnLeftReleaseOnly();
};

void tst_ImageButton::clicksOnLeftReleaseOnly_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("clicks");

    QTest::newRow("left") << int(Qt::LeftButton) << 1;
    QTest::newRow("right") << int(Qt::RightButton) << 0;
    QTest::newRow("middle") << int(Qt::MiddleButton) << 0;
}

void tst_ImageButton::clicksOnLeftReleaseOnly()
{
    QFETCH(int, button);
    QFETCH(int, clicks);

    ImageButton label;
    // QTest sends mouse events to the widget's centre by default, so the label is given a size and
    // shown before any event is sent.
    label.resize(40, 20);
    label.show();
    QSignalSpy clicked(&label, &ImageButton::clicked);
    QTest::mousePress(&label, Qt::MouseButton(button));
    // A press alone must not emit clicked for any button.
    QCOMPARE(clicked.count(), 0);
    QTest::mouseRelease(&label, Qt::MouseButton(button));
    QCOMPARE(clicked.count(), clicks);
}

KOV_WIDGET_TEST_MAIN(tst_ImageButton)
#include "tst_ImageButton.moc"
