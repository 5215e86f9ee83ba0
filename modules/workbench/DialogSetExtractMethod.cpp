/*
 * Lets the user choose where numbers are extracted from: picked text files or the clipboard's
 * text.
 */
#include "DialogSetExtractMethod_p.h"
#include "ui_DialogSetExtractMethod.h"

#include <QPushButton>

DialogSetExtractMethod::DialogSetExtractMethod(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::DialogSetExtractMethod)
{
    m_ui->setupUi(this);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
}

DialogSetExtractMethod::~DialogSetExtractMethod()
{
    delete m_ui;
}

NumberBuildType DialogSetExtractMethod::getBuildType() const
{
    // Any state but the file button checked yields extraction from text.
    return m_ui->fromFileRB->isChecked() ? NumberBuildFromTextFile : NumberBuildFromText;
}
