#include "ImportFiles.h"

#include <shared/common/ModalFileDialog.h>
#include <shared/common/StartFolder.h>

#include <QFileInfo>

namespace checktabs {

QString ImportFiles::chooseUploadFile(QWidget *parent)
{
    const QString folder = StartFolder::forImport();
    // Patterns are separated by blanks: Qt on Linux would read "*.txt;*.zip" as one pattern.
    const QString path = ModalFileDialog::openFileName(parent, QStringLiteral("打开文件"), folder,
                                                       QStringLiteral("Text Files;Zip File (*.txt *.zip *.7z *.rar)"));
    if (path.isEmpty())
        return path;
    const QString chosenFolder = QFileInfo(path).absolutePath();
    if (!chosenFolder.isEmpty())
        StartFolder::rememberImport(chosenFolder);
    return path;
}

} // namespace checktabs
