/*
 * Tests the export grouping dialog through its widgets: the defaults it opens with, and the export
 * type each radio option sets. It also checks which inputs each option enables, when Ok is
 * allowed, and how far the batch size and segment length inputs can go. Each test builds and shows
 * its own dialog, finds children by their form names, and clicks them as a user would. It then
 * reads the result back through the dialog's getters.
 */
#include <scheme/DialogSaveOutput_p.h>

#include <Screenshot.h>
#include <WidgetTest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

class tst_DialogSaveOutput : public QObject
{
    Q_OBJECT

private slots:
    void opensWithEverythingInOneFile();
    void options_data();
    void options();
    void groupSizeEnablesOk();
};

namespace {

// The form must name its button box buttonBox for this lookup to find Ok.
QPushButton *okButton(const DialogSaveOutput &dialog)
{
    return dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
}

// A click on the option's indicator: a radio button reacts only there and on its text.
void clickOption(DialogSaveOutput &dialog, const QString &name)
{
    auto *option = dialog.findChild<QRadioButton *>(name);
    QTest::mouseClick(option, Qt::LeftButton, Qt::NoModifier, QPoint(8, option->height() / 2));
}

} // namespace

void tst_DialogSaveOutput::opensWithEverythingInOneFile()
{
    DialogSaveOutput dialog;
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("导出号码"));
    QVERIFY(dialog.findChild<QRadioButton *>("radioButtonAll")->isChecked());
    const auto *spin = dialog.findChild<QSpinBox *>("spinBoxSeg");
    // The segment length spinner starts at 7 and stays disabled while the all-in-one-file option
    // is chosen.
    QCOMPARE(spin->value(), 7);
    QVERIFY(!spin->isEnabled());
    const auto *size = dialog.findChild<QLineEdit *>("lineEdit");
    QVERIFY(size->text().isEmpty());
    QVERIFY(!size->isEnabled());
    QVERIFY(okButton(dialog)->isEnabled());
    QCOMPARE(okButton(dialog)->text(), QString("确定"));
    QCOMPARE(dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Cancel)->text(),
             QString("取消"));
    // The form has a checkBox, but it is hidden when the dialog opens.
    QVERIFY(dialog.findChild<QCheckBox *>("checkBox")->isHidden());
    QVERIFY(dialog.isAutoGroup());
    QCOMPARE(dialog.getExportType(), 0);
    // The shown dialog is also saved as a picture under the KOVHelpMe library name.
    Screenshot::save(&dialog, "KOVHelpMe");
}

void tst_DialogSaveOutput::options_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("city");
    QTest::addColumn<bool>("spinEnabled");
    QTest::addColumn<bool>("sizeEnabled");
    QTest::addColumn<bool>("okEnabled");

    // Each row gives the option name and the expected export type. It then gives whether the
    // choice counts as by-city, and the expected enabled states of the spinner, the size field and
    // Ok. Province and city share type 3 and differ only in isCity.
    QTest::newRow("all") << "radioButtonAll" << 0 << false << false << false << true;
    QTest::newRow("leading digits") << "radioButtonSeg" << 5 << false << true << false << true;
    QTest::newRow("occurrences") << "radioButtonSame" << 4 << false << false << false << true;
    QTest::newRow("carrier") << "radioButtonCorp" << 2 << false << false << false << true;
    // Batches is the only option that leaves Ok off, because the size field starts empty.
    QTest::newRow("batches, empty size") << "radioButtonGroup" << 1 << false << false << true << false;
    QTest::newRow("province") << "radioButtonProvince" << 3 << false << false << false << true;
    QTest::newRow("city") << "radioButtonCity" << 3 << true << false << false << true;
}

void tst_DialogSaveOutput::options()
{
    QFETCH(QString, option);
    QFETCH(int, type);
    QFETCH(bool, city);
    QFETCH(bool, spinEnabled);
    QFETCH(bool, sizeEnabled);
    QFETCH(bool, okEnabled);
    DialogSaveOutput dialog;
    dialog.show();
    // From the batches with an empty size, so every option must set Ok again.
    clickOption(dialog, "radioButtonGroup");
    clickOption(dialog, option);

    QCOMPARE(dialog.getExportType(), type);
    QCOMPARE(dialog.isCity(), city);
    // The batch size reads 1000 whenever the size field is empty, whatever option is chosen.
    QCOMPARE(dialog.getBatchSize(), 1000);
    QCOMPARE(dialog.findChild<QSpinBox *>("spinBoxSeg")->isEnabled(), spinEnabled);
    QCOMPARE(dialog.findChild<QLineEdit *>("lineEdit")->isEnabled(), sizeEnabled);
    QCOMPARE(okButton(dialog)->isEnabled(), okEnabled);
}

void tst_DialogSaveOutput::groupSizeEnablesOk()
{
    DialogSaveOutput dialog;
    dialog.show();
    clickOption(dialog, "radioButtonGroup");
    auto *size = dialog.findChild<QLineEdit *>("lineEdit");
    QVERIFY(!okButton(dialog)->isEnabled());

    // A leading zero is refused by the field's input check, so the text stays empty.
    QTest::keyClicks(size, "0");
    QCOMPARE(size->text(), QString());
    QTest::keyClicks(size, "5000");
    QCOMPARE(size->text(), QString("5000"));
    QVERIFY(okButton(dialog)->isEnabled());
    QCOMPARE(dialog.getBatchSize(), 5000);
    // Zeros after a first non-zero digit are accepted, so 5000 becomes 5000000.
    QTest::keyClicks(size, "0000");
    QCOMPARE(size->text(), QString("5000000"));

    // Emptying the field turns Ok off again, and the batch size falls back to 1000.
    size->clear();
    QVERIFY(!okButton(dialog)->isEnabled());
    QCOMPARE(dialog.getBatchSize(), 1000);
    clickOption(dialog, "radioButtonSeg");
    auto *spin = dialog.findChild<QSpinBox *>("spinBoxSeg");
    // The spinner clamps to its range of 2 to 7: 1 becomes 2 and 9 becomes 7.
    spin->setValue(1);
    QCOMPARE(spin->value(), 2);
    spin->setValue(9);
    QCOMPARE(spin->value(), 7);
    QCOMPARE(dialog.getSegmentLength(), 7);
    // Choosing leading digits turns Ok back on, even though the size field is still empty.
    QVERIFY(okButton(dialog)->isEnabled());
}

KOV_WIDGET_TEST_MAIN(tst_DialogSaveOutput)
#include "tst_DialogSaveOutput.moc"
