/*
 * Filters by one of three carrier codes or by a range of cell-phone numbers. Every radio click
 * reruns updateControls, which enables the range edits only for the range choice and OK only once
 * that choice is complete; getType then encodes the choice as one string.
 */
#include "DialogSetTypeFilter_p.h"
#include "ui_DialogSetTypeFilter.h"

#include <core/engine/NumberReg.h>

#include <QPushButton>
#include <QRegExpValidator>

DialogSetTypeFilter::DialogSetTypeFilter(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::DialogSetTypeFilter)
{
    m_ui->setupUi(this);
    m_ui->fromEdit->setValidator(new QRegExpValidator(NumberReg::getCellPhoneReg(), this));
    m_ui->toEdit->setValidator(new QRegExpValidator(NumberReg::getCellPhoneReg(), this));
    // OK and the range edits start disabled until a choice is clicked.
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    m_ui->fromEdit->setEnabled(false);
    m_ui->toEdit->setEnabled(false);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
}

DialogSetTypeFilter::~DialogSetTypeFilter()
{
    delete m_ui;
}

QString DialogSetTypeFilter::getType() const
{
    if (m_ui->cmccRB->isChecked())
        return QStringLiteral("CMCC");
    if (m_ui->cutcRB->isChecked())
        return QStringLiteral("CUTC");
    if (m_ui->ctccRB->isChecked())
        return QStringLiteral("CTCC");
    if (m_ui->rangeRB->isChecked())
        return m_ui->fromEdit->text() + QLatin1Char('-') + m_ui->toEdit->text();
    // Empty when no button is checked.
    return QString();
}

void DialogSetTypeFilter::updateControls()
{
    QPushButton *ok = m_ui->buttonBox->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    const bool range = m_ui->rangeRB->isChecked();
    m_ui->fromEdit->setEnabled(range);
    m_ui->toEdit->setEnabled(range);
    // A carrier choice enables OK at once; the range needs both ends valid.
    ok->setEnabled(!range || rangeComplete());
}

bool DialogSetTypeFilter::rangeComplete() const
{
    // Both ends must fully match the cell-phone pattern; their order is not compared.
    return m_ui->fromEdit->hasAcceptableInput() && m_ui->toEdit->hasAcceptableInput();
}

void DialogSetTypeFilter::on_cmccRB_clicked()
{
    updateControls();
}

void DialogSetTypeFilter::on_cutcRB_clicked()
{
    updateControls();
}

void DialogSetTypeFilter::on_ctccRB_clicked()
{
    updateControls();
}

void DialogSetTypeFilter::on_rangeRB_clicked()
{
    updateControls();
}

void DialogSetTypeFilter::on_fromEdit_textChanged(const QString &)
{
    // The edits are editable only while the range is chosen, so their changes only recheck the
    // range.
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(rangeComplete());
}

void DialogSetTypeFilter::on_toEdit_textChanged(const QString &)
{
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(rangeComplete());
}
