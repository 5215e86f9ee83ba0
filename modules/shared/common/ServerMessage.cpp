/*
 * Shows modal message boxes whose text is plain text and returns the button chosen. information(),
 * warning(), critical() and question() each pass only their icon to show(). show() builds the box
 * through ModalDialog, so the box may be destroyed with its parent while open. plain() and
 * toolTip() apply the same plain-text rule to labels and tool tips.
 */
#include "ServerMessage.h"

#include "ModalDialog.h"
#include <QLabel>
#include <QTextDocument>

QMessageBox::StandardButton ServerMessage::show(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                                const QString &text, QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton)
{
    // The box may go with its parent while it is open: the answer is then Cancel.
    ModalDialog<QMessageBox> box(new QMessageBox(icon, title, text, buttons, parent));
    // QMessageBox's default text format renders text that looks like markup, so a service text
    // such as "<img src=...>" would be read as markup instead of shown as characters.
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(defaultButton);
    // As QMessageBox's static functions answer.
    const int result = box.exec();
    // A null box means it went with its parent. Both that case and a result of -1 answer Cancel,
    // so callers take it as a cancel and touch nothing else.
    if (!box.get() || result == -1)
        return QMessageBox::Cancel;
    // Maps the clicked button back to its enum: a click on Yes returns QMessageBox::Yes.
    return box->standardButton(box->clickedButton());
}

QMessageBox::StandardButton ServerMessage::information(QWidget *parent, const QString &title, const QString &text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton)
{
    // The buttons default to Ok here; question() defaults to Yes | No.
    return show(parent, QMessageBox::Information, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton ServerMessage::warning(QWidget *parent, const QString &title, const QString &text,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton)
{
    return show(parent, QMessageBox::Warning, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton ServerMessage::critical(QWidget *parent, const QString &title, const QString &text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton)
{
    return show(parent, QMessageBox::Critical, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton ServerMessage::question(QWidget *parent, const QString &title, const QString &text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton)
{
    return show(parent, QMessageBox::Question, title, text, buttons, defaultButton);
}

void ServerMessage::plain(std::initializer_list<QLabel *> labels)
{
    // The format is a property of the label, so texts set on it later also show as plain text.
    for (QLabel *label : labels)
        label->setTextFormat(Qt::PlainText);
}

// For example, "a<b>c" looks like markup and comes back escaped, so the tip shows "<b>" literally;
// "abc" is returned unchanged.
QString ServerMessage::toolTip(const QString &text)
{
    // The same test QToolTip makes before it renders rich text.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text;
}
