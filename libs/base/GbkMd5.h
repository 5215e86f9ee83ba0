#pragma once

class QString;

// The hash the services expect of passwords and authorisation codes: the lower-case
// hexadecimal MD5 of the text's GBK bytes, as the Windows clients of the same services sent
// it, so that a Chinese password gives the hash the service stored. Characters that GBK
// cannot hold count as "?".
class GbkMd5
{
public:
    static QString hex(const QString &text);
};
