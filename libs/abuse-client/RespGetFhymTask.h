#pragma once

#include "woollink_global.h"

#include <soapcall/ListReply.h>

#include <QString>

namespace wool {

// Reply of WoolLink::GetfhymTask ("GetfhymTask"): the running check tasks.
// Each element of "rs" with a task id above 0 adds one text under each of its 16 keys,
// newest in front; a settlement fee not yet known (null) reads "".
class WOOLLINK_EXPORT RespGetFhymTask : public ListReply
{
public:
    explicit RespGetFhymTask(QString text);

private:
    QString m_text;
};

} // namespace wool
