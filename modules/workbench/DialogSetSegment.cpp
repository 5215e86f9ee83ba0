/*
 * Asks how many leading digits group the export by segment.
 */
#include "DialogSetSegment_p.h"
#include "ui_DialogSetSegment.h"

#include <QPushButton>

DialogSetSegment::DialogSetSegment(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::DialogSetSegment)
{
    m_ui->setupUi(this);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
}

DialogSetSegment::~DialogSetSegment()
{
    delete m_ui;
}

int DialogSetSegment::getSegmentLength() const
{
    // Returns the spin box value as it stands, with no further check.
    return m_ui->spinBox->value();
}
