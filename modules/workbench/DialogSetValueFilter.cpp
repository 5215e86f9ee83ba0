/*
 * Lets the user fix the digit at positions 2 to 11 of a number that starts with 1, and turns the
 * answer into an anchored pattern. Validators limit what each position accepts, getRegExp reads
 * the positions in order, and the textEdited slots pass the focus along the row so the digits can
 * be typed in one go.
 */
#include "DialogSetValueFilter_p.h"
#include "ui_DialogSetValueFilter.h"

#include <core/engine/NumberReg.h>

#include <QPushButton>
#include <QRegExpValidator>

DialogSetValueFilter::DialogSetValueFilter(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::DialogSetValueFilter)
{
    m_ui->setupUi(this);
    // Position 2 gets its own pattern and positions 3 to 11 share one; each validator is parented
    // to the dialog, which deletes it.
    m_ui->digi2Edit->setValidator(new QRegExpValidator(NumberReg::getSecondDigiReg(), this));
    for (QLineEdit *edit : {m_ui->digi3Edit, m_ui->digi4Edit, m_ui->digi5Edit, m_ui->digi6Edit, m_ui->digi7Edit,
                            m_ui->digi8Edit, m_ui->digi9Edit, m_ui->digi10Edit, m_ui->digi11Edit})
        edit->setValidator(new QRegExpValidator(NumberReg::getAnyDigiReg(), this));
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
}

DialogSetValueFilter::~DialogSetValueFilter()
{
    delete m_ui;
}

QRegExp DialogSetValueFilter::getRegExp() const
{
    // Suppose position 2 holds an accepted "3" and no other position is accepted. The pattern is
    // then ^13, nine \d and $, which matches 11-character numbers starting with 13.
    QString pattern = QStringLiteral("^1");
    for (const QLineEdit *edit : {m_ui->digi2Edit, m_ui->digi3Edit, m_ui->digi4Edit, m_ui->digi5Edit, m_ui->digi6Edit,
                                  m_ui->digi7Edit, m_ui->digi8Edit, m_ui->digi9Edit, m_ui->digi10Edit, m_ui->digi11Edit})
        pattern += edit->hasAcceptableInput() ? edit->text() : QStringLiteral("\\d");
    pattern += QLatin1Char('$');
    return QRegExp(pattern, Qt::CaseSensitive, QRegExp::RegExp);
}

void DialogSetValueFilter::on_digi2Edit_textEdited(const QString &)
{
    // textEdited fires only for user edits and never for setText, so filling the fields from code
    // moves no focus; position 11 has no slot, so the focus stays there.
    m_ui->digi3Edit->setFocus(Qt::OtherFocusReason);
}

void DialogSetValueFilter::on_digi3Edit_textEdited(const QString &)
{
    m_ui->digi4Edit->setFocus(Qt::OtherFocusReason);
}

void DialogSetValueFilter::on_digi4Edit_textEdited(const QString &)
{
    m_ui->digi5Edit->setFocus(Qt::OtherFocusReason);
}

void DialogSetValueFilter::on_digi5Edit_textEdited(const QString &)
{
    m_ui->digi6Edit->setFocus(Qt::OtherFocusReason);
}

void DialogSetValueFilter::on_digi6Edit_textEdited(const QString &)
{
    m_ui->digi7Edit->setFocus(Qt::OtherFocusReason);
}

void DialogSetValueFilter::on_digi7Edit_textEdited(const QString &)
{
    m_ui->digi8Edit->setFocus(Qt::OtherFocusReason);
}

void DialogSetValueFilter::on_digi8Edit_textEdited(const QString &)
{
    m_ui->digi9Edit->setFocus(Qt::OtherFocusReason);
}

void DialogSetValueFilter::on_digi9Edit_textEdited(const QString &)
{
    m_ui->digi10Edit->setFocus(Qt::OtherFocusReason);
}

void DialogSetValueFilter::on_digi10Edit_textEdited(const QString &)
{
    m_ui->digi11Edit->setFocus(Qt::OtherFocusReason);
}
