/*
 * Groups a count's decimal digits in threes in one pass over its text.
 */
#include "CountText.h"

QString CountText::grouped(int count)
{
    const QString digits = QString::number(count);
    const int length = digits.size();
    QString text;
    for (int i = 0; i < length; ++i) {
        text += digits.at(i);
        // A comma follows each digit that has 4, 7, 10… digits from it to the end: in 1234, the 1
        // has 4, giving 1,234.
        if (length - i > 3 && (length - i) % 3 == 1)
            text += QLatin1Char(',');
    }
    return text;
}
