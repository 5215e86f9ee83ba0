#include "KOVDataBase.h"

#include "CsvColumnReader_p.h"
#include "DbOperation_p.h"
#include "SegmentTotals_p.h"
#include "TableReplacement_p.h"

#include <base/DatabaseSideFiles.h>

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>

namespace {

// Each phase of the installation logs its name and the whole milliseconds it took.
void logPhase(const char *phase, QElapsedTimer &timer)
{
    qDebug().noquote() << QLatin1String(phase) << timer.restart();
}

// Copies "mseg.db" to "mseg2.db" once: an existing copy is kept, and merged into again, with
// its own journal, which SQLite rolls back as it attaches it. Inside an operation no write of
// this process is half on disk, and SQLite's shared lock on "mseg.db", held while the file is
// read, keeps another program's out; QFile::copy gives the name only to a whole copy.
void copySegmentsOnce(DbOperation &op)
{
    const QString copy = QStringLiteral("mseg2.db");
    // A journal left by a copy removed since would be rolled back into the new one.
    if (QFileInfo::exists(copy) || !DatabaseSideFiles::remove(copy))
        return;
    if (!op.exec(QStringLiteral("BEGIN")))
        return;
    if (op.hasRow(QStringLiteral("select name from num.sqlite_master")))
        QFile::copy(QStringLiteral("mseg.db"), copy);
    op.query().finish();
    op.exec(QStringLiteral("COMMIT"));
}

// What the installation reads of the installed set: its version, the count stored with it as
// "<count>,<version>" ("seg_count" of num.config) and the sum of its per-city totals. Every build
// replaces the totals in the transaction that replaces the segments, the builds before this one
// too; the stored count is this build's alone, and an earlier build installing a set leaves it
// as it was. Cheap: the totals are a row a city.
struct InstalledSet
{
    QString version;
    QString stored;
    qlonglong totals = 0;

    static InstalledSet read(DbOperation &op)
    {
        InstalledSet set;
        op.exec(QStringLiteral("select (select value from num.config where name='seg_version'), "
                               "(select value from num.config where name='seg_count'), "
                               "(select coalesce(sum(total), 0) from num.city)"));
        if (op.query().next()) {
            set.version = op.query().value(0).toString();
            set.stored = op.query().value(1).toString();
            set.totals = op.query().value(2).toLongLong();
        }
        op.query().finish();
        return set;
    }

    // The stored count, when it names the version installed and agrees with the set's totals;
    // -1 otherwise: none stored, one left by a set an earlier build replaced since, or one
    // changed by hand.
    qlonglong trustedCount() const
    {
        const int comma = stored.indexOf(QLatin1Char(','));
        bool number = false;
        const qlonglong count = stored.left(comma).toLongLong(&number);
        return comma > 0 && number && count == totals && stored.mid(comma + 1) == version ? count : -1;
    }

    bool operator==(const InstalledSet &other) const
    {
        return version == other.version && stored == other.stored && totals == other.totals;
    }
};

} // namespace

bool KOVDataBase::updateBaseSegInfo(const QString &version, const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    // A stop (SegmentUpdate::abort()) is looked at in every step: the read of the file and the
    // count of its totals, a block at a time, then each part of the writes.
    const auto stopped = [] { return QThread::currentThread()->isInterruptionRequested(); };
    // Read before locking, so other threads keep using the database meanwhile.
    CsvColumnReader file(4, CsvColumnReader::LastLineWins, CsvColumnReader::SegmentKey);
    const bool opened = file.read(path, stopped);
    logPhase("start1 read", timer);
    // Never replace the installed segments with nothing, nor with a file that is mostly
    // something else (an error page, other line ends): more skipped lines than segment lines
    // and the file is not taken. A few stray lines in a real file cost only those lines.
    if (!opened || file.rowCount() == 0 || file.skippedLineCount() > file.acceptedLineCount())
        return false;

    // One installation at a time: they share the tables' copies.
    static QMutex installing;
    const QMutexLocker installation(&installing);
    // Segments are allotted, rarely withdrawn: a new version lists about as many as the one it
    // replaces. A file of fewer than half the installed segments is a cut download or an
    // answer that only looks like a segment file (one segment-shaped line), not an update.
    // An empty table takes any file that passed the checks above. A set whose stored count is
    // not to be trusted is counted here, once, before the final transaction.
    InstalledSet before;
    qlonglong counted = 0;
    {
        DbOperation op;
        before = InstalledSet::read(op);
        counted = before.trustedCount();
        if (counted < 0)
            counted = op.number(QStringLiteral("select count(*) from num.mseg"));
    }
    const auto fewerThanHalf = [&](qlonglong installed) { return qlonglong(file.rowCount()) * 2 < installed; };
    if (fewerThanHalf(counted))
        return false;
    // The segments and their totals are filled in beside the installed ones, so that the
    // window's reads of them go on meanwhile.
    TableReplacement segments(QStringLiteral("num"), QStringLiteral("mseg"));
    TableReplacement cities(QStringLiteral("num"), QStringLiteral("city"));
    bool totalsStopped = false;
    const QList<QVariantList> totals = SegmentTotals::of(file, stopped, &totalsStopped);
    if (totalsStopped)
        return false;
    bool ok = segments.begin() && cities.begin()
              && segments.append({QStringLiteral("seg"), QStringLiteral("province"), QStringLiteral("city"),
                                  QStringLiteral("areacode")},
                                 file.rowCount(), [&](int first, int count) { return file.columns(first, count); })
              && cities.append({QStringLiteral("province"), QStringLiteral("city"), QStringLiteral("areacode"),
                                QStringLiteral("total")},
                               totals.at(0).size(), [&](int first, int count) {
                     QList<QVariantList> part;
                     for (const QVariantList &column : totals)
                         part.append(column.mid(first, count));
                     return part;
                 });
    logPhase("start2 read", timer);
    if (ok) {
        // The segments, their totals, the version and its count change together or not at all,
        // in a transaction that only renames: the installed tables aside, the new ones into
        // their places. Another program may have installed meanwhile: its set, whose totals
        // every build writes with it, is the one to compare with.
        ok = DbOperation::writeWhole(QStringLiteral("num.config"), [&](DbOperation &op) {
            const InstalledSet now = InstalledSet::read(op);
            return !fewerThanHalf(now == before ? counted : now.totals) && segments.putInPlace(op)
                   && cities.putInPlace(op)
                   && op.exec(QStringLiteral("delete from num.config where name in ('seg_version','seg_count')"))
                   && op.exec(QStringLiteral("insert into num.config(name,value) values('seg_version',?)"), {version})
                   && op.exec(QStringLiteral("insert into num.config(name,value) values('seg_count',?)"),
                              {QStringLiteral("%1,%2").arg(file.rowCount()).arg(version)});
        });
    }
    logPhase("start3 read", timer);
    // The rows replaced, or the copies of a failed installation, go a stretch at a time.
    if (ok) {
        segments.clearAside();
        cities.clearAside();
    } else {
        segments.drop();
        cities.drop();
    }
    return ok;
}

QString KOVDataBase::getSegVersion()
{
    DbOperation op;
    return op.text(QStringLiteral("select value  from num.config where name='seg_version' "));
}

bool KOVDataBase::updateSegInfo(const QString &version, const QString &basePath,
                                const QString &dynamicPath)
{
    CsvColumnReader base(3, CsvColumnReader::LastLineWins);
    base.read(basePath);
    CsvColumnReader dynamic(6, CsvColumnReader::LastLineWins);
    dynamic.read(dynamicPath);

    {
        DbOperation attach;
        copySegmentsOnce(attach);
        // SQLite refuses ATTACH inside a transaction. Fails harmlessly when still attached.
        attach.exec(QStringLiteral("ATTACH DATABASE 'mseg2.db' AS num2"));
    }

    // Both files go into the copy, or neither.
    return DbOperation::writeWhole(QStringLiteral("num2.mseg"), [&](DbOperation &op) {
        return op.exec(QStringLiteral("drop table if exists main.MSEG_tmp"))
               && op.exec(QStringLiteral("CREATE TABLE main.MSEG_tmp (seg char(7),province varchar(20),city varchar(50))"))
               && (base.rowCount() == 0
                   || op.execBatch(QStringLiteral("INSERT INTO MSEG_tmp values(?,?,?)"), base.rowCount(),
                                   [&](int first, int count) { return base.columns(first, count); }))
               && op.exec(QStringLiteral("delete from num2.mseg where seg in (select seg from MSEG_tmp )"))
               // The three-field file carries no area code: a replaced segment takes its city's.
               && op.exec(QStringLiteral("insert into num2.mseg(seg,province,city,areacode) select t.seg,t.province,t.city,"
                                         "(select c.areacode from num2.CITY c where c.province=t.province and c.city=t.city) "
                                         "from MSEG_tmp t"))
               && op.exec(QStringLiteral("delete from num2.city"))
               && op.exec(QStringLiteral("insert into num2.CITY  select province,city,areacode,"
                                         "count(*) as total from num2.mseg group by province,city,areacode"))
               && op.exec(QStringLiteral("drop table if exists main.SEG_DYNAMIC_tmp"))
               && op.exec(QStringLiteral("CREATE TABLE main.SEG_DYNAMIC_tmp (seg char(7),total int,S1 numberic,"
                                         "S2 numberic,S3 numberic,S4 numberic)"))
               && (dynamic.rowCount() == 0
                   || op.execBatch(QStringLiteral("insert into SEG_DYNAMIC_tmp(seg,total,s1,s2,s3,s4) values(?,?,?,?,?,?)"),
                                   dynamic.rowCount(), [&](int first, int count) { return dynamic.columns(first, count); }))
               && op.exec(QStringLiteral("create table if not exists num2.seg_dynamic (seg char(7),total int,"
                                         "S1 numberic,S2 numberic,S3 numberic,S4 numberic)"))
               && op.exec(QStringLiteral("delete from num2.SEG_DYNAMIC where seg in (select seg from SEG_DYNAMIC_tmp )"))
               && op.exec(QStringLiteral("insert into num2.seg_dynamic(seg,total,s1,s2,s3,s4) "
                                         "select seg,total,s1,s2,s3,s4 from SEG_DYNAMIC_tmp"))
               && op.exec(QStringLiteral("delete from num2.config where name='seg_version'"))
               && op.exec(QStringLiteral("insert into num2.config(name,value) values('seg_version',?)"), {version});
    });
}
