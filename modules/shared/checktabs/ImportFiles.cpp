#include "ImportFiles.h"

#include <database/KOVDataBase.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace checktabs {

QString ImportFiles::chooseUploadFile(QWidget *parent)
{
    QString folder = KOVDataBase::getImportDir();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Patterns are separated by blanks: Qt on Linux would read "*.txt;*.zip" as one pattern.
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("打开文件"), folder,
                                                      QStringLiteral("Text Files;Zip File (*.txt *.zip *.7z *.rar)"));
    if (path.isEmpty())
        return path;
    const QString chosenFolder = QFileInfo(path).absolutePath();
    if (!chosenFolder.isEmpty())
        KOVDataBase::updateImportDir(chosenFolder);
    return path;
}

} // namespace checktabs
