#pragma once

#include <QString>

namespace wool {

// A pack path as the upload splitting names it: "<folder>/<file>.<key>_<count>_<number>_<md5>".
// A suffix that does not split into exactly four parts (empty parts count) leaves the four
// pack values empty; a number part that is no decimal number reads as "0".
struct PackPath
{
    explicit PackPath(const QString &path);

    QString fileName; // the complete base name
    QString key;
    QString count;
    QString number; // decimal, without leading zeros
    QString fileMd5;
};

} // namespace wool
