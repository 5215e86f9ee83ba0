#pragma once

#include <QString>

namespace wool {

// The JSON parameter texts that some operations send in "params", in the service's own
// templates (key order and spacing included). Every value is escaped as a JSON string
// (quotes, backslashes, control characters), so no value can end its string or add keys;
// ordinary values give the templates' texts unchanged.
class ParamsText
{
public:
    // {"indate":"<days>"}
    static QString days(int days);
    // {"dateStart":"<start>", "dateEnd":"<end>"}
    static QString dateRange(const QString &dateStart, const QString &dateEnd);
    // The seven-key submission text; "src" is "1" and "dealstate" "0".
    static QString submission(const QString &fileName, const QString &fileContent,
                              const QString &encodeType, const QString &fileType,
                              const QString &memo);

private:
    static QString escaped(const QString &value);
};

} // namespace wool
