#pragma once

#include <QDialogButtonBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QWidget;

// Answers the modal dialogs that the code under test opens with Qt's static dialogs
// (QMessageBox, QInputDialog, QFileDialog): while it lives, a timer on the GUI thread looks
// for QApplication::activeModalWidget() and answers it with the next queued answer. Answers
// are used in order, one per dialog; a dialog without an answer left is rejected, so a test
// never blocks. What each answered dialog showed is recorded.
class DialogAnswerer : public QObject
{
    Q_OBJECT

public:
    explicit DialogAnswerer(QObject *parent = nullptr);
    ~DialogAnswerer() override;

    // A message box: press this standard button (QDialogButtonBox::Yes, ...).
    void pressButton(QDialogButtonBox::StandardButton button);
    // An input dialog: enter text and accept.
    void enterText(const QString &text);
    // A file dialog: choose this path and accept.
    void chooseFile(const QString &path);
    // Any dialog: reject it (Escape).
    void reject();

    // One entry per answered dialog: its window title, then its text (message, label).
    QStringList seenTitles() const { return m_titles; }
    QStringList seenTexts() const { return m_texts; }
    int answered() const { return m_titles.size(); }

private:
    struct Answer
    {
        enum Kind { Button, Text, File, Reject } kind;
        QDialogButtonBox::StandardButton button;
        QString text;
    };

    void poll();
    void answer(QWidget *dialog, const Answer &answer);

    QTimer m_timer;
    QList<Answer> m_answers;
    QStringList m_titles;
    QStringList m_texts;
};
