#pragma once

#include "woollink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace wool {

// Reply of WoolLink::UserServiceVerify ("UserServiceVerify"): a code below 1 refuses.
class WOOLLINK_EXPORT RespUserServiceVerify : public ReplyOutcome
{
public:
    explicit RespUserServiceVerify(QString text);

    // No reply fills it: always "".
    QString getRtnParaList() const { return m_rtnParaList; }

private:
    QString m_text;
    QString m_rtnParaList;
};

} // namespace wool
