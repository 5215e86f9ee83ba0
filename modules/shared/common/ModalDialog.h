#pragma once

#include <QDialog>
#include <QPointer>

// A modal dialog of a widget that may go while the dialog is open (the window closes, the
// user signs off, a page is deleted): the dialog lives on the heap as the widget's child, so
// it goes with its parent instead of being destroyed a second time at the end of a scope.
// exec() answers QDialog::Rejected when the dialog went with its parent. The caller guards
// itself with a QPointer and checks it after exec() before it touches itself or the dialog.
template <class Dialog>
class ModalDialog
{
public:
    // dialog: made with new, parented to the widget that opens it.
    explicit ModalDialog(Dialog *dialog)
        : m_dialog(dialog)
    {
        m_dialog->setModal(true);
    }
    ~ModalDialog() { delete m_dialog.data(); }
    ModalDialog(const ModalDialog &) = delete;
    ModalDialog &operator=(const ModalDialog &) = delete;

    int exec() { return m_dialog->exec(); }

    Dialog *operator->() const { return m_dialog.data(); }
    Dialog *get() const { return m_dialog.data(); }

private:
    QPointer<Dialog> m_dialog;
};
