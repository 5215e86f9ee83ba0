#include "TextFileChooser_p.h"

#include <database/KOVDataBase.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString caption()
{
    return QStringLiteral("导入文件");
}

QString filter()
{
    return QCoreApplication::translate("FormVorn", "Text Files (*.txt)");
}

} // namespace

QString TextFileChooser::startFolder()
{
    const QString folder = KOVDataBase::getImportDir();
    return folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) : folder;
}

QString TextFileChooser::openFileName(QWidget *parent)
{
    const QString file = QFileDialog::getOpenFileName(parent, caption(), startFolder(), filter());
    if (!file.isEmpty())
        KOVDataBase::updateImportDir(QFileInfo(file).absolutePath());
    return file;
}

QStringList TextFileChooser::openFileNames(QWidget *parent)
{
    const QStringList files = QFileDialog::getOpenFileNames(parent, caption(), startFolder(), filter());
    if (!files.isEmpty())
        KOVDataBase::updateImportDir(QFileInfo(files.last()).absolutePath());
    return files;
}
