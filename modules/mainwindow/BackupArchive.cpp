#include "BackupArchive.h"

#include <database/DatabaseFileCheck.h>
#include <database/DatabaseFileCopy.h>
#include <database/TempFolder.h>
#include <kovzip/Zip.h>
#include <shared/common/SaveTarget.h>
#include <shared/common/ShortSaveName.h>

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Why a backup failed: off unless "kov.mainwindow.backup.debug=true".
Q_LOGGING_CATEGORY(backupLog, "kov.mainwindow.backup", QtWarningMsg)

using Failure = BackupArchive::Failure;
using Result = BackupArchive::Result;

// The archive at path could not be opened or written: its name, where the file system refuses it
// as too long, else its folder.
Result targetFailed(const QString &path)
{
    if (SaveTarget::nameTooLong(path))
        return {Failure::NameTooLong, path};
    return {Failure::TargetFolder, QFileInfo(path).absolutePath()};
}

Result copied(const QStringList &files, const QStringList &copies, const QString &password,
              const std::function<bool()> &stopped, const QString &folder)
{
    const DatabaseFileCopy::Result copy = DatabaseFileCopy::copy(files, copies, password, stopped);
    switch (copy.outcome) {
    case DatabaseFileCopy::Outcome::Copied:
        return {};
    case DatabaseFileCopy::Outcome::Stopped:
        return {Failure::Stopped, QString()};
    case DatabaseFileCopy::Outcome::NotWritten:
        qCDebug(backupLog) << "copy not written:" << copy.file;
        return {Failure::TempFolder, folder};
    case DatabaseFileCopy::Outcome::NotRead:
        break;
    }
    qCDebug(backupLog) << "not copied:" << copy.file;
    return {Failure::Database, copy.file};
}

Result checked(const QStringList &files, const QStringList &copies, const QString &password,
               const std::function<bool()> &stopped)
{
    for (int i = 0; i < copies.size(); ++i) {
        // SQLite's check of a file is one step, which nothing ends early: stopped is asked after it.
        const bool whole = DatabaseFileCheck::isWhole(copies.at(i), password);
        if (stopped && stopped())
            return {Failure::Stopped, QString()};
        if (!whole) {
            qCDebug(backupLog) << "copy not whole:" << QFileInfo(copies.at(i)).fileName();
            return {Failure::Database, files.at(i)};
        }
    }
    return {};
}

// The copies zipped into the archive at path, which takes its name only when whole.
Result zipped(const QString &path, const QStringList &copies, const std::function<bool()> &stopped,
              const QString &temp)
{
    ShortSaveName place(path);
    Zip zip;
    if (zip.createArchive(place.path(), true) != Zip::Ok)
        return targetFailed(path);
    // Stored as they are: a database's pages are encrypted, and deflating them saves nothing
    // and costs most of the backup's time.
    const Zip::ErrorCode added = zip.addFiles(copies, Zip::Store, stopped);
    // Not closed on failure: closing would commit an archive whose files were not all read;
    // the Zip drops it.
    if (added == Zip::Stopped)
        return {Failure::Stopped, QString()};
    if (added == Zip::ReadFailed || added == Zip::FileNotFound)
        return {Failure::TempFolder, temp};
    if (added != Zip::Ok)
        return targetFailed(path);
    // The last moment a stop leaves the target as it was: closing gives the archive its name.
    if (stopped && stopped())
        return {Failure::Stopped, QString()};
    if (zip.closeArchive() != Zip::Ok || !place.commit())
        return targetFailed(path);
    return {};
}

} // namespace

Result BackupArchive::write(const QString &path, const QStringList &files, const QString &password,
                            const std::function<bool()> &stopped)
{
    // The archive keeps each file under its name.
    QSet<QString> names;
    for (const QString &file : files)
        names.insert(QFileInfo(file).fileName());
    if (names.size() != files.size()) {
        qCDebug(backupLog) << "two files of one name";
        return {Failure::Database, QString()};
    }
    const QString temp = TempFolder::path();
    if (temp.isEmpty())
        return {Failure::TempFolder, QDir::tempPath()};
    // A backup the client was ended in left its copies: one client runs at a time, so every
    // such folder is an earlier one's, and goes before this one's copies are made.
    const QDir tempDir(temp);
    for (const QString &left : tempDir.entryList({QStringLiteral("backup-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        QDir(tempDir.filePath(left)).removeRecursively();
    // Private, as the folder it lies in: the copies are the user's databases. It goes with
    // them once the archive is written, or the backup has failed or stopped.
    QTemporaryDir folder(temp + QStringLiteral("/backup-XXXXXX"));
    if (!folder.isValid())
        return {Failure::TempFolder, temp};
    QStringList copies;
    for (const QString &file : files)
        copies << folder.filePath(QFileInfo(file).fileName());
    // The target is checked first; the copies are made and checked, and zipped only when every
    // one is whole.
    if (!SaveTarget::probe(path))
        return targetFailed(path);
    Result result = copied(files, copies, password, stopped, temp);
    if (result.failure == Failure::None)
        result = checked(files, copies, password, stopped);
    if (result.failure == Failure::None)
        result = zipped(path, copies, stopped, temp);
    return result;
}
