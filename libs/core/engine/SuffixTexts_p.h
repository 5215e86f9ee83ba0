#pragma once

#include <QString>

// The 10,000 four-digit suffix texts "0000" .. "9999" as static data, the way QStringLiteral
// keeps its texts: copying or releasing one touches no reference count. A list of millions of
// numbers then costs no atomic operation per suffix on whichever thread builds, reads or
// releases it.
class SuffixTexts
{
public:
    static constexpr int kValues = 10000;

    // value: 0 .. 9999.
    static const QString &at(int value);
};
