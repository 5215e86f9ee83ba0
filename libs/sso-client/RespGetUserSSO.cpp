/*
 * Parses a GetUserSSO reply: code, memo and "rsCount" are read by name, and every other top-level
 * member becomes one row under the nine account keys.
 */
#include "RespGetUserSSO.h"

#include <soapcall/RecordRowMap.h>
#include <soapcall/ReplyText.h>

namespace sso {

RespGetUserSSO::RespGetUserSSO(QString text)
    : m_text(text)
{
    // The key list is built once, on first use, and shared by every later reply.
    static const QStringList keys = {
        QStringLiteral("serialnum"),
        QStringLiteral("userID"),
        QStringLiteral("sysCode"),
        QStringLiteral("userCode"),
        QStringLiteral("userMoney"),
        QStringLiteral("userGiftMoney"),
        QStringLiteral("status"),
        QStringLiteral("starttime"),
        QStringLiteral("endtime"),
    };

    const QVector<ReplyValue::Member> records = ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {
        {"rsCount", &m_rsCount},
    });
    m_rs = RecordRowMap::read(records, keys, &m_rtnCode, &m_rtnMemo);
}

} // namespace sso
