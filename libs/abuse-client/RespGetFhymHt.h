#pragma once

#include "woollink_global.h"

#include <soapcall/ListReply.h>

#include <QString>

namespace wool {

// Reply of WoolLink::GetfhymHt ("GetfhymHt"): the finished check tasks.
// Each element of "rs" with a task id above 0 adds one text under each of its 21 keys,
// newest in front; a null settlement fee reads "null".
class WOOLLINK_EXPORT RespGetFhymHt : public ListReply
{
public:
    explicit RespGetFhymHt(QString text);

private:
    QString m_text;
};

} // namespace wool
