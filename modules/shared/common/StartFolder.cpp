/*
 * Reads the remembered import and export folders from KOVDataBase and checks that each is still a
 * folder before a dialog starts there. It also writes the user's new choice back and logs a debug
 * line when that write fails.
 */
#include "StartFolder.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString existingFolder(const QString &stored, const QString &fallback)
{
    // An empty value, one never stored, goes to the fallback, and so does a stored path that is
    // now a file or gone.
    if (!stored.isEmpty() && QFileInfo(stored).isDir())
        return stored;
    // The fallback is checked too: one that is not a folder gives the home folder.
    return QFileInfo(fallback).isDir() ? fallback : QDir::homePath();
}

QString desktop()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

bool remembered(bool stored, const char *setting, const QString &folder)
{
    if (!stored)
        DebugLine::write(QStringLiteral("Cannot store %1 \"%2\"").arg(QLatin1String(setting), folder));
    return stored;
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

bool StartFolder::rememberImport(const QString &folder)
{
    return remembered(KOVDataBase::updateImportDir(folder), "import_dir", folder);
}

bool StartFolder::rememberExport(const QString &folder)
{
    return remembered(KOVDataBase::updateExportDir(folder), "export_dir", folder);
}
