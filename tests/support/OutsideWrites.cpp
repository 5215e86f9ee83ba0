#include "OutsideWrites.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The folders of the run folder the client writes into by design: its data, temporary, web
// cache and settings folders.
const QStringList OwnFolders{QStringLiteral("Data"), QStringLiteral("tmp"), QStringLiteral("cache"),
                             QStringLiteral("bin/cache"), QStringLiteral("config")};
// Qt's file dialog keeps its last state there.
const QString FileDialogState = QStringLiteral("/.config/QtProject.conf");

QString signature(const QFileInfo &entry)
{
    if (entry.isDir() && !entry.isSymLink())
        return QStringLiteral("folder");
    return QString::number(entry.size()) + QLatin1Char(' ')
           + QString::number(entry.lastModified().toMSecsSinceEpoch());
}

// Everything below folder, except the paths relative to root named in skipped and what lies
// below them.
void addTree(const QDir &root, const QString &folder, QMap<QString, QString> &into, const QStringList &skipped = {})
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (skipped.contains(root.relativeFilePath(entry.absoluteFilePath())))
            continue;
        into.insert(entry.absoluteFilePath(), signature(entry));
        if (entry.isDir() && !entry.isSymLink())
            addTree(root, entry.absoluteFilePath(), into, skipped);
    }
}

// The run folder of this test program, when it runs in one.
QString runFolder()
{
    const QDir program(QCoreApplication::applicationDirPath());
    const QString folder = QDir::cleanPath(program.absoluteFilePath(QStringLiteral("..")));
    const bool ownRun = program.dirName() == QLatin1String("bin") && QFileInfo(folder + QStringLiteral("/Data")).isDir()
                        && QDir::cleanPath(QDir::tempPath()) == folder + QStringLiteral("/tmp");
    return ownRun ? folder : QString();
}

} // namespace

OutsideWrites::OutsideWrites()
    : m_runFolder(runFolder())
{
    if (m_runFolder.isEmpty()) {
        m_ownHome = std::make_unique<QTemporaryDir>();
        m_home = m_ownHome->path();
    } else {
        // Two levels down: a name that climbs two folders out of the home lands in the run
        // folder, which is watched whole.
        QDir(m_runFolder + QStringLiteral("/home")).removeRecursively();
        m_home = m_runFolder + QStringLiteral("/home/tester");
        QDir().mkpath(m_home);
    }
    m_homeVariable = std::make_unique<ScopedEnvironment>("HOME", QFile::encodeName(m_home));
    m_before = snapshot();
}

OutsideWrites::~OutsideWrites() = default;

OutsideWrites::Snapshot OutsideWrites::snapshot() const
{
    Snapshot files;
    if (m_runFolder.isEmpty()) {
        addTree(QDir(m_home), m_home, files);
        return files;
    }
    addTree(QDir(m_runFolder), m_runFolder, files, OwnFolders);
    // Beside the run folder: the files, not the run folders of the other tests, which come and go.
    const QFileInfoList beside =
        QDir(QFileInfo(m_runFolder).absolutePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : beside)
        files.insert(entry.absoluteFilePath(), signature(entry));
    return files;
}

QStringList OutsideWrites::changes() const
{
    const Snapshot after = snapshot();
    QStringList found;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (it.key() == m_home + FileDialogState || it.key() == m_home + QStringLiteral("/.config"))
            continue;
        if (!m_before.contains(it.key()))
            found << QStringLiteral("created ") + it.key();
        else if (m_before.value(it.key()) != it.value() && it.value() != QLatin1String("folder"))
            found << QStringLiteral("changed ") + it.key();
    }
    for (auto it = m_before.cbegin(); it != m_before.cend(); ++it) {
        if (!after.contains(it.key()))
            found << QStringLiteral("removed ") + it.key();
    }
    return found;
}
