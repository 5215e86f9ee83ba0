#include "KOVDataBase.h"

#include "CsvColumnReader_p.h"
#include "DbOperation_p.h"
#include "TableReplacement_p.h"

#include <QMutex>

namespace {

const char kSelectRecommendations[] =
    "select seg,province,city,zipcode,s1,s2,s3,s4,sample_index,rec_index,check_day from SEG_rec ";

QStringList recommendationKeys()
{
    return {QStringLiteral("seg"),          QStringLiteral("province"),
            QStringLiteral("city"),         QStringLiteral("zipcode"),
            QStringLiteral("shi"),          QStringLiteral("kong"),
            QStringLiteral("ting"),         QStringLiteral("guan"),
            QStringLiteral("sample_index"), QStringLiteral("rec_index"),
            QStringLiteral("check_day")};
}

QMultiMap<QString, QString> recommendations(const QString &filter, const QVariantList &values)
{
    DbOperation op;
    return op.rows(QLatin1String(kSelectRecommendations) + filter, recommendationKeys(), values);
}

} // namespace

bool KOVDataBase::updateSegRecInfo(const QString &path)
{
    CsvColumnReader file(11);
    // A list that could not be read must not wipe the last one received.
    if (!file.read(path) || file.rowCount() == 0)
        return false;

    // The new list is filled in beside the one the window reads, and takes its place at once.
    static QMutex replacing;
    const QMutexLocker replacement(&replacing);
    // The list that the window's reads find: the first of the files, in the order they are
    // attached, that holds one.
    QString schema;
    {
        DbOperation op;
        for (const QString &candidate : {QStringLiteral("num"), QStringLiteral("sys"), QStringLiteral("user")}) {
            if (op.hasRow(QStringLiteral("select 1 from %1.sqlite_master where type='table' and name='SEG_rec' "
                                         "collate nocase")
                              .arg(candidate))) {
                schema = candidate;
                break;
            }
        }
    }
    if (schema.isEmpty())
        return false;
    TableReplacement list(schema, QStringLiteral("SEG_rec"));
    bool ok = list.begin()
              && list.append({QStringLiteral("seg"), QStringLiteral("province"), QStringLiteral("city"),
                              QStringLiteral("zipcode"), QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3"),
                              QStringLiteral("s4"), QStringLiteral("sample_index"), QStringLiteral("rec_index"),
                              QStringLiteral("check_day")},
                             file.rowCount(), [&](int first, int count) { return file.columns(first, count); });
    if (ok) {
        // Only renames: the list in use aside, the new one into its place.
        ok = DbOperation::writeWhole(schema + QStringLiteral(".SEG_rec"),
                                     [&](DbOperation &op) { return list.putInPlace(op); });
    }
    // The rows replaced, or the copy of a failed replacement, go a stretch at a time.
    if (ok)
        list.clearAside();
    else
        list.drop();
    return ok;
}

QMultiMap<QString, QString> KOVDataBase::getSegRecInfos()
{
    return recommendations(QStringLiteral("order by random() limit 10"), {});
}

QMultiMap<QString, QString> KOVDataBase::getSegRecInfosByProvince(const QString &province)
{
    return recommendations(QStringLiteral("where province =?  order by random() limit 10"),
                           {province});
}

QMultiMap<QString, QString> KOVDataBase::getSegRecInfosByCity(const QString &city)
{
    return recommendations(QStringLiteral("where city =?  order by random() limit 10"), {city});
}

QStringList KOVDataBase::getRecSegs()
{
    DbOperation op;
    return op.column(QStringLiteral("select seg from seg_rec"));
}
