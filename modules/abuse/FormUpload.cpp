/*
 * Builds the module's upload form: binds the file path, memo and radio button under module id
 * "wool", and starts with empty texts as client id and user code.
 */
#include "FormUpload.h"
#include "ui_FormUpload.h"

#include "constants.h"

#include <base/DebugLine.h>

FormUpload::FormUpload(QWidget *parent)
    : UploadForm(parent)
    , ui(new Ui::FormUpload)
{
    ui->setupUi(this);
    bind({ui->lineEditFilePath, ui->lineEditMemo, ui->radioButtonSeg, nullptr}, QLatin1String(WoolConstants::ModuleId));
    setClientID(WoolConstants::noClientId());
    setUserCode(WoolConstants::nonNull(QString()));
}

FormUpload::~FormUpload()
{
    delete ui;
    DebugLine::write(QStringLiteral("FormWool.FormUpload Destroyed."));
}
