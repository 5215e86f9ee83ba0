#include "DialogSubmit.h"
#include "ui_DialogSubmit.h"

#include "FormUpload.h"

#include <base/DebugLine.h>

#include <QCloseEvent>

DialogSubmit::DialogSubmit(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogSubmit)
    , m_formUpload(new FormUpload)
{
    ui->setupUi(this);
    connect(m_formUpload, &FormUpload::buttonCloseClicked, this, &DialogSubmit::close);
    connect(m_formUpload, &FormUpload::dataUpdated, this, &DialogSubmit::onDataUpdated);
    ui->verticalLayout->addWidget(m_formUpload);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

DialogSubmit::~DialogSubmit()
{
    delete m_formUpload;
    delete ui;
    DebugLine::write(QStringLiteral("FormWool.DialogSubmit Destroyed."));
}

void DialogSubmit::setUserCode(QString userCode)
{
    m_formUpload->setUserCode(userCode);
}

void DialogSubmit::onDataUpdated()
{
    emit dataUpdated();
}

void DialogSubmit::closeEvent(QCloseEvent *event)
{
    event->accept();
}
