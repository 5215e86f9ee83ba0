/*
 * Opens the modal dialogs for importing number text files and keeps the import folder current:
 * each chooser starts in StartFolder::forImport() and, only when something was picked, stores that
 * file's folder through StartFolder::rememberImport().
 */
#include "TextFileChooser_p.h"

#include <shared/common/ModalFileDialog.h>
#include <shared/common/StartFolder.h>

#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString caption()
{
    return QStringLiteral("导入文件");
}

QString filter()
{
    // The filter is translated in the FormVorn context, while the caption stays fixed.
    return QCoreApplication::translate("FormVorn", "Text Files (*.txt)");
}

} // namespace

QString TextFileChooser::startFolder()
{
    return StartFolder::forImport();
}

QString TextFileChooser::openFileName(QWidget *parent)
{
    const QString file = ModalFileDialog::openFileName(parent, caption(), startFolder(), filter());
    if (!file.isEmpty())
        StartFolder::rememberImport(QFileInfo(file).absolutePath());
    return file;
}

QStringList TextFileChooser::openFileNames(QWidget *parent)
{
    const QStringList files = ModalFileDialog::openFileNames(parent, caption(), startFolder(), filter());
    if (!files.isEmpty())
        StartFolder::rememberImport(QFileInfo(files.last()).absolutePath());
    return files;
}
