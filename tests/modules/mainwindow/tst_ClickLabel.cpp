#include <mainwindow/ClickLabel_p.h>

#include <WidgetTest.h>

#include <QSignalSpy>

class tst_ClickLabel : public QObject
{
    Q_OBJECT

private slots:
    void onlyALeftClickCounts_data();
    void onlyALeftClickCounts();
};

void tst_ClickLabel::onlyALeftClickCounts_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("clicks");
    QTest::newRow("left") << int(Qt::LeftButton) << 1;
    QTest::newRow("right") << int(Qt::RightButton) << 0;
    QTest::newRow("middle") << int(Qt::MiddleButton) << 0;
}

void tst_ClickLabel::onlyALeftClickCounts()
{
    QFETCH(int, button);
    QFETCH(int, clicks);
    ClickLabel label;
    label.setText(QStringLiteral("  号段版本：正在检查更新..."));
    label.show();
    QSignalSpy clicked(&label, &ClickLabel::clicked);
    QTest::mouseClick(&label, Qt::MouseButton(button));
    QCOMPARE(clicked.size(), clicks);
}

KOV_WIDGET_TEST_MAIN(tst_ClickLabel)
#include "tst_ClickLabel.moc"
