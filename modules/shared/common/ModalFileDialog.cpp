#include "ModalFileDialog.h"

#include "ModalDialog.h"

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
                                      const QString &filter, QFileDialog::Options options)
{
    return choose(parent, caption, folder, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave, options).value(0);
}

QString ModalFileDialog::existingDirectory(QWidget *parent, const QString &caption, const QString &folder,
                                           QFileDialog::Options options)
{
    return choose(parent, caption, folder, QString(), QFileDialog::Directory, QFileDialog::AcceptOpen, options)
        .value(0);
}

QStringList ModalFileDialog::choose(QWidget *parent, const QString &caption, const QString &folder,
                                    const QString &filter, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept,
                                    QFileDialog::Options options)
{
    // As the static functions set their dialog up.
    ModalDialog<QFileDialog> dialog(new QFileDialog(parent, caption, folder, filter));
    dialog->setFileMode(mode);
    dialog->setAcceptMode(accept);
    dialog->setOptions(options);
    if (dialog.exec() != QDialog::Accepted || !dialog.get())
        return {};
    return dialog->selectedFiles();
}
