#pragma once

#include <QString>

// A count as the pages show it beside their lists.
class CountText
{
public:
    // The decimal text with a comma before every group of three digits from the right:
    // 999, 1,000, 1,234,567.
    static QString grouped(int count);
};
