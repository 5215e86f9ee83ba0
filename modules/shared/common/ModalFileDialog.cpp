#include "ModalFileDialog.h"

#include "ModalDialog.h"

#include <QLineEdit>

#include <limits>

namespace {

// Qt's own dialog looks every name typed into its name field up in the folder's list and
// selects it, on every change of the field, and each selection checks every name again:
// thousands of pasted names kept the client busy for minutes. A choice of several files takes
// the names as typed, however many (the field would cut them at 32767 characters); accepting
// still checks that each exists. A native dialog has no such field.
void takeTypedNamesAsTheyAre(QFileDialog *dialog)
{
    auto *names = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!names)
        return;
    names->setMaxLength(std::numeric_limits<int>::max());
    if (dialog->metaObject()->indexOfSlot("_q_autoCompleteFileName(QString)") >= 0)
        QObject::disconnect(names, SIGNAL(textChanged(QString)), dialog, SLOT(_q_autoCompleteFileName(QString)));
}

} // namespace

QString ModalFileDialog::openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                      const QString &filter)
{
    return choose(parent, caption, folder, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen, {}).value(0);
}

QStringList ModalFileDialog::openFileNames(QWidget *parent, const QString &caption, const QString &folder,
                                           const QString &filter)
{
    return choose(parent, caption, folder, filter, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen, {});
}

QString ModalFileDialog::saveFileName(QWidget *parent, const QString &caption, const QString &folder,
                                      const QString &filter, QFileDialog::Options options,
                                      const QString &defaultSuffix)
{
    return choose(parent, caption, folder, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave, options,
                  defaultSuffix)
        .value(0);
}

QString ModalFileDialog::existingDirectory(QWidget *parent, const QString &caption, const QString &folder,
                                           QFileDialog::Options options)
{
    return choose(parent, caption, folder, QString(), QFileDialog::Directory, QFileDialog::AcceptOpen, options)
        .value(0);
}

QStringList ModalFileDialog::choose(QWidget *parent, const QString &caption, const QString &folder,
                                    const QString &filter, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept,
                                    QFileDialog::Options options, const QString &defaultSuffix)
{
    // As the static functions set their dialog up.
    ModalDialog<QFileDialog> dialog(new QFileDialog(parent, caption, folder, filter));
    dialog->setFileMode(mode);
    dialog->setAcceptMode(accept);
    dialog->setOptions(options);
    dialog->setDefaultSuffix(defaultSuffix);
    if (mode == QFileDialog::ExistingFiles)
        takeTypedNamesAsTheyAre(dialog.get());
    if (dialog.exec() != QDialog::Accepted || !dialog.get())
        return {};
    return dialog->selectedFiles();
}
