/*
 * Lets the user choose whether the export by region groups by city or by province.
 */
#include "DialogSetExportRegionType_p.h"
#include "ui_DialogSetExportRegionType.h"

#include <QPushButton>

DialogSetExportRegionType::DialogSetExportRegionType(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::DialogSetExportRegionType)
{
    m_ui->setupUi(this);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
}

DialogSetExportRegionType::~DialogSetExportRegionType()
{
    delete m_ui;
}

bool DialogSetExportRegionType::isCity() const
{
    // True only when the city button is checked; any other state means province.
    return m_ui->byCityRB->isChecked();
}
