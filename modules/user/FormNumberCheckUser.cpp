/*
 * Builds the provider registration page from its designer form, owns that form until destruction
 * and logs a line when destroyed.
 */
#include "FormNumberCheckUser.h"
#include "ui_FormNumberCheckUser.h"

#include <base/DebugLine.h>

FormNumberCheckUser::FormNumberCheckUser(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::FormNumberCheckUser)
{
    m_ui->setupUi(this);
}

FormNumberCheckUser::~FormNumberCheckUser()
{
    delete m_ui;
    DebugLine::write(QStringLiteral("KOVUser.FormNumberCheckUser Destroyed."));
}
