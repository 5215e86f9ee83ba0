#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace checktabs {

// The local side of the check modules' result downloads: the save dialog, the cached copy
// of each saved result and the archive of a batch download.
class ResultFiles
{
public:
    // The proposed save path: the export folder (the home folder when none is stored),
    // "/" and name; the folder alone when name is no plain file name.
    static QString proposal(const QString &name);
    // The "另存为" dialog for a zip file; stores the chosen folder as the export folder.
    // Empty when cancelled.
    static QString chooseSavePath(QWidget *parent, const QString &name);

    // The cache folder of a result saved this month: <program>/../Data/<user>/cache/<module>/
    // download/<yyyyMM>/, created when missing. Empty when the user code is no plain name or
    // the folder cannot be made.
    static QString cacheFolder(const QString &module, const QString &userCode);
    // Copies a saved result into the cache under its file name, in the folders keys below
    // folder ("<provider>/<batch id>/" or "<task id>/": ids that would join into one name never
    // share a file), replacing an older copy. Empty when a key is no plain name or the copy fails.
    static QString saveToCache(const QString &savePath, const QString &folder, const QStringList &keys);

    // Saves a result the service delivered (Base64 text) at savePath whole and copies it into
    // module's cache folder of userCode (cacheFolder()), in the folders keys (saveToCache()).
    // False when savePath could not be written; otherwise *cached is the copy, "" when none
    // was made.
    static bool saveResult(const QString &savePath, const QString &base64, const QString &module,
                           const QString &userCode, const QStringList &keys, QString *cached);
    // Removes a cached copy whose path no task's row took (the database was held elsewhere, or
    // the sync removed the task meanwhile), and logs it: the next download fetches it again.
    // saved: the user's file, which stays even where it is that copy.
    static void dropUnrecorded(const QString &cached, const QString &saved);

    // Writes data at path whole (through a temporary file): false leaves path unchanged.
    static bool writeFile(const QString &path, const QByteArray &data);
    // Copies from over to, replacing what to held; false leaves to unchanged.
    static bool copyReplacing(const QString &from, const QString &to);

    // A zip archive at path holding files under their names (SaveTarget::archive): a failed
    // archive leaves what was at path.
    static bool archive(const QString &path, const QStringList &files);
};

} // namespace checktabs
