#include "BackupArchive.h"

#include <database/DatabaseFileCheck.h>
#include <database/DatabaseFileCopy.h>
#include <database/KOVDataBase.h>
#include <database/TempFolder.h>
#include <shared/common/SaveTarget.h>

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Why a backup failed: off unless "kov.mainwindow.backup.debug=true".
Q_LOGGING_CATEGORY(backupLog, "kov.mainwindow.backup", QtWarningMsg)

// Copies each file to its copy, with no transaction of this process open meanwhile: each copy
// waits for another program's write alone.
bool copyWhole(const QStringList &files, const QStringList &copies, const QString &password)
{
    return KOVDataBase::runExclusive([&] {
        for (int i = 0; i < files.size(); ++i) {
            if (!DatabaseFileCopy::copy(files.at(i), copies.at(i), password)) {
                qCDebug(backupLog) << "not copied:" << files.at(i);
                return false;
            }
        }
        return true;
    });
}

bool allWhole(const QStringList &copies, const QString &password)
{
    for (const QString &copy : copies) {
        if (!DatabaseFileCheck::isWhole(copy, password)) {
            qCDebug(backupLog) << "copy not whole:" << QFileInfo(copy).fileName();
            return false;
        }
    }
    return true;
}

} // namespace

bool BackupArchive::write(const QString &path, const QStringList &files, const QString &password)
{
    // The archive keeps each file under its name.
    QSet<QString> names;
    for (const QString &file : files)
        names.insert(QFileInfo(file).fileName());
    if (names.size() != files.size()) {
        qCDebug(backupLog) << "two files of one name";
        return false;
    }
    const QString temp = TempFolder::path();
    if (temp.isEmpty())
        return false;
    // A backup the client was ended in left its copies: one client runs at a time, so every
    // such folder is an earlier one's, and goes before this one's copies are made.
    const QDir tempDir(temp);
    for (const QString &left : tempDir.entryList({QStringLiteral("backup-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        QDir(tempDir.filePath(left)).removeRecursively();
    // Private, as the folder it lies in: the copies are the user's databases. It goes with
    // them once the archive is written.
    QTemporaryDir folder(temp + QStringLiteral("/backup-XXXXXX"));
    if (!folder.isValid())
        return false;
    QStringList copies;
    for (const QString &file : files)
        copies << folder.filePath(QFileInfo(file).fileName());
    // The target is checked first; the copies are made and checked where the archive reads its
    // files, and zipped only when every one is whole.
    return SaveTarget::archive(path, copies, [&](const std::function<bool()> &read) {
        return copyWhole(files, copies, password) && allWhole(copies, password) && read();
    });
}
