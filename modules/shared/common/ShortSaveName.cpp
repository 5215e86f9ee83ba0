#include "ShortSaveName.h"

#include <base/FileNameLimit.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdio>

namespace {

// As QSaveFile and QTemporaryFile: names taken by others are stepped over this many times.
constexpr int kTries = 16;

// The file a save to path replaces: the end of its links, as QSaveFile resolves them.
QString linksFollowed(const QString &path)
{
    QFileInfo info(path);
    int depth = 128;
    while (--depth && info.isSymLink())
        info.setFile(info.symLinkTarget());
    return depth > 0 ? info.filePath() : path;
}

} // namespace

ShortSaveName::ShortSaveName(const QString &path)
    : m_chosen(path)
    , m_final(linksFollowed(path))
{
    // The file system's own answer for the name QSaveFile would link through; a name that is
    // itself too long fails as it did.
    if (!FileNameLimit::exceededBy(m_final + QStringLiteral(".XXXXXX")) || FileNameLimit::exceededBy(m_final))
        return;
    const QFileInfo earlier(m_final);
    // What QSaveFile refuses is refused as it was: a folder, a file the user may not write.
    if (earlier.isDir() || (earlier.exists() && !earlier.isWritable()))
        return;
    const QDir folder = earlier.dir();
    for (int i = 0; i < kTries; ++i) {
        const QString name = folder.filePath(
            QStringLiteral(".save-%1").arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0')));
        // Made here, empty, so that no one else's file is written over; with the earlier file's
        // permissions, which the writer's file takes before anything is written to it, as a new
        // file's where there is none.
        QFile reserved(name);
        if (!reserved.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue;
        reserved.close();
        if (earlier.exists() && !reserved.setPermissions(earlier.permissions())) {
            reserved.remove();
            return;
        }
        m_short = name;
        return;
    }
}

ShortSaveName::~ShortSaveName()
{
    if (!m_short.isEmpty())
        QFile::remove(m_short);
}

bool ShortSaveName::commit()
{
    if (m_short.isEmpty())
        return true;
    // rename() replaces the earlier file in one step, as QSaveFile's own commit does.
    if (std::rename(QFile::encodeName(m_short).constData(), QFile::encodeName(m_final).constData()) != 0)
        return false;
    m_short.clear();
    return true;
}
