#include "StartFolder.h"

#include <database/KOVDataBase.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString existingFolder(const QString &stored, const QString &fallback)
{
    if (!stored.isEmpty() && QFileInfo(stored).isDir())
        return stored;
    return QFileInfo(fallback).isDir() ? fallback : QDir::homePath();
}

QString desktop()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

} // namespace

QString StartFolder::forImport()
{
    return existingFolder(KOVDataBase::getImportDir(), desktop());
}

QString StartFolder::forExport()
{
    return forExport(desktop());
}

QString StartFolder::forExport(const QString &fallback)
{
    return existingFolder(KOVDataBase::getExportDir(), fallback);
}
