/*
 * Puts this module's upload form into the shared submit dialog and passes the user code on to it,
 * a null code becoming empty text.
 */
#include "DialogSubmit.h"
#include "ui_DialogSubmit.h"

#include "FormUpload.h"
#include "constants.h"

DialogSubmit::DialogSubmit(QWidget *parent)
    : SubmitDialog(parent, QStringLiteral("FormWool.DialogSubmit Destroyed."))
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
    form()->setUserCode(WoolConstants::nonNull(userCode));
}
