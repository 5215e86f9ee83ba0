/*
 * Builds the confirmation dialog: its two buttons accept or reject it. The slot named by uic's
 * pattern is connected by setupUi and keeps m_deleteUserData at 1 or 0 as the box is ticked or
 * cleared.
 */
#include "CUninstallConfirmDialog.h"
#include "ui_CUninstallConfirmDialog.h"

#include "AppIcon.h"

CUninstallConfirmDialog::CUninstallConfirmDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_ui(new Ui::CUninstallConfirmDialog)
{
    m_ui->setupUi(this);
    setFixedSize(size());
    setWindowIcon(AppIcon::icon());
    connect(m_ui->pushButtonUninstall, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->pushButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

CUninstallConfirmDialog::~CUninstallConfirmDialog()
{
    delete m_ui;
}

void CUninstallConfirmDialog::on_checkBoxDeleteUserData_clicked(bool checked)
{
    m_deleteUserData = checked ? 1 : 0;
}
