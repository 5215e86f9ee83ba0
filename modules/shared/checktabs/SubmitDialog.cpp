#include "SubmitDialog.h"

#include "UploadForm.h"

#include <base/DebugLine.h>
#include <shared/common/EnterKey.h>

#include <QCloseEvent>
#include <QVBoxLayout>

namespace checktabs {

SubmitDialog::SubmitDialog(QWidget *parent, const QString &destroyedLine)
    : QDialog(parent)
    , m_destroyedLine(destroyedLine)
{
}

SubmitDialog::~SubmitDialog()
{
    delete m_form;
    DebugLine::write(m_destroyedLine);
}

void SubmitDialog::install(UploadForm *form, QVBoxLayout *layout, bool acceptOnUpdate)
{
    m_form = form;
    m_acceptOnUpdate = acceptOnUpdate;
    connect(m_form, &UploadForm::buttonCloseClicked, this, &SubmitDialog::close);
    connect(m_form, &UploadForm::dataUpdated, this, &SubmitDialog::onDataUpdated);
    layout->addWidget(m_form);
    // The form's open button is not auto-default, so that Enter in the path field does not open
    // the chooser; Enter on the button itself does.
    EnterKey::pressesButtons(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

UploadForm *SubmitDialog::form() const
{
    return m_form;
}

void SubmitDialog::onDataUpdated()
{
    emit dataUpdated();
    if (m_acceptOnUpdate)
        accept();
}

void SubmitDialog::closeEvent(QCloseEvent *event)
{
    event->accept();
}

} // namespace checktabs
