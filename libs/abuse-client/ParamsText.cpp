/*
 * Builds the JSON "params" texts by filling fixed templates with QString::arg. Every string value
 * is first passed through escaped(), so the templates' quotes always enclose exactly one value.
 */
#include "ParamsText_p.h"

namespace wool {

QString ParamsText::days(int days)
{
    // The day count is an int, so its decimal digits need no escaping.
    return QStringLiteral(R"({"indate":"%1"})").arg(days);
}

QString ParamsText::dateRange(const QString &dateStart, const QString &dateEnd)
{
    // One substitution pass, so that a "%2" inside the first value stays as it is.
    return QStringLiteral(R"({"dateStart":"%1", "dateEnd":"%2"})").arg(escaped(dateStart), escaped(dateEnd));
}

QString ParamsText::submission(const QString &fileName, const QString &fileContent,
                               const QString &encodeType, const QString &fileType, const QString &memo)
{
    // The two fixed values go in the same single arg pass as the five escaped ones, so a "%6" or
    // "%7" inside a user value is never replaced.
    return QStringLiteral(R"({"fileName":"%1", "fileContent":"%2", "fcEncodeType":"%3", )"
                          R"("fileType":"%4", "memo":"%5", "src":"%6", "dealstate":"%7"})")
        .arg(escaped(fileName), escaped(fileContent), escaped(encodeType), escaped(fileType),
             escaped(memo), QStringLiteral("1"), QStringLiteral("0"));
}

// Walks the value one UTF-16 unit at a time and appends either the unit itself or its JSON escape.
QString ParamsText::escaped(const QString &value)
{
    QString text;
    // Only a lower bound: each escape adds one or more units, so the text may still grow.
    text.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '"': text += QLatin1String("\\\""); break;
        case '\\': text += QLatin1String("\\\\"); break;
        case '\b': text += QLatin1String("\\b"); break;
        case '\f': text += QLatin1String("\\f"); break;
        case '\n': text += QLatin1String("\\n"); break;
        case '\r': text += QLatin1String("\\r"); break;
        case '\t': text += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                text += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                text += c;
        }
    }
    return text;
}

} // namespace wool
