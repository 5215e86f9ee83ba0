/*
 * Reads a per-file batch size from a validated entry. OK follows the entry's acceptable state, and
 * the getters read the widgets directly once the dialog is accepted.
 */
#include "DialogExportBatchSet_p.h"
#include "ui_DialogExportBatchSet.h"

#include <QPushButton>
#include <QRegExp>
#include <QRegExpValidator>

DialogExportBatchSet::DialogExportBatchSet(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::DialogExportBatchSet)
{
    m_ui->setupUi(this);
    // OK starts disabled because the empty entry is not yet acceptable.
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    // "0123" is refused at its first digit and an eighth digit is refused, so the largest entry is
    // 9999999.
    m_ui->quatityEdit->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("^[1-9]\\d{0,6}"), Qt::CaseSensitive), this));
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    m_ui->allCB->hide();
}

DialogExportBatchSet::~DialogExportBatchSet()
{
    delete m_ui;
}

int DialogExportBatchSet::getBatchSize() const
{
    // Accepted text always fits an int; before acceptance, empty text gives 0.
    return m_ui->quatityEdit->text().toInt();
}

bool DialogExportBatchSet::isAutoGroup() const
{
    return m_ui->allCB->isChecked();
}

void DialogExportBatchSet::on_quatityEdit_textChanged(const QString &)
{
    // Re-evaluated on every edit, so OK turns off as soon as the text is cleared.
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(m_ui->quatityEdit->hasAcceptableInput());
}
