/*
 * Restores a backup archive into a staging folder. It empties the folder, extracts the archive,
 * checks each database file with the given password and carries this machine's settings into the
 * staged sys.db. Only then does it hand the folder to StagedRestore. Any failure, or a stop
 * reported by the callback, returns false at once.
 */
#include "RestoreArchive.h"

#include "DatabaseFiles.h"
#include "StagedRestore.h"

#include <base/DebugLine.h>
#include <database/DatabaseFileCheck.h>
#include <database/MachineSettings.h>
#include <kovzip/UnZip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Creates a missing folder with its parents. Otherwise it removes only the folder's top-level
// files, hidden and system ones included, and leaves subfolders alone. It returns true whatever
// the removals give.
bool prepareExtractionFolder(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return dir.mkpath(QStringLiteral("."));
    const QFileInfoList files =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &file : files) {
        DebugLine::write(QStringLiteral("delete file : \"%1\"").arg(file.absoluteFilePath()));
        QFile::remove(file.absoluteFilePath());
    }
    return true;
}

} // namespace

bool RestoreArchive::stage(const QString &archive, const QString &folder, const QString &password,
                           const std::function<bool()> &stopped)
{
    // An empty stopped function means the restore is never asked to stop.
    const auto stop = [&stopped] { return stopped && stopped(); };
    if (!prepareExtractionFolder(folder))
        return false;

    UnZip unzip;
    unzip.setSizeLimit(SizeLimit);
    const UnZip::ErrorCode opened = unzip.openArchive(archive);
    if (opened != UnZip::Ok) {
        DebugLine::write(QStringLiteral("Failed to open archive: ") + unzip.formatError(opened));
        return false;
    }
    // The stop callback also reaches the extraction, so it can end a long unpack. The archive is
    // closed before the result is checked, so both outcomes close it.
    const UnZip::ErrorCode extracted = unzip.extractAll(folder, UnZip::ExtractPaths, stopped);
    unzip.closeArchive();
    if (extracted != UnZip::Ok) {
        DebugLine::write(QStringLiteral("Extraction failed: ") + unzip.formatError(extracted));
        return false;
    }

    // A file that would keep the client from opening its databases is refused here, while the
    // user can still choose another backup.
    for (const QString &name : DatabaseFiles::names()) {
        const bool database = DatabaseFileCheck::isDatabase(folder + QLatin1Char('/') + name, name, password);
        // A stop is checked after each file check, so a request ends the restore before the next
        // file.
        if (stop())
            return false;
        if (!database) {
            DebugLine::write(QStringLiteral("Not a whole %1 of this client").arg(name));
            return false;
        }
    }
    const QString sys = QStringLiteral("sys.db");
    // The staged sys.db takes the settings of the live one, so restoring a backup keeps this
    // machine's settings.
    if (!MachineSettings::carryInto(folder + QLatin1Char('/') + sys, DatabaseFiles::live(sys),
                                    password)) {
        DebugLine::write(QStringLiteral("Cannot keep this machine's settings in %1").arg(sys));
        return false;
    }
    // A stop that arrived during the settings step prevents the staging.
    return !stop() && StagedRestore::stage(folder, stopped);
}
