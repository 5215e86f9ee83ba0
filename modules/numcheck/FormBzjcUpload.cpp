/*
 * Sets up the number-check upload list. The constructor binds the table and check box to the
 * shared upload-tab logic under the module id, allowing only ended uploads to be deleted.
 * makeSubmitDialog() then builds the submit dialog from the page's user code and client id.
 */
#include "FormBzjcUpload.h"
#include "ui_FormBzjcUpload.h"

#include "DialogSubmit.h"
#include "constants.h"

#include <base/DebugLine.h>

FormBzjcUpload::FormBzjcUpload(QWidget *parent)
    : UploadTab(parent)
    , ui(new Ui::FormBzjcUpload)
{
    ui->setupUi(this);
    Settings settings;
    settings.moduleId = QLatin1String(NumCheckConstants::ModuleId);
    settings.deleteEndedOnly = true;
    bind(ui->tableWidget, ui->checkBox, settings);
}

FormBzjcUpload::~FormBzjcUpload()
{
    delete ui;
    DebugLine::write(QStringLiteral("FormRiddle.FormBzjcUpload Destroyed."));
}

void FormBzjcUpload::setClientName(QString name)
{
    m_clientName = name;
}

void FormBzjcUpload::setClientID(QString clientID)
{
    m_settings.clientId = clientID;
}

checktabs::SubmitDialog *FormBzjcUpload::makeSubmitDialog()
{
    auto *dialog = new DialogSubmit(this);
    dialog->setUserCode(userCode());
    // The client id is read from m_settings, which setClientID() writes, so a dialog made before
    // the page's client id arrives carries an empty one.
    dialog->setClientID(m_settings.clientId);
    return dialog;
}
