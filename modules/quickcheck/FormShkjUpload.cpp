/*
 * Sets up the quick-check upload queue tab. The constructor fills a Settings value with the module
 * and client ids, the behaviour flags, and the column keys, titles and widths. It then hands that
 * value, with the table and the tick box, to the UploadTab base through bind(), which comes last
 * so every field is set first. The destructor frees the generated form and writes a line to the
 * debug log.
 */
#include "FormShkjUpload.h"
#include "ui_FormShkjUpload.h"

#include "constants.h"

#include <base/DebugLine.h>

using namespace RiddleConstants;

FormShkjUpload::FormShkjUpload(QWidget *parent)
    : UploadTab(parent)
    , ui(new Ui::FormShkjUpload)
{
    ui->setupUi(this);
    Settings settings;
    settings.moduleId = QLatin1String(ModuleId);
    settings.clientId = QLatin1String(ClientId);
    settings.signOnKey = true;
    settings.deleteEndedOnly = true;
    settings.focusOnUserRedraw = false;
    settings.sorting = {true};
    settings.columnKeys = QStringList{QStringLiteral("fileid"),   QStringLiteral("uploadstate"), QStringLiteral("filetype"),
                                      QStringLiteral("filename"), QStringLiteral("filepath"),    QStringLiteral("memo"),
                                      QStringLiteral("srvrtime"), QStringLiteral("percent"),     QStringLiteral("rtnmsg"),
                                      QStringLiteral("rtndetail"), QStringLiteral("optstatus")};
    settings.titles = QStringList{QString(),
                                  QStringLiteral("状态"),
                                  QStringLiteral("文件类型"),
                                  QStringLiteral("文件名"),
                                  QStringLiteral("文件路径"),
                                  QStringLiteral("备注"),
                                  QStringLiteral("提交时间"),
                                  QStringLiteral("进度"),
                                  QStringLiteral("返回信息"),
                                  QStringLiteral("返回详情"),
                                  QStringLiteral("服务端操作状态"),
                                  QStringLiteral("处理详情")};
    // The widths follow the titles position by position: the file path, memo, returned message,
    // returned detail and server operation status columns get 0, and the progress column gets 170.
    settings.widths = {20, 30, 70, 175, 0, 0, 130, 170, 0, 0, 0, 79};
    settings.checkLook = XProgressBar::CheckLook::Busy;
    settings.thirdCountCaption.clear();
    bind(ui->tableWidget, ui->checkBox, settings);
}

FormShkjUpload::~FormShkjUpload()
{
    delete ui;
    DebugLine::write(QStringLiteral("FormRiddle.FormShkjUpload Destroyed."));
}
