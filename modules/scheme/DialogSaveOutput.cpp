/*
 * Collects how exported numbers are split into files and reports the choice through getters that
 * the caller reads after the dialog is accepted. The radio buttons all call updateOptionState,
 * which enables the batch size field only for batches and the digit-count spin box only for
 * leading digits.
 */
#include "DialogSaveOutput_p.h"
#include "ui_DialogSaveOutput.h"

#include <QPushButton>
#include <QRegExpValidator>

DialogSaveOutput::DialogSaveOutput(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogSaveOutput)
{
    ui->setupUi(this);
    // Accepts 1 to 7 digits with no leading zero, so a valid batch size is 1 to 9,999,999 and
    // always fits in an int.
    ui->lineEdit->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("^[1-9]\\d{0,6}"), Qt::CaseSensitive), this));
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // The auto-group box stays hidden, so isAutoGroup returns whatever state the form gives it.
    ui->checkBox->hide();
}

DialogSaveOutput::~DialogSaveOutput()
{
    delete ui;
}

int DialogSaveOutput::getExportType() const
{
    // Province and city both map to 3; isCity() tells them apart.
    if (ui->radioButtonAll->isChecked())
        return 0;
    if (ui->radioButtonCity->isChecked() || ui->radioButtonProvince->isChecked())
        return 3;
    if (ui->radioButtonCorp->isChecked())
        return 2;
    if (ui->radioButtonGroup->isChecked())
        return 1;
    if (ui->radioButtonSeg->isChecked())
        return 5;
    if (ui->radioButtonSame->isChecked())
        return 4;
    return 0;
}

int DialogSaveOutput::getBatchSize() const
{
    // Empty text gives 1000. Otherwise the validator limits the text to a positive number of at
    // most 7 digits.
    return ui->lineEdit->text().isEmpty() ? 1000 : ui->lineEdit->text().toInt();
}

int DialogSaveOutput::getSegmentLength() const
{
    return ui->spinBoxSeg->value();
}

bool DialogSaveOutput::isCity() const
{
    return ui->radioButtonCity->isChecked();
}

bool DialogSaveOutput::isAutoGroup() const
{
    return ui->checkBox->isChecked();
}

void DialogSaveOutput::on_lineEdit_textChanged(const QString &)
{
    // The field changes only while batches are chosen, because updateOptionState disables it for
    // every other option.
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(ui->lineEdit->hasAcceptableInput());
}

void DialogSaveOutput::on_radioButtonAll_clicked()
{
    updateOptionState();
}

void DialogSaveOutput::on_radioButtonSeg_clicked()
{
    updateOptionState();
}

void DialogSaveOutput::on_radioButtonSame_clicked()
{
    updateOptionState();
}

void DialogSaveOutput::on_radioButtonCorp_clicked()
{
    updateOptionState();
}

void DialogSaveOutput::on_radioButtonGroup_clicked()
{
    updateOptionState();
}

void DialogSaveOutput::on_radioButtonProvince_clicked()
{
    updateOptionState();
}

void DialogSaveOutput::on_radioButtonCity_clicked()
{
    updateOptionState();
}

void DialogSaveOutput::updateOptionState()
{
    const bool group = ui->radioButtonGroup->isChecked();
    // OK is disabled only when batches are chosen and the size is not acceptable. An empty field
    // counts as not acceptable, because the pattern needs at least one digit, even though
    // getBatchSize would read it as 1000.
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!group || ui->lineEdit->hasAcceptableInput());
    ui->spinBoxSeg->setEnabled(ui->radioButtonSeg->isChecked());
    ui->lineEdit->setEnabled(group);
    ui->checkBox->setEnabled(group);
}
