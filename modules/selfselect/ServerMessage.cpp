/*
 * Shows a modal OK box with plain text, then deletes it unless its parent already destroyed it.
 */
#include "ServerMessage_p.h"

#include <QPointer>

void ServerMessage::show(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QPointer<QMessageBox> box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->exec();
    delete box;
}
