/*
 * Dialog for one segment: the entry's validator takes only text matching NumberReg's segment
 * pattern, and OK follows whether that text is complete.
 */
#include "DialogInputNumSeg_p.h"
#include "ui_DialogInputNumSeg.h"

#include <core/engine/NumberReg.h>

#include <QPushButton>
#include <QRegExpValidator>

DialogInputNumSeg::DialogInputNumSeg(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::DialogInputNumSeg)
{
    m_ui->setupUi(this);
    // OK starts disabled, since the entry starts empty.
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    m_ui->numsegEdit->setValidator(new QRegExpValidator(NumberReg::getSegmentReg(), this));
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
}

DialogInputNumSeg::~DialogInputNumSeg()
{
    delete m_ui;
}

QString DialogInputNumSeg::getNumSeg() const
{
    return m_ui->numsegEdit->text();
}

void DialogInputNumSeg::on_numsegEdit_textChanged(const QString &)
{
    // Text the validator still allows but that is not yet whole keeps OK disabled.
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(m_ui->numsegEdit->hasAcceptableInput());
}
