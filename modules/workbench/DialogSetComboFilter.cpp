/*
 * Builds one regular expression per ticked number feature. Every checkbox click and every edit
 * change runs updateControls, which derives anew which inputs are enabled and whether OK is;
 * getRegExpList then reads the ticked boxes, spin boxes and edit when the caller asks.
 */
#include "DialogSetComboFilter_p.h"
#include "ui_DialogSetComboFilter.h"

#include <core/engine/NumberReg.h>

#include <QPushButton>
#include <QRegExpValidator>

DialogSetComboFilter::DialogSetComboFilter(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::DialogSetComboFilter)
{
    m_ui->setupUi(this);
    // All feature inputs start disabled together with OK, since no box is ticked yet.
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    m_ui->speciEdit->setEnabled(false);
    m_ui->regEdit->setEnabled(false);
    m_ui->howmuchSB->setEnabled(false);
    m_ui->howmuch1SB->setEnabled(false);
    m_ui->whichSB->setEnabled(false);
    m_ui->speciEdit->setValidator(new QRegExpValidator(NumberReg::getSubStringReg(), this));
    // Only word characters are accepted in the hidden expression edit.
    m_ui->regEdit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("\\w+")), this));
    m_ui->regCB->hide();
    m_ui->regEdit->hide();
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
}

DialogSetComboFilter::~DialogSetComboFilter()
{
    delete m_ui;
}

void DialogSetComboFilter::updateControls()
{
    QPushButton *ok = m_ui->buttonBox->button(QDialogButtonBox::Ok);
    // OK and both edits are first reset, then enabled again from the boxes' current state.
    ok->setEnabled(false);
    m_ui->speciEdit->setEnabled(false);
    m_ui->regEdit->setEnabled(false);
    // Any one of these twelve boxes ticked enables OK; the digit-string and expression boxes are
    // not among them.
    for (const QCheckBox *box : {m_ui->xxxCB, m_ui->morexCB, m_ui->lastaaaCB, m_ui->lastaaaaCB, m_ui->lastaabbCB,
                                 m_ui->lastababCB, m_ui->lastabcdCB, m_ui->aaaaaaCB, m_ui->aaaaaCB, m_ui->abcdeCB,
                                 m_ui->abcdefCB, m_ui->abcdefgCB}) {
        if (box->isChecked())
            ok->setEnabled(true);
    }
    // Each spin box is editable only while its own feature is ticked.
    m_ui->howmuchSB->setEnabled(m_ui->xxxCB->isChecked());
    m_ui->howmuch1SB->setEnabled(m_ui->morexCB->isChecked());
    m_ui->whichSB->setEnabled(m_ui->morexCB->isChecked());
    // A ticked digit-string box makes OK follow only whether its edit holds valid text, overriding
    // the boxes above.
    if (m_ui->speciCB->isChecked()) {
        m_ui->speciEdit->setEnabled(true);
        ok->setEnabled(m_ui->speciEdit->hasAcceptableInput());
    }
}

QStringList DialogSetComboFilter::getRegExpList() const
{
    const QString anyDigits = QStringLiteral("\\d*");
    QStringList patterns;
    if (m_ui->speciCB->isChecked())
        patterns.append(anyDigits + m_ui->speciEdit->text() + anyDigits);
    if (m_ui->xxxCB->isChecked())
        patterns.append(QStringLiteral("\\d*(\\d)") + QStringLiteral("\\1").repeated(m_ui->howmuchSB->value() - 1)
                        + anyDigits);
    if (m_ui->morexCB->isChecked())
        patterns.append(anyDigits
                        + (QString::number(m_ui->whichSB->value()) + anyDigits).repeated(m_ui->howmuch1SB->value()));
    // Ending patterns come from NumberReg and are appended in this list's order, not the order of
    // ticking.
    const QList<QPair<const QCheckBox *, QRegExp>> endings = {
        {m_ui->lastaaaCB, NumberReg::getLastAAA()},       {m_ui->lastaaaaCB, NumberReg::getLastAAAA()},
        {m_ui->lastaabbCB, NumberReg::getLastAABB()},     {m_ui->lastababCB, NumberReg::getLastABAB()},
        {m_ui->lastabcdCB, NumberReg::getLastABCD()},     {m_ui->aaaaaaCB, NumberReg::getLastAAAAAA()},
        {m_ui->aaaaaCB, NumberReg::getLastAAAAA()},       {m_ui->abcdeCB, NumberReg::getLastABCDE()},
        {m_ui->abcdefCB, NumberReg::getLastABCDEF()},     {m_ui->abcdefgCB, NumberReg::getLastABCDEFG()}};
    for (const auto &ending : endings) {
        if (ending.first->isChecked())
            patterns.append(ending.second.pattern());
    }
    // Nothing ticked gives an empty list.
    return patterns;
}

void DialogSetComboFilter::on_speciCB_clicked()
{
    updateControls();
}

void DialogSetComboFilter::on_xxxCB_clicked()
{
    updateControls();
}

void DialogSetComboFilter::on_morexCB_clicked()
{
    updateControls();
}

void DialogSetComboFilter::on_lastaaaCB_clicked()
{
    updateControls();
}

void DialogSetComboFilter::on_lastaaaaCB_clicked()
{
    updateControls();
}

void DialogSetComboFilter::on_aaaaaCB_clicked()
{
    updateControls();
}

void DialogSetComboFilter::on_aaaaaaCB_clicked()
{
    updateControls();
}

void DialogSetComboFilter::on_lastababCB_clicked()
{
    updateControls();
}

void DialogSetComboFilter::on_lastaabbCB_clicked()
{
    updateControls();
}

void DialogSetComboFilter::on_lastabcdCB_clicked()
{
    updateControls();
}

void DialogSetComboFilter::on_abcdeCB_clicked()
{
    updateControls();
}

void DialogSetComboFilter::on_abcdefCB_clicked()
{
    updateControls();
}

void DialogSetComboFilter::on_abcdefgCB_clicked()
{
    updateControls();
}

void DialogSetComboFilter::on_regCB_clicked()
{
    updateControls();
}

void DialogSetComboFilter::on_speciEdit_textChanged(const QString &)
{
    // Updating disables the edit for a moment, which takes the focus from it.
    updateControls();
    m_ui->speciEdit->setFocus(Qt::OtherFocusReason);
}

void DialogSetComboFilter::on_regEdit_textChanged(const QString &)
{
    updateControls();
    m_ui->regEdit->setFocus(Qt::OtherFocusReason);
}
