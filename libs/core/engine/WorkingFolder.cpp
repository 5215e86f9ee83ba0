#include "WorkingFolder_p.h"

#include "AbandonedFolders_p.h"
#include "Restorer_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Record = WorkingJournal::Record;
using Returned = PublicationFolders::Returned;
using Steps = WorkingSteps;

const QString kPrefix = QStringLiteral(".kovwork-");
// Random names tried before the folder counts as one in which nothing can be made.
constexpr int kNameTries = 16;

} // namespace

void WorkingFolder::setNameCalls(const NameCalls &calls)
{
    Steps::setCalls(calls);
}

WorkingFolder::WorkingFolder(const QString &folder)
    : m_folder(folder)
    , m_prefix(Steps::folderPrefix(folder))
{
    const QStringList cleared = AbandonedFolders::clear(folder, m_recovery);
    if (!cleared.isEmpty())
        PublicationFolders::remove(cleared);
    const QDir dir(folder);
    for (int i = 0; i < kNameTries; ++i) {
        const QString name = kPrefix
            + QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, QLatin1Char('0'));
        const QString path = dir.filePath(name);
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return;
        }
        m_path = path;
        // A file system without locks keeps others' AbandonedFolders::clear() from locking it too.
        m_lock = Steps::lockFolder(path);
        // The journal tells from the start whose folder it is; where it cannot be made now, the
        // first record tries again.
        m_begun = m_journal.begin(QFile::encodeName(path));
        return;
    }
}

WorkingFolder::~WorkingFolder()
{
    if (!m_path.isEmpty() && endJournal())
        removeWorkingFolder();
    if (m_lock >= 0)
        ::close(m_lock);
}

bool WorkingFolder::settle()
{
    if (m_path.isEmpty())
        return true;
    if (!endJournal()) {
        undo();
        return false;
    }
    removeWorkingFolder();
    return true;
}

bool WorkingFolder::endJournal()
{
    if (!m_noted)
        return true;
    // Once the names they took are on the disk, the records settle, and only then do the kept
    // files go, so that a kill from here on takes none of the publications back.
    Steps::syncFolder(m_prefix);
    const QByteArray working = QFile::encodeName(m_path);
    Steps::syncFolder(working);
    QByteArray lines;
    for (const Record &stranded : m_stranded)
        lines += WorkingJournal::publishLine(stranded) + WorkingJournal::doneLine(stranded);
    if (record(lines + WorkingJournal::settledLine(m_stranded.size())))
        return true;
    // Without room for that line (a full disk), a journal that goes stands no more either; but
    // the records of kept files that could go nowhere must stand.
    if (!m_stranded.empty())
        return false;
    m_journal.close();
    return Steps::removeJournal(working);
}

void WorkingFolder::removeWorkingFolder()
{
    const QByteArray working = QFile::encodeName(m_path);
    QSet<QByteArray> drop;
    for (const Record &published : m_published)
        drop.insert(Steps::keptOf(published));
    Steps::removeWorkingFiles(working, drop, m_stranded);
    if (m_stranded.empty()) {
        m_journal.close();
        ::unlink((working + '/' + Steps::journalName()).constData());
        if (::rmdir(working.constData()) == 0 && m_noted)
            PublicationFolders::remove({m_path});
    }
    // The task has ended: nothing more is published.
    m_path.clear();
    m_published.clear();
}

QString WorkingFolder::newFile()
{
    return newName(QLatin1String(".part"));
}

QString WorkingFolder::newName(const QLatin1String &ending)
{
    if (m_path.isEmpty())
        return QString();
    return m_path + QLatin1Char('/') + QString::number(++m_files) + ending;
}

bool WorkingFolder::inFolder(const QString &finalPath) const
{
    return QDir::cleanPath(QFileInfo(finalPath).path())
           == QDir::cleanPath(m_folder.isEmpty() ? QStringLiteral(".") : m_folder);
}

bool WorkingFolder::describe(const QString &from, const QString &finalPath, const QByteArray &digest, Record &record)
{
    const QByteArray source = QFile::encodeName(from);
    if (m_path.isEmpty() || !inFolder(finalPath) || QFileInfo(from).path() != m_path
        || !(digest.isEmpty() ? FileIdentity::read(source, record.file) : FileIdentity::read(source, digest, record.file)))
        return false;
    record.kind = Record::Publish;
    record.number = ++m_files;
    record.source = Steps::fileNameOf(source);
    record.name = Steps::fileNameOf(QFile::encodeName(finalPath));
    return true;
}

bool WorkingFolder::note(const QByteArray &lines, bool awaited)
{
    if (m_path.isEmpty() || (!m_begun && !(m_begun = m_journal.begin(QFile::encodeName(m_path)))))
        return false;
    if (!m_noted) {
        // The client's next start takes the folder back when no task in it does.
        PublicationFolders::add(m_path);
        m_noted = true;
    }
    return awaited ? m_journal.append(lines) : m_journal.appendUnawaited(lines);
}

bool WorkingFolder::record(const QByteArray &lines)
{
    return note(lines, true) && onDisk();
}

bool WorkingFolder::onDisk()
{
    if (!m_journal.sync())
        return false;
    // The journal's name, and the working folder's, last before the first step.
    if (!m_named) {
        Steps::syncFolder(QFile::encodeName(m_path));
        Steps::syncFolder(m_prefix);
        m_named = true;
    }
    return true;
}

void WorkingFolder::done(Record &publication)
{
    publication.file.changed = FileIdentity::changedAt(m_prefix + publication.name);
    // Without it, a recovery tells the file by its digest.
    if (publication.file.changed != 0)
        note(WorkingJournal::doneLine(publication), false);
}

bool WorkingFolder::takeAnnounced(const QString &from, const QString &finalPath, Record &publication)
{
    const auto announced = m_announced.find(from);
    if (announced == m_announced.end() || m_prefix + announced->second.name != QFile::encodeName(finalPath)
        || !inFolder(finalPath))
        return false;
    publication = announced->second;
    m_announced.erase(announced);
    return true;
}

bool WorkingFolder::announce(const QString &from, const QString &finalPath, const QByteArray &digest)
{
    Record publication;
    if (!describe(from, finalPath, digest, publication) || !note(WorkingJournal::publishLine(publication), true))
        return false;
    m_announced[from] = publication;
    return true;
}

bool WorkingFolder::publish(const QString &from, const QString &finalPath, const QByteArray &digest)
{
    Record publication;
    if (takeAnnounced(from, finalPath, publication)) {
        if (!onDisk())
            return false;
    } else if (!describe(from, finalPath, digest, publication) || !record(WorkingJournal::publishLine(publication))) {
        return false;
    }
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = m_prefix + publication.name;
    struct stat before;
    if (::lstat(target.constData(), &before) != 0) {
        if (errno != ENOENT || Steps::plainRename(source.constData(), target.constData()) != 0)
            return false;
        done(publication);
        m_published.push_back(publication);
        return true;
    }
    // A folder, a link or anything else of that name is not a file to replace.
    if (!S_ISREG(before.st_mode))
        return false;
    const QByteArray keptFolder = QFile::encodeName(m_path) + '/' + Steps::keptFolderOf(publication);
    const QByteArray kept = keptFolder + '/' + publication.name;
    if (::mkdir(keptFolder.constData(), 0700) != 0)
        return false;
    if (Steps::hardLink(target.constData(), kept.constData()) == 0) {
        // One step: the final name holds either the file before or the whole new one.
        if (Steps::plainRename(source.constData(), target.constData()) != 0) {
            ::unlink(kept.constData());
            ::rmdir(keptFolder.constData());
            return false;
        }
    } else {
        if (Steps::plainRename(target.constData(), kept.constData()) != 0) {
            ::rmdir(keptFolder.constData());
            return false;
        }
        if (Steps::plainRename(source.constData(), target.constData()) != 0) {
            Restorer restorer(m_prefix, QFile::encodeName(m_path), &m_journal, m_recovery);
            if (!restorer.takeBack(publication))
                m_stranded.push_back(publication);
            return false;
        }
    }
    done(publication);
    m_published.push_back(publication);
    return true;
}

QString WorkingFolder::publishFree(const QString &from, const QString &finalPath)
{
    Record publication;
    // An announced record is that of the first name tried.
    const bool announced = takeAnnounced(from, finalPath, publication);
    if (!announced && !describe(from, finalPath, QByteArray(), publication))
        return QString();
    bool first = true;
    const QByteArray source = QFile::encodeName(from);
    const QString path = Steps::moveToFreeName(
        source, finalPath, 1,
        [&](const QByteArray &name) {
            if (first && announced) {
                first = false;
                return onDisk();
            }
            // The name tried before was taken: its record stands no more.
            const QByteArray taken = first ? QByteArray() : WorkingJournal::takenLine(publication);
            first = false;
            publication.number = ++m_files;
            publication.name = Steps::fileNameOf(name);
            return record(taken + WorkingJournal::publishLine(publication));
        },
        [&](const QByteArray &name) {
            return record(WorkingJournal::reserveLine(publication.source, Steps::fileNameOf(name)));
        });
    if (!path.isEmpty()) {
        done(publication);
        m_published.push_back(publication);
    }
    return path;
}

void WorkingFolder::undo()
{
    Restorer restorer(m_prefix, QFile::encodeName(m_path), &m_journal, m_recovery);
    std::vector<Record> stranded;
    for (auto published = m_published.crbegin(); published != m_published.crend(); ++published) {
        if (!restorer.takeBack(*published))
            stranded.push_back(*published);
    }
    m_stranded.insert(m_stranded.end(), stranded.crbegin(), stranded.crend());
    m_published.clear();
}

QStringList WorkingFolder::movedAside() const
{
    QStringList lines;
    for (const Returned &file : m_recovery.returned) {
        if (file.first.isEmpty())
            lines.append(QStringLiteral("“%1”已恢复。").arg(QFileInfo(file.second).fileName()));
        else if (file.first != file.second)
            lines.append(QStringLiteral("已有文件“%1”，原来的文件已另存为“%2”。")
                             .arg(QFileInfo(file.first).fileName(), QFileInfo(file.second).fileName()));
    }
    for (const PublicationFolders::Lying &file : m_recovery.lying)
        lines.append(PublicationFolders::lyingLine(file, [](const QString &text) { return text; }));
    return lines;
}
