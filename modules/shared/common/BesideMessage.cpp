#include "BesideMessage.h"

#include "MessageFocusKey.h"

#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QString>

#include <memory>

namespace {

// Shows box once no modal dialog is up: it waits for each such dialog to end, and goes instead
// where its window has gone meanwhile.
void showOutsideModals(QMessageBox *box)
{
    QWidget *const modal = QApplication::activeModalWidget();
    if (!modal) {
        box->show();
        return;
    }
    auto ended = std::make_shared<QMetaObject::Connection>();
    const auto again = [box, ended] {
        QObject::disconnect(*ended);
        if (box->parentWidget() && !box->parentWidget()->isVisible())
            box->deleteLater();
        else
            showOutsideModals(box);
    };
    // Queued: the dialog is gone from the modal ones once its end has been handled.
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        *ended = QObject::connect(dialog, &QDialog::finished, box, again, Qt::QueuedConnection);
    else
        *ended = QObject::connect(modal, &QObject::destroyed, box, again, Qt::QueuedConnection);
}

} // namespace

void BesideMessage::show(QMessageBox *box, QWidget *window)
{
    // A window manager activates a new window unless it takes no focus at all.
    box->setInformativeText(QStringLiteral("按 F6 键转到本提示，按 Enter 或 Esc 键关闭。"));
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // After the modality, which sets the box's flags anew.
    box->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    if (window)
        new MessageFocusKey(box, window, QKeySequence(Qt::Key_F6));
    showOutsideModals(box);
}

QMessageBox *BesideMessage::show(QWidget *window, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    auto *box = new QMessageBox(icon, title, text, QMessageBox::Ok, window);
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::Ok);
    show(box, window);
    return box;
}
