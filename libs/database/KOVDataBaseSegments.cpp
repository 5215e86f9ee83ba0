#include "KOVDataBase.h"

#include "CsvColumnReader_p.h"
#include "DbOperation_p.h"

#include <base/DatabaseSideFiles.h>

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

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

} // namespace

bool KOVDataBase::updateBaseSegInfo(const QString &version, const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    // Read before locking, so other threads keep using the database meanwhile.
    CsvColumnReader file(4, CsvColumnReader::LastLineWins, CsvColumnReader::SegmentKey);
    const bool opened = file.read(path);
    logPhase("start1 read", timer);
    // Never replace the installed segments with nothing, nor with a file that is mostly
    // something else (an error page, other line ends): more skipped lines than segment lines
    // and the file is not taken. A few stray lines in a real file cost only those lines.
    if (!opened || file.rowCount() == 0 || file.skippedLineCount() > file.acceptedLineCount())
        return false;

    DbOperation op(DbOperation::Write);
    if (!op.began()) {
        op.rollback();
        return false;
    }
    // Segments are allotted, rarely withdrawn: a new version lists about as many as the one it
    // replaces. A file of fewer than half the installed segments is a cut download or an
    // answer that only looks like a segment file (one segment-shaped line), not an update.
    // An empty table takes any file that passed the checks above.
    const qlonglong installed = op.number(QStringLiteral("select count(*) from num.mseg"));
    if (qlonglong(file.rowCount()) * 2 < installed) {
        op.rollback();
        return false;
    }
    bool ok = op.exec(QStringLiteral("delete from num.mseg"));
    logPhase("start2 read", timer);
    ok = ok && op.execBatch(QStringLiteral("INSERT INTO num.mseg values(?,?,?,?)"), file.rowCount(),
                            [&](int first, int count) { return file.columns(first, count); });
    ok = ok && op.exec(QStringLiteral("delete from num.city"));
    ok = ok && op.exec(QStringLiteral("insert into num.CITY  select province,city,areacode,"
                                      "count(*) as total from num.mseg "
                                      "group by province,city,areacode"));
    ok = ok && op.exec(QStringLiteral("delete from num.config where name='seg_version'"));
    ok = ok && op.exec(QStringLiteral("insert into num.config(name,value) values('seg_version',?)"),
                       {version});
    // The segments, their totals and the version change together or not at all.
    ok = op.commitIf(ok);
    logPhase("start3 read", timer);
    return ok;
}

QString KOVDataBase::getSegVersion()
{
    DbOperation op;
    return op.text(QStringLiteral("select value  from num.config where name='seg_version' "));
}

void KOVDataBase::updateSegInfo(const QString &version, const QString &basePath,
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

    DbOperation op(DbOperation::Write);
    op.exec(QStringLiteral("drop table MSEG_tmp"));
    op.exec(QStringLiteral(
        "CREATE TABLE MSEG_tmp (seg char(7),province varchar(20),city varchar(50))"));
    if (base.rowCount() > 0)
        op.execBatch(QStringLiteral("INSERT INTO MSEG_tmp values(?,?,?)"), base.rowCount(),
                     [&](int first, int count) { return base.columns(first, count); });
    op.exec(QStringLiteral("delete from num2.mseg where seg in (select seg from MSEG_tmp )"));
    // The three-field file carries no area code: a replaced segment takes its city's.
    op.exec(QStringLiteral(
        "insert into num2.mseg(seg,province,city,areacode) select t.seg,t.province,t.city,"
        "(select c.areacode from num2.CITY c where c.province=t.province and c.city=t.city) "
        "from MSEG_tmp t"));
    op.exec(QStringLiteral("delete from num2.city"));
    op.exec(QStringLiteral("insert into num2.CITY  select province,city,areacode,"
                           "count(*) as total from num2.mseg group by province,city,areacode"));

    op.exec(QStringLiteral("drop table SEG_DYNAMIC_tmp"));
    op.exec(QStringLiteral("CREATE TABLE SEG_DYNAMIC_tmp (seg char(7),total int,S1 numberic,"
                           "S2 numberic,S3 numberic,S4 numberic)"));
    if (dynamic.rowCount() > 0)
        op.execBatch(QStringLiteral("insert into SEG_DYNAMIC_tmp(seg,total,s1,s2,s3,s4) "
                                    "values(?,?,?,?,?,?)"),
                     dynamic.rowCount(), [&](int first, int count) { return dynamic.columns(first, count); });
    op.exec(QStringLiteral("create table if not exists num2.seg_dynamic (seg char(7),total int,"
                           "S1 numberic,S2 numberic,S3 numberic,S4 numberic)"));
    op.exec(QStringLiteral(
        "delete from num2.SEG_DYNAMIC where seg in (select seg from SEG_DYNAMIC_tmp )"));
    op.exec(QStringLiteral("insert into num2.seg_dynamic(seg,total,s1,s2,s3,s4) "
                           "select seg,total,s1,s2,s3,s4 from SEG_DYNAMIC_tmp"));

    op.exec(QStringLiteral("delete from num2.config where name='seg_version'"));
    op.exec(QStringLiteral("insert into num2.config(name,value) values('seg_version',?)"),
            {version});
}
