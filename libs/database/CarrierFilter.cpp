/*
 * Builds the carrier condition for a segment statement and the values it binds. The constructor
 * reads all three stored lists, keeps only their quoted three-digit items through prefixes(), and
 * picks the condition by carrier code; inList() writes one placeholder per prefix and appends the
 * prefixes to m_values in the same order, so sql() and values() stay matched.
 */
#include "CarrierFilter_p.h"

#include "KOVDataBase.h"

#include <QRegularExpression>

namespace {

// "substr(<column>,1,3) in (?,?,...)" with the prefixes appended to values; an empty list
// gives "in ()", which keeps nothing.
QString inList(const QString &column, const QStringList &prefixes, QVariantList &values)
{
    // One "?" per prefix, each appended to values in step, so placeholder order equals value
    // order.
    QStringList marks;
    for (const QString &prefix : prefixes) {
        marks.append(QStringLiteral("?"));
        values.append(prefix);
    }
    return QStringLiteral("substr(%1,1,3) in (%2)").arg(column, marks.join(QLatin1Char(',')));
}

} // namespace

CarrierFilter::CarrierFilter(const QString &carrier, const QString &column,
                             const QString &otherwise)
{
    // All three lists are read before the code is looked at, as every carrier reader does.
    const QStringList cmcc = prefixes(KOVDataBase::getCMCC());
    const QStringList cutc = prefixes(KOVDataBase::getCUTC());
    const QStringList ctcc = prefixes(KOVDataBase::getCTCC());

    if (carrier == QLatin1String("CMCC")) {
        // With the list "'134','135'" and column "seg" this gives " and substr(seg,1,3) in (?,?)
        // and substr(seg,1,4) <> '1349'" with values 134, 135.
        m_sql = QStringLiteral(" and %1 and substr(%2,1,4) <> '1349'")
                    .arg(inList(column, cmcc, m_values), column);
    } else if (carrier == QLatin1String("CUTC")) {
        m_sql = QStringLiteral(" and %1").arg(inList(column, cutc, m_values));
    } else if (carrier == QLatin1String("CTCC")) {
        m_sql = QStringLiteral(" and (%1 or substr(%2,1,4) = '1349')")
                    .arg(inList(column, ctcc, m_values), column);
    } else {
        // Any other code takes otherwise as it stands and binds no values.
        m_sql = otherwise;
    }
}

QStringList CarrierFilter::prefixes(const QString &list)
{
    // Anchored at both ends, so after trimming "'13'", "134" and "'1345'" are all dropped.
    static const QRegularExpression literal(QStringLiteral("\\A'([0-9]{3})'\\z"));
    QStringList result;
    const QStringList items = list.split(QLatin1Char(','));
    for (const QString &item : items) {
        const QRegularExpressionMatch match = literal.match(item.trimmed());
        if (match.hasMatch())
            result.append(match.captured(1));
    }
    return result;
}
