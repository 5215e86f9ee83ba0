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

} // namespace

bool StagedRestore::stage(const QString &folder)
{
    const QStringList names = DatabaseFiles::names();
    QStringList parts;
    for (const QString &name : names) {
        const QFileInfo extracted(folder + QLatin1Char('/') + name);
        const QString part = DatabaseFiles::staged(name) + QLatin1String(kPartSuffix);
        QFile::remove(part);
        if (!extracted.isFile() || extracted.isSymLink()
            || !QFile::copy(extracted.filePath(), part)
            || (DatabaseFiles::inUserFolder(name) && !UserFolder::makeFilePrivate(part))) {
            QFile::remove(part);
            removeAll(parts);
            return false;
        }
        parts.append(part);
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
