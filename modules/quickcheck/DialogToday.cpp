/*
 * Puts a FormRec page in a fixed-size dialog that deletes the page itself and hands it every
 * account map.
 */
#include "DialogToday.h"
#include "ui_DialogToday.h"

#include <rec/FormRec.h>

DialogToday::DialogToday(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogToday)
    , m_page(new FormRec(nullptr))
{
    ui->setupUi(this);
    ui->verticalLayout->addWidget(m_page);
    setFixedSize(755, 650);
}

DialogToday::~DialogToday()
{
    delete m_page;
    delete ui;
}

void DialogToday::setAccountInfo(QMap<QString, QString> info)
{
    m_page->setAccountInfo(info);
}
