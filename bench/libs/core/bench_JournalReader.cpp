// Times the reader of a working folder's journal (WorkingJournal::read) on journals no task
// writes, as the start's taking back and the telling after the window read them, each row in a
// process of its own (BenchRows.h), its size a count of lines:
//   ./bench/bench_core_JournalReader [part of a row's name]
// The working folder keeps 10 files of the user's ("<n>.kept/f<n>.txt", n 1 to 10); its journal
// holds, after its header:
// - reservations of as many distinct names for one kept file there ("reserve 1.kept/f1.txt
//   n<i>.txt"), the last one's empty file left in the folder, as a kill after its making
//   leaves it;
// - publications whose number and source are not there (no "<n>.kept", no "<m>.part"), then
//   "settled 0";
// - the same publications, then a stranded record's copy and "settled 1";
// - the same publications, then "settled 0", one more publication and a settled line that it
//   cannot fill ("settled <count>").
// "told": the folder waits (its journal names another machine) and its kept files are told of;
// "taken back": its task is gone, and the clearing takes it back. Each row says what became of
// the kept files: told, or back at their names with the folder's other files. One more row reads
// a journal of its header alone to which publications and "settled 0" are appended between the
// reader's two reads.

#include "BenchRows.h"

#include <core/engine/AbandonedFolders_p.h>
#include <core/engine/WorkingJournal_p.h>

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace BenchRows;

namespace {

constexpr int kKeptFiles = 10;

enum class Lines { Reservations, Settled, SettledAfterACopy, SettledBeforeAnUnfilledLine };

// Writes the journal's lines after its header to file, count of the kind (and the line that
// settles them), a MiB at a time, so that the process's peak is the reader's.
bool writeJournalLines(QFile &file, Lines kind, qint64 count)
{
    const QByteArray digest = QCryptographicHash::hash("the task's", QCryptographicHash::Sha1).toHex();
    const auto publication = [&digest](qint64 i) {
        return "publish " + QByteArray::number(i + kKeptFiles) + ' ' + QByteArray::number(i + 1000000000) + ".part 1 12 "
               + digest + " g" + QByteArray::number(i) + ".txt\n";
    };
    QByteArray lines;
    for (qint64 i = 1; i <= count; ++i) {
        lines += kind == Lines::Reservations ? "reserve 1.kept/f1.txt n" + QByteArray::number(i) + ".txt\n" : publication(i);
        if (i == count && kind == Lines::Settled)
            lines += "settled 0\n";
        else if (i == count && kind == Lines::SettledAfterACopy)
            lines += publication(count) + "settled 1\n";
        else if (i == count && kind == Lines::SettledBeforeAnUnfilledLine)
            lines += "settled 0\n" + publication(count + 1) + "settled " + QByteArray::number(count) + '\n';
        if (lines.size() >= MiB || i == count) {
            if (file.write(lines) != lines.size())
                return false;
            lines.clear();
        }
    }
    return true;
}

// Leaves in dir the working folder with its kept files and its journal; where told, two days
// old and its journal another machine's, written just now, so that it waits a day. Its path,
// empty where it could not be made.
QByteArray leaveWorkingFolder(const QString &dir, Lines kind, qint64 count, bool told)
{
    const QByteArray working = QFile::encodeName(dir + QStringLiteral("/.kovwork-0000abcd"));
    if (::mkdir(working.constData(), 0700) != 0)
        return QByteArray();
    const timespec old{::time(nullptr) - 2 * 24 * 3600, 0};
    const timespec times[2] = {old, old};
    for (int n = 1; n <= kKeptFiles; ++n) {
        const QByteArray kept = working + '/' + QByteArray::number(n) + ".kept";
        QFile file(QFile::decodeName(kept + "/f" + QByteArray::number(n) + ".txt"));
        if (::mkdir(kept.constData(), 0700) != 0 || !file.open(QIODevice::WriteOnly) || file.write("the user's\r\n") != 12)
            return QByteArray();
        file.close();
        if (told && (::utimensat(AT_FDCWD, QFile::encodeName(file.fileName()).constData(), times, 0) != 0
                     || ::utimensat(AT_FDCWD, kept.constData(), times, 0) != 0))
            return QByteArray();
    }
    if (kind == Lines::Reservations) {
        QFile reserved(dir + QStringLiteral("/n%1.txt").arg(count));
        if (!reserved.open(QIODevice::WriteOnly))
            return QByteArray();
    }
    // Where not told, a task of this machine whose process has ended: this process's parent
    // started at another time.
    const WorkingJournal::Owner self = WorkingJournal::Owner::self();
    const QByteArray header = told ? QByteArray("kovwork-journal 2 another-machine another-boot 1 1\n")
                                   : "kovwork-journal 2 " + self.machine.toPercentEncoding() + ' '
                                         + self.boot.toPercentEncoding() + ' ' + QByteArray::number(::getppid()) + " 1\n";
    QFile journal(QFile::decodeName(working + "/journal"));
    if (!journal.open(QIODevice::WriteOnly) || journal.write(header) != header.size()
        || !writeJournalLines(journal, kind, count) || !journal.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return QByteArray();
    journal.close();
    if (told && ::utimensat(AT_FDCWD, working.constData(), times, 0) != 0)
        return QByteArray();
    return working;
}

// How many of the kept files hold the user's content at their names in dir, and what else the
// folder holds.
QString keptFilesBack(const QString &dir)
{
    int back = 0;
    QStringList others;
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile file(QDir(dir).filePath(name));
        if (name.startsWith(QLatin1Char('f')) && file.open(QIODevice::ReadOnly) && file.readAll() == "the user's\r\n")
            ++back;
        else
            others << name;
    }
    return QStringLiteral("%1 of %2 kept files back at their names, beside: %3")
        .arg(back)
        .arg(kKeptFiles)
        .arg(others.isEmpty() ? QStringLiteral("nothing") : others.join(QStringLiteral(", ")));
}

Row journalRow(const QString &name, Lines kind, bool told)
{
    return {name + (told ? QStringLiteral(", told") : QStringLiteral(", taken back")),
            {1000000, 250000},
            [kind, told](qint64 count) {
                QTemporaryDir dir;
                const QByteArray working = dir.isValid() ? leaveWorkingFolder(dir.path(), kind, count, told) : QByteArray();
                if (working.isEmpty())
                    std::exit(1);
                const qint64 bytes = QFileInfo(QFile::decodeName(working + "/journal")).size();
                PublicationFolders::Recovery recovery;
                const qint64 ms = timeReader([&] {
                    if (told)
                        AbandonedFolders::tell({dir.path(), working, 24 * 3600 * 1000, true}, recovery);
                    else
                        AbandonedFolders::clear(dir.path(), recovery);
                });
                int there = 0;
                for (int n = 1; n <= kKeptFiles; ++n)
                    there += QFile::exists(QFile::decodeName(working) + QStringLiteral("/%1.kept/f%1.txt").arg(n));
                const QString what = told ? QStringLiteral("%1 kept files told, %2 there").arg(recovery.lying.size()).arg(there)
                                          : keptFilesBack(dir.path());
                return Outcome{bytes, ms, what};
            }};
}

// The journal holds its header alone as the read begins; the lines of the kind are appended at
// the first ask of its second read (a journal of one chunk is asked of twice in the first), as a
// task that writes its journal meanwhile appends them. The time holds their writing.
Row appendedRow(const QString &name, Lines kind)
{
    return {name, {1000000, 250000}, [kind](qint64 count) {
                QTemporaryDir dir;
                const QByteArray working = dir.isValid() ? leaveWorkingFolder(dir.path(), kind, 0, false) : QByteArray();
                WorkingJournal journal;
                if (working.isEmpty() || !journal.open(working))
                    std::exit(1);
                QFile file(QFile::decodeName(working + "/journal"));
                int asks = 0;
                WorkingJournal::Contents contents;
                const qint64 ms = timeReader([&] {
                    journal.read(contents, [&] {
                        if (++asks == 3
                            && (!file.open(QIODevice::Append) || !writeJournalLines(file, kind, count) || !file.flush()))
                            std::exit(1);
                        return false;
                    });
                });
                file.close();
                return Outcome{file.size(), ms, QStringLiteral("%1 records stand, %2 kept files settled")
                                                    .arg(contents.standing.size())
                                                    .arg(contents.settledKept.size())};
            }};
}

QVector<Row> rows()
{
    QVector<Row> rows;
    for (const bool told : {true, false}) {
        rows << journalRow(QStringLiteral("reservations of distinct names for one kept file"), Lines::Reservations, told)
             << journalRow(QStringLiteral("publications not there, then settled 0"), Lines::Settled, told);
    }
    rows << journalRow(QStringLiteral("publications not there, then a copy and settled 1"), Lines::SettledAfterACopy, false);
    for (const bool told : {true, false})
        rows << journalRow(QStringLiteral("publications not there, then settled 0 and a settled line no publication fills"),
                           Lines::SettledBeforeAnUnfilledLine, told);
    rows << appendedRow(QStringLiteral("publications not there and settled 0, appended between the two reads"), Lines::Settled);
    return rows;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return BenchRows::run(rows());
}
