/*
 * Places a FormUpload inside the quick check's submit dialog through install(), and passes every
 * account map straight on to it.
 */
#include "DialogSubmit.h"
#include "ui_DialogSubmit.h"

#include "FormUpload.h"

DialogSubmit::DialogSubmit(QWidget *parent)
    : SubmitDialog(parent, QStringLiteral("FormRiddle.DialogSubmit Destroyed."))
    , ui(new Ui::DialogSubmit)
    , m_formUpload(new FormUpload)
{
    ui->setupUi(this);
    install(m_formUpload, ui->verticalLayout, true);
}

DialogSubmit::~DialogSubmit()
{
    delete ui;
}

void DialogSubmit::setAccountInfo(QMap<QString, QString> accountInfo)
{
    m_formUpload->setAccountInfo(accountInfo);
}
