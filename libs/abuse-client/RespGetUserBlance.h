/*
 * Holds a balance reply's outcome code and memo and four amount texts. The constructor fills them
 * all once, and the getters only read them. It keeps its own outcome fields instead of deriving
 * from a reply base class.
 */
#pragma once

#include "woollink_global.h"

#include <QString>

namespace wool {

// Reply of WoolLink::GetUserBalance ("GetUserBalance").
class WOOLLINK_EXPORT RespGetUserBlance
{
public:
    explicit RespGetUserBlance(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    QString getBlance() const { return m_blance; }
    QString getGiftMoney() const { return m_giftMoney; }
    QString getToPayMoney() const { return m_toPayMoney; }
    QString getValidNum() const { return m_validNum; }

private:
    QString m_text;
    int m_rtnCode;
    QString m_rtnMemo;
    // Filled from the reply's "remainmoney" member.
    QString m_blance;
    QString m_giftMoney;
    QString m_toPayMoney;
    QString m_validNum;
};

} // namespace wool
