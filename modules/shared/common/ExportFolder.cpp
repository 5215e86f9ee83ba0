/*
 * Reads the stored export folder, falling back when it is empty.
 */
#include "ExportFolder.h"

#include <database/KOVDataBase.h>

QString ExportFolder::path(const QString &fallback)
{
    const QString folder = KOVDataBase::getExportDir();
    return folder.isEmpty() ? fallback : folder;
}
