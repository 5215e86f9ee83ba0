#pragma once

#include <QDialogButtonBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

// Answers the modal dialogs that the code under test opens with Qt's static dialogs
// (QMessageBox, QInputDialog, QFileDialog): while it lives, a timer on the GUI thread looks
// for QApplication::activeModalWidget() and answers it with the next queued answer. Answers
// are used in order, one per dialog; a dialog without an answer left is rejected, so a test
// never blocks. What each answered dialog showed is recorded, and with a screenshot library
// set each one is saved (Screenshot::save) under the state given with its answer.
class DialogAnswerer : public QObject
{
    Q_OBJECT

public:
    explicit DialogAnswerer(QObject *parent = nullptr);
    ~DialogAnswerer() override;

    // Answered dialogs are saved to this library's screenshot folder.
    void setScreenshotLibrary(const QString &library) { m_library = library; }

    // A message box: press this standard button (QDialogButtonBox::Yes, ...).
    void pressButton(QDialogButtonBox::StandardButton button, const QString &state = QString());
    // An input dialog: enter text and accept.
    void enterText(const QString &text, const QString &state = QString());
    // A file dialog: choose this path and accept.
    void chooseFile(const QString &path, const QString &state = QString());
    // Any dialog: reject it (Escape).
    void reject(const QString &state = QString());
    // A dialog of the code under test: action fills and closes it (it is saved first).
    void handle(std::function<void(QWidget *)> action, const QString &state = QString());

    // Called with every dialog before it is answered (for example a RichTextCheck).
    void setInspector(std::function<void(QWidget *)> inspector) { m_inspector = std::move(inspector); }

    // One entry per answered dialog: its window title, then its text (message, label).
    QStringList seenTitles() const { return m_titles; }
    QStringList seenTexts() const { return m_texts; }
    int answered() const { return m_titles.size(); }

private:
    struct Answer
    {
        enum Kind { Button, Text, File, Reject, Action } kind;
        QDialogButtonBox::StandardButton button;
        QString text;
        QString state;
        std::function<void(QWidget *)> action;
    };

    void poll();
    void answer(QWidget *dialog, const Answer &answer);

    QString m_library;
    std::function<void(QWidget *)> m_inspector;
    QTimer m_timer;
    QList<Answer> m_answers;
    QStringList m_titles;
    QStringList m_texts;
};
