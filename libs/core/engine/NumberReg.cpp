/*
 * Each getter returns a new pattern from the shared helper pattern(), so callers can change a
 * returned QRegExp freely. Patterns anchored with ^ and $ suit whole-text tests; the unanchored
 * ones also match inside longer text. The ending patterns put a fixed number of leading digits
 * before the tail, so that together they span 11 digits.
 */
#include "NumberReg.h"

namespace {

// The literals are plain ASCII, so QLatin1String turns them into text unchanged; QRegExp::RegExp
// supports the backreferences the ending patterns use.
QRegExp pattern(const char *text)
{
    return QRegExp(QLatin1String(text), Qt::CaseSensitive, QRegExp::RegExp);
}

} // namespace

QRegExp NumberReg::getCellPhoneReg()
{
    return pattern(R"((13[0-9]|14[0-9]|15[0-9]|16[0|2|5|6|7|8]|17[0-9]|18[0-9]|19[1|3|5|8|9])[0-9]{8})");
}

QRegExp NumberReg::getSubStringReg()
{
    return pattern(R"(\d{1,11})");
}

QRegExp NumberReg::getCTCCReg()
{
    // Here ^ binds only to the first alternative and $ only to the 1349 one; exactMatch() on an
    // 11-digit text tests both in full.
    return pattern(R"(^(133|14[1|9]|15[3]|16[2]|17[3|7]|18[0|1|9]|19[1|3|9])[0-9]{8}|(1349)[0-9]{7}$)");
}

QRegExp NumberReg::getCUTCReg()
{
    return pattern(R"(^(13[0-2]|14[0|5|6]|15[5-6]|16[6-7]|17[5-6]|18[5-6])[0-9]{8}$)");
}

QRegExp NumberReg::getCMCCReg()
{
    return pattern(R"(^(13[5-9]|14[4|7|8]|15[0|1|2|4|7|8|9]|16[5]|17[8]|18[2|3|4|7|8]|19[5|8])[0-9]{8}|(134[0-8])[0-9]{7}$)");
}

QRegExp NumberReg::getSegmentReg()
{
    return pattern(R"(^(13[0-9]|14[0|1|4|5|6|7|8|9]|15[0-9]|16[0|2|5|6|7|8]|17[0-9]|18[0-9]|19[1|3|5|8|9])[0-9]{4}$)");
}

QRegExp NumberReg::getNumString()
{
    return pattern(R"(\d+)");
}

QRegExp NumberReg::getLastFour()
{
    return pattern(R"(\d{4})");
}

QRegExp NumberReg::getLastABCDEFG()
{
    // Four leading digits plus a 7-digit run make 11, e.g. 1380 then 0123456 gives 13800123456.
    return pattern(R"(\d{4}([0][1][2][3][4][5][6]|[1][2][3][4][5][6][7]|[2][3][4][5][6][7][8]|[3][4][5][6][7][8][9]))");
}

QRegExp NumberReg::getLastABCDEF()
{
    return pattern(R"(\d{5}([0][1][2][3][4][5]|[1][2][3][4][5][6]|[2][3][4][5][6][7]|[3][4][5][6][7][8]|[4][5][6][7][8][9]))");
}

QRegExp NumberReg::getLastABCDE()
{
    return pattern(R"(\d{6}([0][1][2][3][4]|[1][2][3][4][5]|[2][3][4][5][6]|[3][4][5][6][7]|[4][5][6][7][8]|[5][6][7][8][9]))");
}

QRegExp NumberReg::getLastABCD()
{
    return pattern(R"(\d{7}([0][1][2][3]|[1][2][3][4]|[2][3][4][5]|[3][4][5][6]|[4][5][6][7]|[5][6][7][8]|[6][7][8][9]))");
}

QRegExp NumberReg::getLastAAA()
{
    // (\d) captures one digit and \1\1 needs two more copies, e.g. 13812345777 is 13812345 then
    // 777.
    return pattern(R"(\d{8}(\d)\1\1)");
}

QRegExp NumberReg::getLastABAB()
{
    return pattern(R"(\d{7}(\d\d)\1)");
}

QRegExp NumberReg::getLastAABB()
{
    return pattern(R"(\d{7}(\d)\1(\d)\2)");
}

QRegExp NumberReg::getLastAAAAAA()
{
    return pattern(R"(\d{5}(\d)\1\1\1\1\1)");
}

QRegExp NumberReg::getLastAAAAA()
{
    return pattern(R"(\d{6}(\d)\1\1\1\1)");
}

QRegExp NumberReg::getLastAAAA()
{
    return pattern(R"(\d{7}(\d)\1\1\1)");
}

QRegExp NumberReg::getAnyDigiReg()
{
    return pattern(R"(\d)");
}

QRegExp NumberReg::getSecondDigiReg()
{
    // Allows only the digits 3 to 9 in the second position.
    return pattern(R"([3|4|5|6|7|8|9])");
}

QRegExp NumberReg::getFirstDigiReg()
{
    return pattern("1");
}

QRegExp NumberReg::getXNTCReg()
{
    return pattern(R"(^(17[0-1])[0-9]{8}$)");
}
