/*
 * Answers region and segment lookups over the tables num.city and num.mseg: total and area codes,
 * province and city lists, a segment's place, a city's segments filtered by range or carrier, and
 * segment lists grouped by province, city or prefix. Plain readers open one DbOperation per call
 * and return empty results when a query fails. citySegments builds every city-bound segment query.
 * groupSegments and getSegmentsGroupCount first stage the caller's list in a table of main inside
 * DbOperation::writeWhole, then read a join or a group-by over it.
 */
#include "KOVDataBase.h"

#include "CarrierFilter_p.h"
#include "DbOperation_p.h"

namespace {

// The where text shared by the city segment readers; the city is bound, never pasted.
const char kCityWhere[] = " where  city = ? ";

// The condition is pasted after the city clause, so it must start with " and"; values bind in mark
// order, city first. Example: the range reader yields "where city = ? and seg>= ? and seg <=?
// order by seg asc" bound to {city, lowest, highest}.
QStringList citySegments(const QString &condition, const QVariantList &values,
                         const QString &order)
{
    DbOperation op;
    return op.column(QStringLiteral("select seg from num.mseg ") + QLatin1String(kCityWhere)
                         + condition + order,
                     values);
}

// Maps each staged segment to column 1 of select, which must return the segment at 0. The inner
// join drops segments absent from num.mseg, and duplicates collapse to one key.
QMap<QString, QString> groupSegments(const QStringList &segments, const QString &select)
{
    QVariantList values;
    values.reserve(segments.size());
    for (const QString &segment : segments)
        values.append(segment);

    // The segments are staged in the in-memory table for the join.
    QMap<QString, QString> result;
    const bool read = DbOperation::writeWhole(QStringLiteral("main.tmp_number"), [&](DbOperation &op) {
        // The table is emptied first so rows of an earlier call never join; an empty list skips
        // the batch and the select finds nothing.
        if (!op.exec(QStringLiteral("delete from tmp_number"))
            || (!values.isEmpty() && !op.execBatch(QStringLiteral("insert into tmp_number values(?)"), {values}))
            || !op.exec(select))
            return false;
        QSqlQuery &query = op.query();
        while (query.next()) {
            QString name = query.value(1).toString();
            if (name.isEmpty())
                name = QStringLiteral("未知地区");
            result.insert(query.value(0).toString(), name);
        }
        return true;
    });
    // After any failed step, rows read so far are dropped and the map is empty.
    return read ? result : QMap<QString, QString>();
}

} // namespace

int KOVDataBase::getSegCount()
{
    DbOperation op;
    return int(op.number(QStringLiteral("select sum(total) from num.city ")));
}

QStringList KOVDataBase::getSegAreaCodes()
{
    DbOperation op;
    return op.column(QStringLiteral("select distinct areacode from num.city"));
}

// Returns two parallel lists, cities then provinces, where one index is one row, ordered by
// province descending; both are empty if the query fails.
QList<QStringList> KOVDataBase::getRegionInfo()
{
    QStringList cities;
    QStringList provinces;
    DbOperation op;
    if (op.exec(QStringLiteral("select province,city  from num.city order by province desc "))) {
        QSqlQuery &query = op.query();
        while (query.next()) {
            provinces.append(query.value(0).toString());
            cities.append(query.value(1).toString());
        }
    }
    return {cities, provinces};
}

QString KOVDataBase::getAreaCodeByCityName(const QString &city)
{
    DbOperation op;
    return op.text(QStringLiteral("select areacode  from num.city where city=? "), {city});
}

// Gives {province, city, areacode} of the first matching row, or an empty list when there is none
// or the query fails.
QStringList KOVDataBase::getCityBySegment(const QString &segment)
{
    DbOperation op;
    if (op.exec(QStringLiteral("select province,city,areacode  from num.mseg where seg=? "),
                {segment})
        && op.query().next()) {
        const QSqlQuery &query = op.query();
        return {query.value(0).toString(), query.value(1).toString(), query.value(2).toString()};
    }
    return QStringList();
}

QStringList KOVDataBase::getSegmentByCityAll(const QString &city)
{
    return citySegments(QString(), {city}, QStringLiteral("  order by seg asc"));
}

QStringList KOVDataBase::getSegmentByCityAndRange(const QString &city, const QString &lowest,
                                                  const QString &highest)
{
    return citySegments(QStringLiteral(" and seg>= ? and seg <=?"), {city, lowest, highest},
                        QStringLiteral("  order by seg asc"));
}

QStringList KOVDataBase::getSegmentByCityAndCorp(const QString &city, const QString &carrier)
{
    // The filter's values follow the city among the bound values, in the order of its marks in
    // filter.sql(); " and 0>1 " is a condition no row meets.
    const CarrierFilter filter(carrier, QStringLiteral("seg"), QStringLiteral(" and 0>1 "));
    return citySegments(filter.sql(), QVariantList{city} + filter.values(),
                        QStringLiteral("  order by seg asc "));
}

QMap<QString, QString> KOVDataBase::groupSegmentIntoProvince(const QStringList &segments)
{
    return groupSegments(segments, QStringLiteral("select a.seg,b.province from  tmp_number a "
                                                  "inner join num.mseg b on a.seg =b.seg "));
}

QMap<QString, QString> KOVDataBase::groupSegmentIntoCity(const QStringList &segments)
{
    return groupSegments(segments, QStringLiteral("select a.seg,b.city from  tmp_number a "
                                                  "inner join num.mseg b on a.seg =b.seg "));
}

// Returns "prefix,count;" for every prefix group of more than 500 segments. Example: 1000 segments
// split 750 under "135" and 250 under "136" give "135,750;" (7000 is not above 7500). A 600/400
// split is cleared, as 7000 > 6000. An empty list also gives an empty text.
QString KOVDataBase::getSegmentsGroupCount(const QList<QVariant> &segments, int prefixLength)
{
    // The segments are counted in an in-memory table, emptied again afterwards.
    QString result;
    qlonglong covered = 0;
    // An int, so only digits and a sign reach the pasted substr length.
    const QString length = QString::number(prefixLength);
    const bool counted = DbOperation::writeWhole(QStringLiteral("main.tmp_segs_for_count"), [&](DbOperation &op) {
        // Dropped and recreated on each call, so neither leftover rows nor an older column layout
        // carry over.
        if (!op.exec(QStringLiteral("drop table if exists main.tmp_segs_for_count"))
            || !op.exec(QStringLiteral("create table main.tmp_segs_for_count (seg varchar(7))"))
            || (!segments.isEmpty()
                && !op.execBatch(QStringLiteral("insert into tmp_segs_for_count (seg) values(?)"), {segments}))
            || !op.exec(QStringLiteral("select substr(seg,1,%1),count(*) as total from tmp_segs_for_count "
                                       "group by substr(seg,1,%1)")
                            .arg(length)))
            return false;
        QSqlQuery &query = op.query();
        while (query.next()) {
            const qlonglong count = query.value(1).toLongLong();
            if (count > 500) {
                result += query.value(0).toString() + QLatin1Char(',') + QString::number(count) + QLatin1Char(';');
                covered += count;
            }
        }
        // Emptying the table is part of the result: a failed delete makes the whole count fail.
        return op.exec(QStringLiteral("delete from tmp_segs_for_count"));
    });
    // The large groups must cover at least 70 % of the list; integers keep the edge exact.
    if (!counted || 7 * qlonglong(segments.size()) > 10 * covered)
        result.clear();
    return result;
}
