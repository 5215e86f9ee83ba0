/*
 * Builds the number-check upload form and binds its path, memo, segment and several-tasks widgets
 * to the shared form logic under the module id.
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
    bind({ui->lineEditFilePath, ui->lineEditMemo, ui->radioButtonSeg, ui->checkBoxMultiTask},
         QLatin1String(NumCheckConstants::ModuleId));
}

FormUpload::~FormUpload()
{
    delete ui;
    DebugLine::write(QStringLiteral("FormNumchk.FormUpload Destroyed."));
}
