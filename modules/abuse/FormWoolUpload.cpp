/*
 * Sets up the shared upload list for module "wool" and supplies this module's submit dialog. The
 * user code passes through nonNull(), so an unset code is empty text rather than null.
 */
#include "FormWoolUpload.h"
#include "ui_FormWoolUpload.h"

#include "DialogSubmit.h"
#include "constants.h"

#include <base/DebugLine.h>

FormWoolUpload::FormWoolUpload(QWidget *parent)
    : UploadTab(parent)
    , ui(new Ui::FormWoolUpload)
{
    ui->setupUi(this);
    Settings settings;
    settings.moduleId = QLatin1String(WoolConstants::ModuleId);
    settings.clientId = WoolConstants::noClientId();
    settings.signOnKey = true;
    bind(ui->tableWidget, ui->checkBox, settings);
}

FormWoolUpload::~FormWoolUpload()
{
    delete ui;
    DebugLine::write(QStringLiteral("FormWool.FormWoolUpload Destroyed."));
}

QString FormWoolUpload::userCode() const
{
    return WoolConstants::nonNull(UploadTab::userCode());
}

checktabs::SubmitDialog *FormWoolUpload::makeSubmitDialog()
{
    auto *dialog = new DialogSubmit(this);
    // The raw code is enough here: the dialog's setUserCode() applies nonNull() itself.
    dialog->setUserCode(UploadTab::userCode());
    return dialog;
}
