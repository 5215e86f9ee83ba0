/*
 * Builds the number check's upload dialog around a FormUpload placed in its vertical layout. The
 * user code and the client id are passed straight through form() to that upload form.
 */
#include "DialogSubmit.h"
#include "ui_DialogSubmit.h"

#include "FormUpload.h"

DialogSubmit::DialogSubmit(QWidget *parent)
    : SubmitDialog(parent, QStringLiteral("FormNumcheck.DialogSubmit Destroyed."))
    , ui(new Ui::DialogSubmit)
{
    ui->setupUi(this);
    install(new FormUpload, ui->verticalLayout, false);
}

DialogSubmit::~DialogSubmit()
{
    delete ui;
}

void DialogSubmit::setUserCode(QString userCode)
{
    form()->setUserCode(userCode);
}

void DialogSubmit::setClientID(QString clientId)
{
    form()->setClientID(clientId);
}
