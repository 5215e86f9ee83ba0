#include "DialogAnswerer.h"

#include "Screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QVector>

namespace {

// Dialogs whose handle() action is running: they are the action's to close. Another answerer
// (one made inside the action for the dialog's own boxes) must not take such a dialog for a new
// one when it is the active modal widget between two boxes.
QVector<QPointer<QWidget>> &dialogsInHand()
{
    static QVector<QPointer<QWidget>> dialogs;
    return dialogs;
}

bool isInHand(QWidget *dialog)
{
    return dialogsInHand().contains(QPointer<QWidget>(dialog));
}

} // namespace

DialogAnswerer::DialogAnswerer(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &DialogAnswerer::poll);
    m_timer.start();
}

DialogAnswerer::~DialogAnswerer() = default;

void DialogAnswerer::pressButton(QDialogButtonBox::StandardButton button, const QString &state)
{
    m_answers.append({Answer::Button, button, QString(), state});
}

void DialogAnswerer::enterText(const QString &text, const QString &state)
{
    m_answers.append({Answer::Text, QDialogButtonBox::NoButton, text, state});
}

void DialogAnswerer::chooseFile(const QString &path, const QString &state)
{
    m_answers.append({Answer::File, QDialogButtonBox::NoButton, path, state});
}

void DialogAnswerer::reject(const QString &state)
{
    m_answers.append({Answer::Reject, QDialogButtonBox::NoButton, QString(), state});
}

void DialogAnswerer::handle(std::function<void(QWidget *)> action, const QString &state)
{
    m_answers.append({Answer::Action, QDialogButtonBox::NoButton, QString(), state, std::move(action)});
}

void DialogAnswerer::poll()
{
    QWidget *dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible() || isInHand(dialog))
        return;
    const Answer next = m_answers.isEmpty()
                            ? Answer{Answer::Reject, QDialogButtonBox::NoButton, QString(), QString(), {}}
                            : m_answers.takeFirst();
    answer(dialog, next);
}

void DialogAnswerer::answer(QWidget *widget, const Answer &answer)
{
    if (m_inspector)
        m_inspector(widget);
    m_titles.append(widget->windowTitle());
    auto *box = qobject_cast<QMessageBox *>(widget);
    auto *input = qobject_cast<QInputDialog *>(widget);
    auto *files = qobject_cast<QFileDialog *>(widget);
    m_texts.append(box ? box->text() : input ? input->labelText() : QString());
    if (!m_library.isEmpty())
        Screenshot::save(widget, m_library, answer.state);

    auto *dialog = qobject_cast<QDialog *>(widget);
    if (!dialog) {
        widget->close();
        return;
    }
    switch (answer.kind) {
    case Answer::Button:
        if (box) {
            if (QAbstractButton *button = box->button(QMessageBox::StandardButton(answer.button))) {
                button->click();
                return;
            }
        }
        break;
    case Answer::Text:
        if (input) {
            input->setTextValue(answer.text);
            input->accept();
            return;
        }
        break;
    case Answer::File:
        if (files) {
            // The name field decides what the dialog returns; selectFile() only pre-selects.
            if (auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(answer.text);
            else
                files->selectFile(answer.text);
            // QFileDialog::accept() is protected; through QDialog it still checks the choice.
            static_cast<QDialog *>(files)->accept();
            return;
        }
        break;
    case Answer::Action: {
        const QPointer<QWidget> held(dialog);
        dialogsInHand().append(held);
        answer.action(dialog);
        dialogsInHand().removeOne(held);
        dialogsInHand().removeAll(QPointer<QWidget>());
        return;
    }
    case Answer::Reject:
        // Escape, so that a message box answers with its escape button.
        QTest::keyClick(dialog, Qt::Key_Escape);
        break;
    }
    if (dialog->isVisible())
        dialog->reject();
}
