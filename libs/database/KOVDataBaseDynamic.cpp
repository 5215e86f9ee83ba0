/*
 * Loads per-segment figures into SEG_DYNAMIC and reads them back, joined to the segments of a
 * city. Both writers stage their rows in a scratch table and replace only the segments they carry,
 * inside DbOperation::writeWhole on main.SEG_DYNAMIC. The file loader also records the area's
 * check date in SEG_DYNAMIC_UPDATE_LOG. The readers share figureRows, which turns each joined row
 * into one comma-terminated text. They differ only in the where clause: by city, by a segment
 * range, or by a carrier filter with or without an age limit.
 */
#include "KOVDataBase.h"

#include "CarrierFilter_p.h"
#include "CsvColumnReader_p.h"
#include "DbOperation_p.h"

namespace {

// The segment plus seven figures. It is both the column count expected from the file and the
// number of fields in each returned row.
const int kFigureFields = 8;

const char kSelectJoined[] =
    "select a.seg,b.s1,b.s2,b.s3,b.s4,b.sample_index,b.recommend_index,b.check_day "
    "from num.mseg a LEFT JOIN seg_dynamic b on a.seg = b.seg ";
// The city is bound, never pasted.
const char kCityWhere[] = " where  a.city = ? ";

// Replaces the figures of the staged segments, rowCount rows whose values part gives (the form
// of DbOperation::execBatch); every other row of SEG_DYNAMIC stays.
// Whether every statement held.
bool storeFigures(DbOperation &op, int rowCount,
                  const std::function<QList<QVariantList>(int first, int count)> &part)
{
    // The scratch table is dropped and rebuilt on each call, so leftovers of an earlier load never
    // reach SEG_DYNAMIC. Deleting the staged segments before copying keeps a segment from
    // appearing twice. The first failing step stops the chain, and the later statements are not
    // run.
    return op.exec(QStringLiteral("drop table if exists main.SEG_DYNAMIC_tmp"))
           && op.exec(QStringLiteral("CREATE TABLE main.SEG_DYNAMIC_tmp (seg char(7),S1 numberic,S2 numberic,"
                                     "S3 numberic,S4 numberic,sample_index numberic,"
                                     "recommend_index numberic,check_day numberic)"))
           && op.execBatch(QStringLiteral("insert into SEG_DYNAMIC_tmp(seg,s1,s2,s3,s4,sample_index,"
                                          "recommend_index,check_day) values(?,?,?,?,?,?,?,?)"),
                           rowCount, part)
           && op.exec(QStringLiteral("delete from SEG_DYNAMIC where seg in (select seg from SEG_DYNAMIC_tmp )"))
           && op.exec(QStringLiteral("insert into SEG_DYNAMIC select * from SEG_DYNAMIC_tmp"));
}

// One "seg,s1,s2,s3,s4,sample_index,recommend_index,check_day," text per row; a segment
// without figures reads 0 for each figure and -1 for its check day.
QStringList figureRows(const QString &sql, const QVariantList &values)
{
    QStringList rows;
    DbOperation op;
    // A failed query gives an empty list, the same result as a city with no segments.
    if (!op.exec(sql, values))
        return rows;
    QSqlQuery &query = op.query();
    while (query.next()) {
        QString row;
        for (int i = 0; i < kFigureFields; ++i) {
            const QVariant value = query.value(i);
            // Only the last field, the check day, reads -1 when null. For example, a segment S
            // with no figures gives "S,0,0,0,0,0,0,-1,".
            if (value.isNull())
                row += i == kFigureFields - 1 ? QLatin1String("-1,") : QLatin1String("0,");
            else
                row += value.toString() + QLatin1Char(',');
        }
        rows.append(row);
    }
    return rows;
}

} // namespace

bool KOVDataBase::updateDynamicSegInfo(const QString &checkDate, const QString &areaCode,
                                       const QString &path)
{
    // Read before locking; a repeated segment keeps its last line instead of failing the copy.
    CsvColumnReader file(kFigureFields, CsvColumnReader::LastLineWins);
    // Nothing read means nothing checked: the area is not logged as loaded.
    if (!file.read(path) || file.rowCount() == 0)
        return false;

    // The log row is deleted and then inserted, so each area keeps a single check date; both
    // writes run in the same writeWhole as the figures.
    return DbOperation::writeWhole(QStringLiteral("main.SEG_DYNAMIC"), [&](DbOperation &op) {
        return storeFigures(op, file.rowCount(), [&](int first, int count) { return file.columns(first, count); })
               && op.exec(QStringLiteral("delete from SEG_DYNAMIC_UPDATE_LOG where areacode=?"), {areaCode})
               && op.exec(QStringLiteral("insert into SEG_DYNAMIC_UPDATE_LOG(areacode,LAST_CHECK_DATE) values(?,?)"),
                          {areaCode, checkDate});
    });
}

bool KOVDataBase::updateDynamicSegInfo(const QString &date, const QStringList &values)
{
    // Writes one segment from the first eight values, in file column order. Extra values are
    // ignored, the date is not used, and unlike the file loader no log entry is written.
    Q_UNUSED(date)
    if (values.size() < kFigureFields)
        return false;
    // Builds one single-item list per column, the column-wise form execBatch takes, so the part
    // callback can return it for its only row.
    QList<QVariantList> columns;
    for (int i = 0; i < kFigureFields; ++i)
        columns.append(QVariantList{values.at(i)});

    return DbOperation::writeWhole(QStringLiteral("main.SEG_DYNAMIC"), [&](DbOperation &op) {
        return storeFigures(op, 1, [&](int, int) { return columns; });
    });
}

QString KOVDataBase::getCitySegLastCheckDate(const QString &areaCode)
{
    DbOperation op;
    return op.text(
        QStringLiteral("select last_check_date  from seg_dynamic_update_log where areacode = ? "),
        {areaCode});
}

QStringList KOVDataBase::getSegmentDynamicByCityAll(const QString &city)
{
    // Filters mseg in a subquery before the join; the rows have the same shape as the other
    // readers'.
    return figureRows(QStringLiteral("select a.seg,b.s1,b.s2,b.s3,b.s4,b.sample_index,"
                                     "b.recommend_index,b.check_day from ( select seg from "
                                     "num.mseg  where  city = ?  ) a LEFT JOIN seg_dynamic b "
                                     "on a.seg = b.seg "),
                      {city});
}

QStringList KOVDataBase::getSegmentDynamicByCityAndRange(const QString &city,
                                                         const QString &lowest,
                                                         const QString &highest)
{
    // Both bounds are inclusive.
    return figureRows(QLatin1String(kSelectJoined) + QLatin1String(kCityWhere)
                          + QStringLiteral(" and a.seg>= ? and a.seg <=? "),
                      {city, lowest, highest});
}

QStringList KOVDataBase::getSegmentDynamicByCityAndCorp(const QString &city,
                                                        const QString &carrier)
{
    // The third argument here is an always-false clause; getSegmentDynamic passes an always-true
    // one.
    const CarrierFilter filter(carrier, QStringLiteral("a.seg"), QStringLiteral(" and 0>1 "));
    return figureRows(QLatin1String(kSelectJoined) + QLatin1String(kCityWhere) + filter.sql()
                          + QStringLiteral(" "),
                      QVariantList{city} + filter.values());
}

QStringList KOVDataBase::getSegmentDynamic(const QString &city, const QString &carrier,
                                           int maxAge)
{
    const CarrierFilter filter(carrier, QStringLiteral("a.seg"), QStringLiteral(" and 1>0 "));
    // maxAge is pasted in as an integer, not bound. A segment without figures has a null
    // check_day, which fails the comparison, so this reader never returns the -1 rows. For
    // example, maxAge 3 keeps check days 0 to 2.
    return figureRows(QLatin1String(kSelectJoined) + QLatin1String(kCityWhere) + filter.sql()
                          + QStringLiteral(" and b.check_day<") + QString::number(maxAge)
                          + QStringLiteral(" "),
                      QVariantList{city} + filter.values());
}
