#include "StagedRestore.h"

#include "DatabaseFiles.h"

#include <base/DurableFile.h>
#include <database/UserFolder.h>

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>

namespace {

void removeAll(const QStringList &paths)
{
    for (const QString &path : paths)
        QFile::remove(path);
}

// Copies from into a new file at to a block at a time. False when a block fails or stopped
// answers true between two, nothing left at to.
bool copied(const QString &from, const QString &to, const std::function<bool()> &stopped)
{
    constexpr qint64 Block = 1024 * 1024;
    QFile source(from);
    QFile copy(to);
    bool ok = source.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    while (ok && !source.atEnd()) {
        const QByteArray block = source.read(Block);
        ok = !(stopped && stopped()) && !block.isEmpty() && copy.write(block) == block.size();
    }
    ok = ok && copy.flush();
    if (!ok && copy.isOpen())
        copy.remove();
    return ok;
}

// A restore let go that passed its last look may still commit while a new one commits: one
// set at a time takes the staged names, so the later commit wins whole. Made once and never
// destroyed: such a restore may still commit while exit destroys statics.
QMutex &committing()
{
    static QMutex *const mutex = new QMutex;
    return *mutex;
}

} // namespace

bool StagedRestore::stage(const QString &folder, const std::function<bool()> &stopped,
                          const StagedSet::Step &step, const Sync &sync)
{
    const auto synced = [&sync](const QString &path) { return sync ? sync(path) : DurableFile::sync(path); };
    // Read before the last look: past it, a restore let go may run on while exit destroys
    // the client's settings.
    const QString programFolder = DatabaseFiles::programFolder();
    const QString id = StagedSet::newId();
    QStringList staged;
    QStringList copies;
    QStringList folders;
    for (const QString &name : DatabaseFiles::names()) {
        const QFileInfo extracted(folder + QLatin1Char('/') + name);
        staged.append(DatabaseFiles::staged(name));
        copies.append(StagedSet::copyOf(staged.last(), id));
        const QString folderOfCopy = QFileInfo(copies.last()).absolutePath();
        if (!folders.contains(folderOfCopy))
            folders.append(folderOfCopy);
        if (step)
            step();
        // The copy before was brought onto the disk, which nothing ends early (seconds for a
        // large database on a slow disk): a stop asked meanwhile is seen before anything of the
        // next one, so a restore that outlasts the application's end goes no further.
        if (stopped && stopped()) {
            removeAll(copies);
            return false;
        }
        if (!extracted.isFile() || extracted.isSymLink()
            || !copied(extracted.filePath(), copies.last(), stopped)
            || (DatabaseFiles::inUserFolder(name) && !UserFolder::makeFilePrivate(copies.last()))
            || !synced(copies.last())) {
            removeAll(copies);
            return false;
        }
    }
    // Every copy's name is on the disk before the marker that names its set.
    for (const QString &copyFolder : qAsConst(folders)) {
        if (!DurableFile::syncFolder(copyFolder)) {
            removeAll(copies);
            return false;
        }
    }
    if (step)
        step();
    // The last moment a stop leaves the staged files as they were.
    if (stopped && stopped()) {
        removeAll(copies);
        return false;
    }
    const QMutexLocker locker(&committing());
    if (!StagedSet::commit(programFolder, id, step)) {
        removeAll(copies);
        return false;
    }
    // Committed: a copy that cannot take its staged name now takes it at the next start.
    StagedSet::finish(programFolder, staged, step);
    return true;
}
