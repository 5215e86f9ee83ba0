/*
 * Holds three registration pages in one layout and keeps exactly one of them visible: each show
 * method shows one page and hides the other two. The constructor hides the button box and the page
 * radio buttons and shows the default page. It closes the dialog when that page emits
 * closeRegDialog after a successful registration; the two provider pages have no signal connected.
 */
#include "DialogUserReg.h"
#include "ui_DialogUserReg.h"

#include <base/DebugLine.h>

DialogUserReg::DialogUserReg(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::DialogUserReg)
{
    m_ui->setupUi(this);
    // Adding the member pages to the layout reparents each of them to the dialog.
    m_ui->verticalLayout->addWidget(&m_defaultPage);
    m_ui->verticalLayout->addWidget(&m_tessalyPage);
    m_ui->verticalLayout->addWidget(&m_dunmerePage);
    m_ui->buttonBox->hide();
    m_ui->radioButtonDefault->hide();
    m_ui->radioButtonDunmere->hide();
    m_ui->radioButtonTessaly->hide();
    connect(&m_defaultPage, &FormDefaultUserReg::closeRegDialog, this, &DialogUserReg::onCloseDialog);
    showDefaultRegUI();
}

// The pages are members: they leave the dialog after this body, in reverse order.
DialogUserReg::~DialogUserReg()
{
    delete m_ui;
    DebugLine::write(QStringLiteral("KOVUser.DialogUserReg Destroyed."));
}

void DialogUserReg::showDefaultRegUI()
{
    m_defaultPage.show();
    m_tessalyPage.hide();
    m_dunmerePage.hide();
}

void DialogUserReg::showTessalyRegUI()
{
    m_defaultPage.hide();
    m_tessalyPage.show();
    m_dunmerePage.hide();
}

void DialogUserReg::showDunmereRegUI()
{
    m_defaultPage.hide();
    m_tessalyPage.hide();
    m_dunmerePage.show();
}

void DialogUserReg::on_radioButtonDefault_clicked()
{
    showDefaultRegUI();
}

void DialogUserReg::on_radioButtonDunmere_clicked()
{
    showDunmereRegUI();
}

void DialogUserReg::on_radioButtonTessaly_clicked()
{
    showTessalyRegUI();
}

void DialogUserReg::onCloseDialog()
{
    close();
}
