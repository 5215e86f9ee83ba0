#pragma once

#include <QMessageBox>
#include <QString>

#include <initializer_list>

class QLabel;
class QWidget;

// Modal message boxes that show their text as plain text: the calls of QMessageBox's static
// functions, for every box whose text may come from a service (a reply's memo, a name). A
// reply never brings markup into the client: no link to open, no picture to read.
//
// Labels and tool tips follow the same rule: a label shows a service value as plain text
// (plain()), or the value goes through QString::toHtmlEscaped() before it is put into markup;
// a tool tip takes a service value through toolTip().
class ServerMessage
{
public:
    static QMessageBox::StandardButton show(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                            const QString &text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    static QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // Labels that show service values: plain text whatever the value looks like.
    static void plain(std::initializer_list<QLabel *> labels);
    // A tool tip renders a text that looks like markup as rich text: such a text is given
    // escaped, so the tip shows its characters. Other texts stay as they are.
    static QString toolTip(const QString &text);
};
