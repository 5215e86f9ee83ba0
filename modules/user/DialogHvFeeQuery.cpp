#include "DialogHvFeeQuery.h"
#include "ui_DialogHvFeeQuery.h"

#include <base/DebugLine.h>
#include <shared/common/TabChain.h>

#include <QPushButton>

DialogHvFeeQuery::DialogHvFeeQuery(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::DialogHvFeeQuery)
{
    m_ui->setupUi(this);
    m_ui->verticalLayout->addWidget(&m_fee);
    // The payment records come before the dialog's buttons.
    TabChain::link({&m_fee, m_ui->buttonBox});
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
}

// The payment form is a member: it leaves the dialog after this body.
DialogHvFeeQuery::~DialogHvFeeQuery()
{
    delete m_ui;
    DebugLine::write(QStringLiteral("KOVUser.DialogHvFeeQuery Destroyed."));
}

void DialogHvFeeQuery::setUserHash(QString userHash)
{
    m_fee.setUserHash(userHash);
}
