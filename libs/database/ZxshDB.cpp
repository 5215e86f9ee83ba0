/*
 * Each writer wraps its statements in one DbOperation::writeWhole call on a table name and returns
 * false from the callback at the first failed statement. Pack records are replaced by deleting
 * each user and pack pair before one batch insert. Statistics loads read a CSV file, remove it
 * when it lies in TempFolder, and rebuild an in-memory table. Readers run one select and either
 * map its rows by taskKeys or join each row's columns with commas.
 */
#include "ZxshDB.h"

#include "CarrierFilter_p.h"
#include "CsvColumnReader_p.h"
#include "DbOperation_p.h"
#include "RowMapReader.h"
#include "TempFolder.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace {

// Runs before each pack insert so that a stored user and pack pair is replaced rather than
// doubled, keeping one row per user and pack id.
const char kDeletePack[] = "delete from user.SHKJ_ZXSH_TASK_packno where usercode=? and packno=?";
const char kInsertPacks[] =
    "insert into user.SHKJ_ZXSH_TASK_packno(province,city,usercode,packno,inserttime) "
    "values(?,?,?,?,?)";

const QStringList &taskKeys()
{
    // One key per selected column of getShkjZxshTasksByUser, in the same order with TASKID first;
    // a column added to that select needs its key here at the same place.
    static const QStringList keys = {
        QStringLiteral("taskid"),     QStringLiteral("ssid"),       QStringLiteral("province"),
        QStringLiteral("city"),       QStringLiteral("inserttime"), QStringLiteral("finishtime"),
        QStringLiteral("updatedays"), QStringLiteral("isp"),        QStringLiteral("slttype"),
        QStringLiteral("packnolist"), QStringLiteral("seglist"),    QStringLiteral("neednum"),
        QStringLiteral("rpnum"),      QStringLiteral("usercode"),   QStringLiteral("dealstatus"),
        QStringLiteral("isdel"),
    };
    return keys;
}

// One value list per column of user.SHKJ_ZXSH_TASK_packno's insert.
struct PackBatch
{
    QVariantList province, city, userCode, packno, insertTime;

    void add(const QString &p, const QString &c, const QString &u, const QString &n,
             const QString &t)
    {
        province.append(p);
        city.append(c);
        userCode.append(u);
        packno.append(n);
        insertTime.append(t);
    }
    // The order matches the placeholders of kInsertPacks: province, city, usercode, packno,
    // inserttime.
    QList<QVariantList> columns() const { return {province, city, userCode, packno, insertTime}; }
};

// Reads a statistics file, lines with too few fields skipped. The file is then deleted, but
// only when it lies in the application's temporary folder: a path from anywhere else must not
// make the loaders remove a file of the user's.
void readStatistics(CsvColumnReader &reader, const QString &filePath)
{
    reader.read(filePath);
    // The check resolves links, so a link in the folder that points elsewhere does not get its
    // target deleted; the file removed is the same resolved path that was checked.
    if (TempFolder::contains(filePath))
        QFile::remove(QFileInfo(filePath).canonicalFilePath());
}

// Replaces the in-memory table with the rows read: drop, create, one batch insert, all or
// nothing; adjust changes the values of each part of the rows before they are bound.
bool replaceStatistics(const char *table, const char *create, const char *insert,
                       const CsvColumnReader &reader,
                       const std::function<void(QList<QVariantList> &columns)> &adjust)
{
    return DbOperation::writeWhole(QStringLiteral("main.") + QLatin1String(table), [&](DbOperation &op) {
        // The && short-circuits: a failed drop skips the create, and a failure of either skips the
        // insert.
        const bool created = op.exec(QStringLiteral("drop table if exists main.%1").arg(QLatin1String(table)))
                             && op.exec(QLatin1String(create));
        // Ends the active statement on op.query() before the batch insert runs.
        op.query().finish();
        // execBatch asks for the rows in parts by first index and count; with first 0 and count n,
        // the reader returns rows 0 to n-1 of each column, and adjust changes them before they are
        // bound.
        return created && op.execBatch(QLatin1String(insert), reader.rowCount(), [&](int first, int count) {
                   QList<QVariantList> columns = reader.columns(first, count);
                   adjust(columns);
                   return columns;
               });
    });
}

const char kTasks[] = "user.SHKJ_ZXSH_TASK";
const char kPacks[] = "user.SHKJ_ZXSH_TASK_packno";

// 0 when write stored everything, -1 otherwise.
int stored(const char *table, const std::function<bool(DbOperation &op)> &write)
{
    // Maps writeWhole's bool onto the int convention: true gives 0, false gives -1.
    return DbOperation::writeWhole(QLatin1String(table), write) ? 0 : -1;
}

// Joins the columns of the current row as text, "," between them.
QString rowText(const QSqlQuery &query, int columnCount)
{
    QStringList values;
    for (int i = 0; i < columnCount; ++i)
        values.append(query.value(i).toString());
    // Values are joined as they are, so an empty value leaves a bare comma, for example
    // "P1,100,1,7,3," for a pack that no user ordered.
    return values.join(QLatin1Char(','));
}

QStringList rowTexts(DbOperation &op, const QString &sql, int columnCount,
                     const QVariantList &values = QVariantList())
{
    QStringList result;
    // A failed statement gives an empty list, the same result as a select with no rows.
    if (op.exec(sql, values)) {
        while (op.query().next())
            result.append(rowText(op.query(), columnCount));
    }
    return result;
}

} // namespace

ZxshDB::ZxshDB() = default;

int ZxshDB::addShkjZxshTask(const QString &ssid, const QString &userCode, const QString &province,
                            const QString &city, const QString &insertTime,
                            const QString &finishTime, int updateDays, const QString &isp,
                            const QString &sltType, const QString &packnoList, const QString &seg,
                            int needNum, int rpNum)
{
    const QString now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    PackBatch batch;
    // "P1,P2,end" yields P1 and P2; an empty packnoList splits into one empty id, which is
    // recorded as a pack.
    for (const QString &packno : packnoList.split(QLatin1Char(','))) {
        if (packno != QLatin1String("end"))
            batch.add(province, city, userCode, packno, now);
    }
    // The task's file holds its packs too: one lock for both.
    return stored(kTasks, [&](DbOperation &op) {
        if (!op.exec(QStringLiteral("insert into user.SHKJ_ZXSH_TASK(ssid,USERCODE,province, city,inserttime,"
                                    "finishtime,updatedays,isp,slttype,packnolist,seg,neednum,rpnum,dealstatus,isdel) "
                                    "values(?,?,?,?,?,?,?,?,?,?,?,?,?,'0','N')"),
                     {ssid, userCode, province, city, insertTime, finishTime, updateDays, isp, sltType, packnoList,
                      seg, needNum, rpNum}))
            return false;
        // The deletes run after the task insert and before the batch insert, inside the same
        // writeWhole call, so any failure returns false from the one callback.
        for (const QVariant &packno : qAsConst(batch.packno)) {
            if (!op.exec(QLatin1String(kDeletePack), {userCode, packno}))
                return false;
        }
        // A packnoList of "end" alone leaves the batch empty, and the insert is skipped.
        return batch.packno.isEmpty() || op.execBatch(QLatin1String(kInsertPacks), batch.columns());
    });
}

int ZxshDB::updateShkjZxshTaskInfos(const QMultiMap<QString, QString> &rows,
                                    const QString &userCode)
{
    const RowMapReader list(rows);
    return stored(kTasks, [&](DbOperation &op) {
        // Each row is looked up and then updated or inserted on its own; the first failed write
        // returns false and ends the loop.
        for (int row = 0; row < list.rowCount(); ++row) {
            const auto value = [&](const char *key) { return list.value(QLatin1String(key), row); };
            const QString ssid = value("ssid");
            // The key is the user together with the ssid, so the same ssid under another user
            // counts as unknown here and gets its own row.
            const bool known =
                op.hasRow(QStringLiteral("select ssid from user.SHKJ_ZXSH_TASK where usercode = ? and ssid = ?"),
                          {userCode, ssid});
            // Finishes the lookup's select on op.query() so that the write which follows starts
            // with no active statement.
            op.query().finish();
            // A known task keeps its province, city, age, carrier and needed count; only the
            // state, rpnum and the two times change.
            const bool written =
                known ? op.exec(QStringLiteral("update user.SHKJ_ZXSH_TASK set dealstatus=?,rpnum = ? ,"
                                               "inserttime=?,finishtime=? where USERCODE = ? and ssid = ?"),
                                {value("dealstatus"), value("rpnum"), value("inserttime"), value("finishtime"),
                                 userCode, ssid})
                      : op.exec(QStringLiteral("insert into user.SHKJ_ZXSH_TASK( ssid,dealstatus,province,city,"
                                               "updatedays,isp , neednum,rpnum ,inserttime,finishtime,USERCODE,"
                                               "isdel) VALUES(?,?,?,?,?,?,?,?,?,?,?,'N')"),
                                {ssid, value("dealstatus"), value("province"), value("city"), value("updatedays"),
                                 value("isp"), value("neednum"), value("rpnum"), value("inserttime"),
                                 value("finishtime"), userCode});
            if (!written)
                return false;
        }
        return true;
    });
}

int ZxshDB::updateShkjZxshSltPacknos(const QMultiMap<QString, QString> &rows,
                                     const QString &userCode)
{
    const RowMapReader list(rows);
    PackBatch batch;
    for (int row = 0; row < list.rowCount(); ++row) {
        batch.add(list.value(QStringLiteral("province"), row), list.value(QStringLiteral("city"), row), userCode,
                  list.value(QStringLiteral("packno"), row), list.value(QStringLiteral("inserttime"), row));
    }
    return stored(kPacks, [&](DbOperation &op) {
        // Same replacement as in addShkjZxshTask. An empty rows map runs no statement and returns
        // 0.
        for (const QVariant &packno : qAsConst(batch.packno)) {
            if (!op.exec(QLatin1String(kDeletePack), {userCode, packno}))
                return false;
        }
        return batch.packno.isEmpty() || op.execBatch(QLatin1String(kInsertPacks), batch.columns());
    });
}

int ZxshDB::updateZxshDealStatus(const QString &ssid, const QString &dealStatus)
{
    return stored(kTasks, [&](DbOperation &op) {
        return op.exec(QStringLiteral("update user.SHKJ_ZXSH_TASK set dealstatus=?  where ssid=? "), {dealStatus, ssid});
    });
}

bool ZxshDB::delShkjZxshTaskByID(const QString &ssid)
{
    return stored(kTasks, [&](DbOperation &op) {
               // Only sets isdel to 'Y'; the row and its pack records stay, and
               // getShkjZxshTasksByUser leaves the task out.
               return op.exec(QStringLiteral("update user.SHKJ_ZXSH_TASK set isdel='Y' where ssid = ?"), {ssid});
           })
           == 0;
}

QMultiMap<QString, QString> ZxshDB::getShkjZxshTasksByUser(const QString &userCode,
                                                           const QString &filter)
{
    // Rows with isdel NULL or empty count as visible, as do rows with 'N'.
    QString sql = QStringLiteral(
        "SELECT TASKID,SSID,PROVINCE,CITY,INSERTTIME,FINISHTIME,UPDATEDAYS,ISP , SLTTYPE,"
        "PACKNOLIST,SEG,NEEDNUM ,RPNUM,USERCODE,DEALSTATUS,ISDEL from user.SHKJ_ZXSH_TASK "
        "where usercode=? and (isdel='N' or isdel is null or isdel='')");
    // Any filter other than "1" or "2", including an empty one, adds no state condition.
    if (filter == QLatin1String("1"))
        sql += QLatin1String(" and dealstatus = 3 ");
    else if (filter == QLatin1String("2"))
        sql += QLatin1String(" and dealstatus <= 2 ");
    DbOperation op;
    return op.rows(sql, taskKeys(), {userCode});
}

bool ZxshDB::validateExistUserPackno(const QString &userCode)
{
    DbOperation op;
    return op.hasRow(
        QStringLiteral("SELECT TASKID from USER.SHKJ_ZXSH_TASK_PACKNO where usercode=?"),
        {userCode});
}

bool ZxshDB::validatePacknoSelected(const QString &packno, const QString &userCode)
{
    if (userCode.isEmpty())
        return false;
    DbOperation op;
    // Only packno is bound, so the match spans every user in the table; userCode matters only when
    // it is empty.
    return op.hasRow(
        QStringLiteral("SELECT TASKID from USER.SHKJ_ZXSH_TASK_PACKNO where packno = ?"), {packno});
}

bool ZxshDB::deletePackRealPnum()
{
    // No statistics loaded yet: none to empty.
    return DbOperation::writeWhole(QStringLiteral("main.Pack_RealNum_tmp"), [](DbOperation &op) {
        // The check looks in the main schema's sqlite_master, so the delete runs only after a load
        // has created the table; without the table the call returns true.
        return !op.hasRow(QStringLiteral("select 1 from main.sqlite_master where type='table' and name='Pack_RealNum_tmp'"))
               || op.exec(QStringLiteral("delete from main.Pack_RealNum_tmp"));
    });
}

bool ZxshDB::updatePackRealPnum(const QString &, const QString &, const QString &filePath)
{
    // A line a pack of the region: the numbering plan sets no count of packs.
    CsvColumnReader packs(5, CsvColumnReader::KeepAll, CsvColumnReader::AnyKey, CsvColumnReader::AnyRowCount);
    readStatistics(packs, filePath);
    return replaceStatistics("Pack_RealNum_tmp",
                      "CREATE TABLE Pack_RealNum_tmp (packid varchar(50), packnum numberic, "
                      "isp char(1), updatedays numberic,dlcount numberic)",
                      "insert into Pack_RealNum_tmp(packid,packnum,isp,updatedays,dlcount) "
                      "values(?,?,?,?,?)",
                      packs, [](QList<QVariantList> &columns) {
                          // The service caps the download count at "9+".
                          for (QVariant &count : columns[4]) {
                              // "9+" becomes 10, one above the cap, so the column holds only
                              // numbers: counts 3, "9+" and 0 are bound as 3, 10 and 0.
                              if (count.toString() == QLatin1String("9+"))
                                  count = 10;
                          }
                      });
}

QStringList ZxshDB::getShkjZxshPackRealPnum(int updateDays, const QString &isp, const QString &,
                                            const QString &userCode, const QString &state)
{
    QString condition;
    // Case 7 keeps every row up to 7, 30 keeps rows above 7 up to 30, 90 rows above 30 up to 90,
    // and 180 rows above 90; any other value keeps 1 to 7.
    switch (updateDays) {
    case 7:
        condition = QStringLiteral(" where updatedays<=7 ");
        break;
    case 30:
        condition = QStringLiteral(" where updatedays<=30 and updatedays>7 ");
        break;
    case 90:
        condition = QStringLiteral(" where updatedays<=90 and updatedays>30 ");
        break;
    case 180:
        condition = QStringLiteral(" where  updatedays>90 ");
        break;
    default:
        condition = QStringLiteral(" where updatedays<=7 and updatedays>=1");
        break;
    }

    static const QStringList carriers = {QStringLiteral("1"), QStringLiteral("2"),
                                         QStringLiteral("3"), QStringLiteral("6")};
    // isp enters the SQL text only when it is one of the four codes, so no other text reaches the
    // statement; any other value, such as "0", adds no carrier condition.
    condition +=
        carriers.contains(isp) ? QStringLiteral(" and isp = '%1'").arg(isp) : QStringLiteral(" ");

    if (state == QLatin1String("1")) {
        // The left join leaves b.usercode NULL for packs that no one ordered. With no userCode,
        // state "1" compares with a fixed literal instead, so only a usercode equal to that
        // literal would match.
        condition += userCode.isEmpty() ? QStringLiteral(" and b.usercode='never exists' ")
                                        : QStringLiteral(" and b.usercode is not null ");
    } else if (state == QLatin1String("2") && !userCode.isEmpty()) {
        condition += QStringLiteral(" and ( b.usercode='' or b.usercode is null)  ");
    }
    qDebug().noquote() << condition;

    // One row per offered pack even when several users ordered it.
    const QString sql =
        QStringLiteral("select a.packid,a.packnum,a.isp,a.updatedays,a.dlcount,b.packno "
                       "from pack_realnum_tmp a left join (select packno,max(usercode) as usercode "
                       "from USER.SHKJ_ZXSH_TASK_PACKNO group by packno) b on a.packid=b.packno ") +
        condition + QStringLiteral(" order by a.updatedays asc ,random()");
    DbOperation op;
    // Six columns: the five statistics and b.packno, which is empty in the text when no one
    // ordered the pack.
    return rowTexts(op, sql, 6);
}

bool ZxshDB::updateSegRealPnum(const QString &, const QString &, const QString &filePath)
{
    // Eleven columns: the segment and its ten counts, s1 to s10.
    CsvColumnReader segments(11);
    readStatistics(segments, filePath);
    return replaceStatistics("SEG_RealNum_tmp",
                      "CREATE TABLE SEG_RealNum_tmp (seg char(7), S1 numberic, S2 numberic, "
                      "S3 numberic, S4 numberic, S5 numberic, S6 numberic, S7 numberic, "
                      "S8 numberic, S9 numberic, S10 numberic)",
                      "insert into SEG_RealNum_tmp(seg,s1,s2,s3,s4,s5,s6,s7,s8,s9,s10) "
                      "values(?,?,?,?,?,?,?,?,?,?,?)",
                      segments, [](QList<QVariantList> &) {});
}

QStringList ZxshDB::getShkjZxshSegRealPnum(int updateDays, const QString &isp, const QString &city)
{
    static const QMap<QString, QString> carriers = {{QStringLiteral("1"), QStringLiteral("CMCC")},
                                                    {QStringLiteral("2"), QStringLiteral("CUTC")},
                                                    {QStringLiteral("3"), QStringLiteral("CTCC")}};
    // An isp that is not in the map gives CarrierFilter an empty carrier name.
    const CarrierFilter carrier(carriers.value(isp), QStringLiteral("a.seg"), QString());

    QString age;
    // Days 1 to 7 each pick their own column, so 3 gives " and b.s3>0"; 30, 90 and 180 use s8, s9
    // and s10; any other value adds no age condition.
    if (updateDays >= 1 && updateDays <= 7)
        age = QStringLiteral(" and b.s%1>0").arg(updateDays);
    else if (updateDays == 30)
        age = QStringLiteral(" and b.s8>0");
    else if (updateDays == 90)
        age = QStringLiteral(" and b.s9>0");
    else if (updateDays == 180)
        age = QStringLiteral(" and b.s10>0");

    // The LEFT JOIN keeps every segment of the city from num.mseg. A segment with no statistics
    // has empty counts, and any age condition then drops it, because NULL>0 is not true.
    const QString sql =
        QStringLiteral("select a.seg,b.s1,b.s2,b.s3,b.s4,b.s5,b.s6,b.s7,b.s8,b.s9,b.s10 from "
                       "num.mseg a LEFT JOIN SEG_RealNum_tmp b on a.seg = b.seg where a.city = ? ")
        + carrier.sql() + age;
    DbOperation op;
    // city binds the a.city placeholder, which comes before the carrier's placeholders in the
    // text, so it must be first in the list.
    return rowTexts(op, sql, 11, QVariantList{city} + carrier.values());
}
