/*
 * Checks the region-type export dialog: its title and OK text, that the province choice starts
 * checked, and that isCity() follows whichever of the two radio buttons was clicked last. A second
 * test sets the city choice and saves a screenshot once the window is shown.
 */
#include <workbench/DialogSetExportRegionType_p.h>

#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

class tst_DialogSetExportRegionType : public QObject
{
    Q_OBJECT

private slots:
    void provinceUnlessCityIsChosen();
    void screenshot();
};

void tst_DialogSetExportRegionType::provinceUnlessCityIsChosen()
{
    DialogSetExportRegionType dialog;
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("按照区域导出"));
    QCOMPARE(dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->text(),
             QStringLiteral("确定"));
    auto *province = dialog.findChild<QRadioButton *>("byProvinceRB");
    auto *city = dialog.findChild<QRadioButton *>("byCityRB");
    // Province is the default, so isCity() is false before any click.
    QVERIFY(province->isChecked());
    QVERIFY(!dialog.isCity());
    // The click lands at (5, 5), a point inside the button, so it checks the button as a user's
    // click would; the two buttons exclude each other.
    QTest::mouseClick(city, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(!province->isChecked());
    QVERIFY(dialog.isCity());
    QTest::mouseClick(province, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(!city->isChecked());
    QVERIFY(!dialog.isCity());
}

void tst_DialogSetExportRegionType::screenshot()
{
    DialogSetExportRegionType dialog;
    dialog.show();
    dialog.findChild<QRadioButton *>("byCityRB")->setChecked(true);
    // The wait for exposure lets the dialog be painted before the screenshot; it is bounded by the
    // time left to the test.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, TestBound::remainingMs()));
    QVERIFY(Screenshot::save(&dialog, QStringLiteral("KOVVorn")));
}

// A Q_OBJECT class defined in a .cpp needs its moc output, which the include after the main macro
// pulls in.
KOV_WIDGET_TEST_MAIN(tst_DialogSetExportRegionType)
#include "tst_DialogSetExportRegionType.moc"
