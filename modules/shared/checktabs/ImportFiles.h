#pragma once

#include <QString>

class QWidget;

namespace checktabs {

// The local side of the check modules' uploads: picking the file to upload.
class ImportFiles
{
public:
    // The "打开文件" dialog for a text or archive file, opened in the import folder (the
    // desktop when none is stored); stores the chosen folder as the import folder.
    // Empty when cancelled.
    static QString chooseUploadFile(QWidget *parent);
};

} // namespace checktabs
