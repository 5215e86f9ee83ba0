#pragma once

#include <soapcall/ReplyValue.h>

#include <QMultiMap>
#include <QString>
#include <QVector>

namespace wool {

// The row map of a list reply's "rs" member: an array (elements in order) or an object
// (members in order). Only elements whose id member reads above 0 by ToInt32 count; each
// adds one text under every key, "" for a member it lacks, newest in front, so row 0 of the
// row map is the last counted element. Any other "rs" value, or none, gives no rows; so does
// a list of more counted elements than RecordRowMap::maxRecords() of the members read, with
// the "not valid" outcome.
class RsRows
{
public:
    // A member of the elements and the row-map key its text goes under.
    struct Key
    {
        const char *member;
        const char *key;
    };

    // replyMembers: the reply's top-level members (those ReplyText::read() leaves); code and
    // memo: the reply's outcome.
    static QMultiMap<QString, QString> read(const QVector<ReplyValue::Member> &replyMembers,
                                            const char *idMember, const QVector<Key> &keys, int *code,
                                            QString *memo);
};

} // namespace wool
