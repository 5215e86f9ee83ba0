#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// A modal message box with one OK button that shows its text as plain text, for texts that
// come from the service (a reply's memo): a reply never brings markup into the client.
class ServerMessage
{
public:
    static void show(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text);
};
