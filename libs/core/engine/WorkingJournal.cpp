#include "WorkingJournal_p.h"

#include <QHash>
#include <QList>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <list>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kName = QByteArrayLiteral("/journal");
const QByteArray kHeader = QByteArrayLiteral("kovwork-journal 2");
const QByteArray kPublish = QByteArrayLiteral("publish");
const QByteArray kDone = QByteArrayLiteral("done");
const QByteArray kTaken = QByteArrayLiteral("taken");
const QByteArray kReserve = QByteArrayLiteral("reserve");
const QByteArray kSettled = QByteArrayLiteral("settled");
const QByteArray kPublishLine = QByteArrayLiteral("publish ");
const QByteArray kSettledLine = QByteArrayLiteral("settled ");
const QByteArray kEarlierHeader = QByteArrayLiteral("kovwork-journal 1");
const QByteArray kEarlierLocked = QByteArrayLiteral("kovwork-journal 1 locked");
const QByteArray kCutLineEnd = QByteArrayLiteral("/\n");
// Longer than any line: a few numbers, a digest and two names of at most 255 bytes,
// percent-encoded. A longer one is passed over.
constexpr int kMaxLine = 4096;
constexpr size_t kChunk = 1 << 16;

int (*syncCall)(int fd) = nullptr;

// One entry of a folder.
bool isPlainName(const QByteArray &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

// An entry of a working folder that may take a final name: a task's file "<m>.part" or a kept
// file "<n>.kept/<name>".
bool isSource(const QByteArray &source)
{
    const int slash = source.indexOf('/');
    if (slash < 0)
        return isPlainName(source) && source.endsWith(".part");
    const QByteArray folder = source.left(slash);
    bool number = false;
    folder.left(folder.size() - 5).toUInt(&number);
    return folder.endsWith(".kept") && number && isPlainName(source.mid(slash + 1));
}

bool isDigest(const QByteArray &digest)
{
    return digest.size() == 40
           && std::all_of(digest.cbegin(), digest.cend(),
                          [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The start of process pid in clock ticks after the boot (field 22 of /proc/<pid>/stat); 0 when
// it cannot be read, -1 when there is no such process.
qint64 processStart(qint64 pid)
{
    const int fd = ::open(QByteArray("/proc/" + QByteArray::number(pid) + "/stat").constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? -1 : 0;
    QByteArray text(1024, Qt::Uninitialized);
    const ssize_t got = ::read(fd, text.data(), size_t(text.size()));
    ::close(fd);
    text.truncate(int(std::max<ssize_t>(0, got)));
    // The name in parentheses may hold blanks and parentheses itself.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 19 ? fields.at(19).toLongLong() : 0;
}

bool parseOwner(const QByteArray &line, WorkingJournal::Owner &owner)
{
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() != 6 || fields.at(0) + ' ' + fields.at(1) != kHeader)
        return false;
    bool pid = false;
    bool start = false;
    owner.machine = QByteArray::fromPercentEncoding(fields.at(2));
    owner.boot = QByteArray::fromPercentEncoding(fields.at(3));
    owner.pid = fields.at(4).toLongLong(&pid);
    owner.start = fields.at(5).toLongLong(&start);
    return pid && start && owner.pid > 0 && !owner.machine.isEmpty();
}

// A publication's line; only such lines count where the settled line to look ahead to is looked
// for (SettledLookAhead), and the reading counts them the same way.
bool isPublicationLine(const QByteArray &line)
{
    return line.startsWith(kPublishLine);
}

// A settled line and the publications it leaves standing; false when the line is none.
bool isSettledLine(const QByteArray &line, qulonglong &standing)
{
    if (!line.startsWith(kSettledLine))
        return false;
    const QByteArray count = line.mid(kSettledLine.size());
    bool valid = false;
    standing = count.toULongLong(&valid);
    return valid && !count.contains(' ');
}

// Finds the settled line of a journal that passes over the most publications: of the lines the
// publications before it can fill, the one that leaves the fewest of them standing after it, the
// last of equals. Of what comes before that line, only the last publications it leaves standing
// (the copies of stranded records, which a task writes right before it) can stand after it, so
// that a reading need hold nothing written before them. Every later settled line leaves at least
// the publications after those standing, so that what a reading holds after them stands to its
// end. In a journal tasks wrote, it is the last settled line. It reads the lines after the header,
// as RecordReading does, and counts them and the publications among them as it does.
class SettledLookAhead
{
public:
    void read(const QByteArray &line)
    {
        ++m_lines;
        qulonglong standing = 0;
        if (isPublicationLine(line)) {
            ++m_publications;
        } else if (isSettledLine(line, standing) && standing <= m_publications
                   && (m_line == 0 || m_publications - standing >= m_settling)) {
            m_line = m_lines;
            m_settling = m_publications - standing;
        }
    }

    // The settled line's place among the lines (1: the first); 0 where there is none.
    qulonglong line() const { return m_line; }
    // The publication lines before the first that can stand after it.
    qulonglong settling() const { return m_settling; }

private:
    qulonglong m_lines = 0;
    qulonglong m_publications = 0;
    qulonglong m_line = 0;
    qulonglong m_settling = 0;
};

// The records of one journal as its lines are read, of which only those that can still stand are
// kept: a record taken back or settled goes at once, and a publication whose number is written
// again gives its place to the later record (a task numbers each publication anew and writes a
// record again only as the copy of a stranded one, which stands in its place).
// A reservation stands only where its entry is there, and of an entry's only the last: each of
// the task's empty files is moved over or removed before the next reservation of its entry is
// written, and a taking back drops the reservations standing before it reserves again (a kept
// folder holds one file, so an entry is one source). One written again with the same name stands
// once, in its first place.
// What the settled line looked ahead to settles (SettledLookAhead) is never held: of a publication
// read before the copies that line leaves standing ("settling"), only the name of its kept file
// is kept, where its kept folder is there; a settled line that the records read since can fill
// settles it with them, and a record taken back or written again drops it.
// So the memory is that of the records that stand and of the folder's entries, whatever the
// journal's length, and each line costs the same however many came before it.
class RecordReading
{
public:
    using Record = WorkingJournal::Record;

    RecordReading(WorkingJournal::Contents &contents, const QSet<QByteArray> &entries, const SettledLookAhead &ahead)
        : m_contents(contents)
        , m_entries(entries)
        , m_ahead(ahead)
        , m_settling(ahead.line() > 0)
    {
    }

    // Reads one record line; false when it is no record.
    bool read(const QByteArray &line);
    // The records that stand, in the order they were written.
    void finish();

private:
    using Standing = std::list<Record>;

    bool publish(Record record);
    bool done(int number, qint64 changed);
    bool taken(int number);
    bool reserve(Record record);
    bool settled(qulonglong standing);
    // "<n>.kept" where the folder holds it, else empty.
    QByteArray keptFolderThere(int number) const;

    WorkingJournal::Contents &m_contents;
    const QSet<QByteArray> &m_entries;
    const SettledLookAhead m_ahead;
    qulonglong m_lines = 0;
    qulonglong m_publications = 0;
    // Before the records that can stand after the settled line looked ahead to.
    bool m_settling;
    // Read while settling: the name of the latest publication of each number whose kept folder
    // is there.
    QHash<int, QByteArray> m_settlingKept;
    // The records that stand, in the order they were written.
    Standing m_standing;
    // The standing publication of each number.
    QHash<int, Standing::iterator> m_publication;
    // The standing reservation of each entry.
    QHash<QByteArray, Standing::iterator> m_reservation;
};

bool RecordReading::read(const QByteArray &line)
{
    ++m_lines;
    const bool publication = isPublicationLine(line);
    if (m_settling && (m_lines == m_ahead.line() || (publication && m_publications == m_ahead.settling())))
        m_settling = false;
    if (publication)
        ++m_publications;
    const QList<QByteArray> fields = line.split(' ');
    bool valid = false;
    if (fields.size() == 7 && fields.at(0) == kPublish) {
        Record record;
        bool inode = false;
        bool size = false;
        record.number = fields.at(1).toInt(&valid);
        record.source = QByteArray::fromPercentEncoding(fields.at(2));
        record.file.inode = fields.at(3).toULongLong(&inode);
        record.file.size = fields.at(4).toLongLong(&size);
        record.file.digest = fields.at(5);
        record.name = QByteArray::fromPercentEncoding(fields.at(6));
        if (!valid || !inode || !size || record.number <= 0 || record.file.size < 0 || !isSource(record.source)
            || record.source.contains('/') || !isDigest(record.file.digest) || !isPlainName(record.name))
            return false;
        return publish(std::move(record));
    }
    if (fields.size() == 3 && fields.at(0) == kDone) {
        const int number = fields.at(1).toInt(&valid);
        bool changed = false;
        const qint64 time = fields.at(2).toLongLong(&changed);
        return valid && changed && done(number, time);
    }
    if (fields.size() == 2 && fields.at(0) == kTaken) {
        const int number = fields.at(1).toInt(&valid);
        return valid && taken(number);
    }
    if (fields.size() == 3 && fields.at(0) == kReserve) {
        Record record;
        record.kind = Record::Reserve;
        record.source = QByteArray::fromPercentEncoding(fields.at(1));
        record.name = QByteArray::fromPercentEncoding(fields.at(2));
        if (!isSource(record.source) || !isPlainName(record.name))
            return false;
        return reserve(std::move(record));
    }
    qulonglong standing = 0;
    return isSettledLine(line, standing) && settled(standing);
}

QByteArray RecordReading::keptFolderThere(int number) const
{
    const QByteArray folder = QByteArray::number(number) + ".kept";
    return m_entries.contains(folder) ? folder : QByteArray();
}

bool RecordReading::publish(Record record)
{
    if (m_settling) {
        if (!keptFolderThere(record.number).isEmpty())
            m_settlingKept.insert(record.number, record.name);
        return true;
    }
    m_settlingKept.remove(record.number);
    const auto before = m_publication.find(record.number);
    if (before != m_publication.end())
        m_standing.erase(*before);
    const int number = record.number;
    m_publication.insert(number, m_standing.insert(m_standing.end(), std::move(record)));
    return true;
}

bool RecordReading::done(int number, qint64 changed)
{
    const auto publication = m_publication.constFind(number);
    if (publication == m_publication.cend())
        return false;
    (*publication)->file.changed = changed;
    return true;
}

bool RecordReading::taken(int number)
{
    const auto publication = m_publication.find(number);
    if (publication == m_publication.end())
        return m_settlingKept.remove(number) > 0;
    m_standing.erase(*publication);
    m_publication.erase(publication);
    return true;
}

bool RecordReading::reserve(Record record)
{
    if (m_settling)
        return true;
    const int slash = record.source.indexOf('/');
    const QByteArray entry = slash < 0 ? record.source : record.source.left(slash);
    if (!m_entries.contains(entry))
        return true;
    const auto before = m_reservation.find(entry);
    if (before != m_reservation.end()) {
        if ((*before)->source == record.source && (*before)->name == record.name)
            return true;
        m_standing.erase(*before);
    }
    m_reservation.insert(entry, m_standing.insert(m_standing.end(), std::move(record)));
    return true;
}

// The oldest publications but the last standing ones settled, with every one read while
// settling: their kept files may go, and no reservation stands any more.
bool RecordReading::settled(qulonglong standing)
{
    if (m_settling)
        return true;
    if (standing > qulonglong(m_publication.size()))
        return false;
    auto record = m_standing.begin();
    for (qulonglong settle = qulonglong(m_publication.size()) - standing; settle > 0; --settle) {
        while (record->kind != Record::Publish)
            ++record;
        const QByteArray folder = keptFolderThere(record->number);
        if (!folder.isEmpty())
            m_contents.settledKept.insert(folder + '/' + record->name);
        m_publication.remove(record->number);
        record = m_standing.erase(record);
    }
    for (auto kept = m_settlingKept.cbegin(); kept != m_settlingKept.cend(); ++kept)
        m_contents.settledKept.insert(QByteArray::number(kept.key()) + ".kept/" + kept.value());
    m_settlingKept.clear();
    for (const Standing::iterator &reservation : qAsConst(m_reservation))
        m_standing.erase(reservation);
    m_reservation.clear();
    return true;
}

void RecordReading::finish()
{
    m_contents.standing.assign(std::make_move_iterator(m_standing.begin()), std::make_move_iterator(m_standing.end()));
}

// The records of a journal of the earlier layout as its lines are read, of which only those that
// name a kept file there and can still stand are kept: a later record of the same kept file
// stands in the place of one before, and any other record is only counted. Each line
// costs the same however many came before it.
class EarlierReading
{
public:
    EarlierReading(WorkingJournal::Contents &contents, const QSet<QByteArray> &entries)
        : m_contents(contents)
        , m_entries(entries)
    {
    }

    void read(const QByteArray &line);
    void finish();

private:
    // A record and its place among all of the journal's.
    struct Placed
    {
        qulonglong place;
        WorkingJournal::EarlierRecord record;
    };
    using Standing = std::list<Placed>;

    WorkingJournal::Contents &m_contents;
    const QSet<QByteArray> &m_entries;
    Standing m_standing;
    // The standing record of each kept file.
    QHash<QByteArray, Standing::iterator> m_record;
    qulonglong m_records = 0;
    // Every record before it is settled.
    qulonglong m_first = 0;
};

void EarlierReading::read(const QByteArray &line)
{
    const QList<QByteArray> fields = line.split(' ');
    bool valid = false;
    if (fields.size() == 2 && fields.at(0) == kSettled) {
        const qulonglong standing = fields.at(1).toULongLong(&valid);
        if (!valid || standing > m_records - m_first)
            return;
        m_first = m_records - standing;
        while (!m_standing.empty() && m_standing.front().place < m_first) {
            const QByteArray &kept = m_standing.front().record.kept;
            if (m_entries.contains(kept))
                m_contents.settledKept.insert(kept);
            m_record.remove(kept);
            m_standing.pop_front();
        }
        return;
    }
    if (fields.size() != 5)
        return;
    bool inode = false;
    bool modified = false;
    fields.at(0).toULongLong(&valid);
    fields.at(1).toULongLong(&inode);
    fields.at(2).toLongLong(&modified);
    WorkingJournal::EarlierRecord record;
    record.kept = fields.at(3) == "-" ? QByteArray() : fields.at(3);
    record.name = QByteArray::fromPercentEncoding(fields.at(4));
    bool number = record.kept.isEmpty();
    if (!number && record.kept.endsWith(".kept"))
        record.kept.left(record.kept.size() - 5).toUInt(&number);
    if (!valid || !inode || !modified || !number || !isPlainName(record.name))
        return;
    const qulonglong place = m_records++;
    // Only the name of a kept file there is read from it.
    if (record.kept.isEmpty() || !m_entries.contains(record.kept))
        return;
    const auto before = m_record.find(record.kept);
    if (before != m_record.end())
        m_standing.erase(*before);
    const QByteArray kept = record.kept;
    m_record.insert(kept, m_standing.insert(m_standing.end(), {place, std::move(record)}));
}

void EarlierReading::finish()
{
    // A stranded record was written again before "settled": its first copy counts as settled,
    // but the kept file is the standing one's.
    for (Placed &placed : m_standing) {
        m_contents.settledKept.remove(placed.record.kept);
        m_contents.earlierStanding.push_back(std::move(placed.record));
    }
}

// The entries of the working folder that may take a name: the task's files ("<m>.part") and the
// kept entries ("<n>.kept": a folder, or a file of the build before); false when the folder
// cannot be read.
bool takingEntriesOf(const QByteArray &working, QSet<QByteArray> &entries)
{
    const int fd = ::open(working.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR *const dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.endsWith(".kept") || name.endsWith(".part"))
            entries.insert(name);
    }
    ::closedir(dir);
    return true;
}

} // namespace

WorkingJournal::Owner WorkingJournal::Owner::self()
{
    Owner owner;
    owner.machine = QSysInfo::machineUniqueId();
    if (owner.machine.isEmpty())
        owner.machine = "host:" + QSysInfo::machineHostName().toUtf8();
    owner.boot = QSysInfo::bootUniqueId();
    owner.pid = ::getpid();
    owner.start = std::max<qint64>(0, processStart(owner.pid));
    return owner;
}

bool WorkingJournal::Owner::onThisMachine() const
{
    return machine == self().machine;
}

bool WorkingJournal::Owner::running() const
{
    const QByteArray thisBoot = QSysInfo::bootUniqueId();
    if (!boot.isEmpty() && !thisBoot.isEmpty() && boot != thisBoot)
        return false;
    const qint64 now = processStart(pid);
    if (now < 0)
        return false;
    if (now > 0 && start > 0)
        return now == start;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

WorkingJournal::~WorkingJournal()
{
    close();
}

void WorkingJournal::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool WorkingJournal::begin(const QByteArray &working)
{
    const Owner owner = Owner::self();
    const QByteArray header = kHeader + ' ' + owner.machine.toPercentEncoding() + ' '
                              + owner.boot.toPercentEncoding() + ' ' + QByteArray::number(owner.pid) + ' '
                              + QByteArray::number(owner.start) + '\n';
    const QByteArray path = working + kName;
    const QByteArray made = path + ".new";
    const int fd = ::open(made.constData(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    m_fd = fd;
    m_working = working;
    m_torn = false;
    const bool begun = append(header) && ::rename(made.constData(), path.constData()) == 0;
    if (!begun) {
        close();
        ::unlink(made.constData());
        ::unlink(path.constData());
    }
    return begun;
}

bool WorkingJournal::keepsModes(const QByteArray &working)
{
    struct stat status;
    return ::lstat(working.constData(), &status) != 0 || (status.st_mode & 07777) == 0700;
}

int WorkingJournal::openJournal(const QByteArray &working, int flags)
{
    const QByteArray path = working + kName;
    // A FIFO would block the open, a device would answer it: neither is opened.
    struct stat entry;
    if (::lstat(path.constData(), &entry) != 0 || !S_ISREG(entry.st_mode))
        return -1;
    const int fd = ::open(path.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()
        || ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && keepsModes(working))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool WorkingJournal::open(const QByteArray &working)
{
    m_fd = openJournal(working, O_RDWR | O_APPEND);
    m_working = working;
    return m_fd >= 0;
}

WorkingJournal::Header WorkingJournal::readOwner(const QByteArray &working, Owner &owner)
{
    const QByteArray path = working + kName;
    struct stat entry;
    if (::lstat(path.constData(), &entry) != 0)
        return errno == ENOENT ? Header::None : Header::Unusable;
    const int fd = openJournal(working, O_RDONLY);
    if (fd < 0)
        return Header::Unusable;
    QByteArray line(kMaxLine, Qt::Uninitialized);
    const ssize_t got = ::pread(fd, line.data(), size_t(line.size()), 0);
    ::close(fd);
    line.truncate(int(std::max<ssize_t>(0, got)));
    const int end = line.indexOf('\n');
    if (end < 0)
        return Header::Unreadable;
    line.truncate(end);
    if (line == kEarlierLocked)
        return Header::EarlierLocked;
    if (line == kEarlierHeader)
        return Header::Earlier;
    return parseOwner(line, owner) ? Header::Read : Header::Unreadable;
}

bool WorkingJournal::read(Contents &contents, const std::function<bool()> &stopAsked) const
{
    contents = Contents();
    // The kept files of settled records are told, and reservations and records of the build
    // before kept, only where their entries are there: a journal of any number of them costs the
    // memory of the folder's entries.
    QSet<QByteArray> entries;
    if (!takingEntriesOf(m_working, entries))
        return false;
    // The earlier layout's reader holds only records of kept files there: it needs no look ahead.
    SettledLookAhead ahead;
    // The second read stops where the first found the end: what a task appends meanwhile, which
    // the look ahead never counted, is read the next time.
    off_t length = -1;
    const bool looked = readLines(stopAsked, length, [&ahead](const QByteArray &line, bool first) {
        if (first) {
            if (line == kEarlierHeader || line == kEarlierLocked)
                return false;
            Owner owner;
            if (parseOwner(line, owner))
                return true;
        }
        ahead.read(line);
        return true;
    });
    if (!looked)
        return false;
    RecordReading records(contents, entries, ahead);
    EarlierReading earlierRecords(contents, entries);
    const bool read = readLines(stopAsked, length, [&](const QByteArray &line, bool first) {
        if (first && parseOwner(line, contents.owner))
            contents.headed = true;
        else if (first && (line == kEarlierHeader || line == kEarlierLocked))
            contents.earlier = true;
        else if (contents.earlier)
            earlierRecords.read(line);
        else
            records.read(line);
        return true;
    });
    if (!read)
        return false;
    records.finish();
    earlierRecords.finish();
    return true;
}

bool WorkingJournal::readLines(const std::function<bool()> &stopAsked, off_t &length,
                               const std::function<bool(const QByteArray &line, bool first)> &take) const
{
    std::vector<char> chunk(kChunk);
    QByteArray line;
    bool overlong = false;
    bool first = true;
    off_t offset = 0;
    for (;;) {
        if (stopAsked && stopAsked())
            return false;
        const size_t wanted = length < 0 ? chunk.size() : size_t(std::min<off_t>(off_t(chunk.size()), length - offset));
        const ssize_t got = wanted == 0 ? 0 : ::pread(m_fd, chunk.data(), wanted, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        // A last line without its end was cut short: its step never began.
        if (got == 0) {
            length = offset;
            return true;
        }
        offset += got;
        int from = 0;
        while (from < got) {
            const char *const end = std::find(chunk.data() + from, chunk.data() + got, '\n');
            const int stop = int(end - chunk.data());
            if (!overlong) {
                line.append(chunk.data() + from, stop - from);
                overlong = line.size() > kMaxLine;
                if (overlong)
                    line.clear();
            }
            from = stop + 1;
            if (stop == got)
                break;
            if (!overlong && !take(line, first))
                return true;
            first = false;
            overlong = false;
            line.clear();
        }
    }
}

bool WorkingJournal::append(const QByteArray &lines)
{
    if (!write(lines))
        return false;
    m_unsynced = true;
    return true;
}

bool WorkingJournal::appendUnawaited(const QByteArray &lines)
{
    return write(lines);
}

bool WorkingJournal::write(const QByteArray &lines)
{
    if (m_fd < 0 || m_torn)
        return false;
    const off_t before = ::lseek(m_fd, 0, SEEK_END);
    if (before < 0)
        return false;
    // A last line cut short by a kill or a power cut is ended first, so that the lines appended
    // are read on their own; with a "/", which no line holds unencoded, so that it still reads as
    // no record (cut, "settled 12" would read as "settled 1").
    QByteArray text = lines;
    if (before > 0) {
        char last = '\n';
        if (::pread(m_fd, &last, 1, before - 1) != 1)
            return false;
        if (last != '\n')
            text.prepend(kCutLineEnd);
    }
    qint64 done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(m_fd, text.constData() + done, size_t(text.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A part of a line must not run into the next one.
            m_torn = ::ftruncate(m_fd, before) != 0;
            return false;
        }
        done += written;
    }
    return true;
}

bool WorkingJournal::sync()
{
    if (m_fd < 0)
        return false;
    if (!m_unsynced)
        return true;
    if ((syncCall ? syncCall(m_fd) : ::fdatasync(m_fd)) != 0)
        return false;
    m_unsynced = false;
    return true;
}

void WorkingJournal::setSyncCall(int (*sync)(int fd))
{
    syncCall = sync;
}

QByteArray WorkingJournal::publishLine(const Record &record)
{
    return kPublish + ' ' + QByteArray::number(record.number) + ' ' + record.source.toPercentEncoding() + ' '
           + QByteArray::number(record.file.inode) + ' '
           + QByteArray::number(record.file.size) + ' ' + record.file.digest + ' ' + record.name.toPercentEncoding()
           + '\n';
}

QByteArray WorkingJournal::doneLine(const Record &record)
{
    return kDone + ' ' + QByteArray::number(record.number) + ' ' + QByteArray::number(record.file.changed) + '\n';
}

QByteArray WorkingJournal::takenLine(const Record &record)
{
    return kTaken + ' ' + QByteArray::number(record.number) + '\n';
}

QByteArray WorkingJournal::reserveLine(const QByteArray &source, const QByteArray &name)
{
    return kReserve + ' ' + source.toPercentEncoding() + ' ' + name.toPercentEncoding() + '\n';
}

QByteArray WorkingJournal::settledLine(size_t standing)
{
    return kSettled + ' ' + QByteArray::number(qulonglong(standing)) + '\n';
}
