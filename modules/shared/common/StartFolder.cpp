#include "StartFolder.h"

#include <database/KOVDataBase.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString existingFolder(const QString &stored)
{
    if (!stored.isEmpty() && QFileInfo(stored).isDir())
        return stored;
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
}

} // namespace

QString StartFolder::forImport()
{
    return existingFolder(KOVDataBase::getImportDir());
}

QString StartFolder::forExport()
{
    return existingFolder(KOVDataBase::getExportDir());
}
