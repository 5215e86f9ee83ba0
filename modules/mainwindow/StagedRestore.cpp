#include "StagedRestore.h"

#include "DatabaseFiles.h"

#include <database/UserFolder.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {

const char kPartSuffix[] = ".part";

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

} // namespace

bool StagedRestore::stage(const QString &folder, const std::function<bool()> &stopped)
{
    const QStringList names = DatabaseFiles::names();
    QStringList parts;
    for (const QString &name : names) {
        const QFileInfo extracted(folder + QLatin1Char('/') + name);
        const QString part = DatabaseFiles::staged(name) + QLatin1String(kPartSuffix);
        QFile::remove(part);
        if (!extracted.isFile() || extracted.isSymLink()
            || !copied(extracted.filePath(), part, stopped)
            || (DatabaseFiles::inUserFolder(name) && !UserFolder::makeFilePrivate(part))) {
            QFile::remove(part);
            removeAll(parts);
            return false;
        }
        parts.append(part);
    }

    // The last moment a stop leaves the staged files as they were.
    if (stopped && stopped()) {
        removeAll(parts);
        return false;
    }
    // rename() replaces a staged file in one step. Should one fail after another succeeded,
    // no staged set is left at all, rather than a mix of two backups.
    for (int i = 0; i < names.size(); ++i) {
        const QString staged = DatabaseFiles::staged(names.at(i));
        if (std::rename(QFile::encodeName(parts.at(i)).constData(),
                        QFile::encodeName(staged).constData()) != 0) {
            removeAll(parts.mid(i));
            for (const QString &name : names)
                QFile::remove(DatabaseFiles::staged(name));
            return false;
        }
    }
    return true;
}
