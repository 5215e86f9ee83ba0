/*
 * Turns a service state into the message that stops a service call, shows it as a modal critical
 * box, and tells the caller whether to go on.
 */
#include "ServiceStateCheck.h"

#include <QMessageBox>
#include <QString>

bool ServiceStateCheck::check(QWidget *parent, int state)
{
    QString text;
    switch (state) {
    case 1:
        text = QStringLiteral("您现在还没有登录系统，请登录后再操作！");
        break;
    case 2:
        text = QStringLiteral("此项服务尚未开通，请开通后再操作！");
        break;
    case 3:
        text = QStringLiteral("此项服务暂时无法连接，请稍候重试！");
        break;
    // Zero, negative and unknown states pass without a box.
    default:
        return true;
    }
    QMessageBox::critical(parent, QStringLiteral("提示"), text, QMessageBox::Ok);
    return false;
}
