/*
 * Turns a GetZxshTaskInfo reply into the code, memo, record count and the records keyed by field
 * name.
 */
#include "RespGetZxshTaskInfo.h"

#include "ReplyRecords_p.h"

#include <soapcall/ReplyText.h>

#include <QStringList>

namespace vorn {

RespGetZxshTaskInfo::RespGetZxshTaskInfo(QString text)
{
    // Built once on first use and reused by every later reply; these are the keys rowMap takes
    // from each record.
    static const QStringList fields = {
        QStringLiteral("ssid"),
        QStringLiteral("dealstatus"),
        QStringLiteral("province"),
        QStringLiteral("city"),
        QStringLiteral("updatedays"),
        QStringLiteral("isp"),
        QStringLiteral("neednum"),
        QStringLiteral("rpnum"),
        QStringLiteral("inserttime"),
        QStringLiteral("finishtime"),
    };

    const QVector<ReplyValue::Member> members =
        ReplyText(text).read(&m_rtnCode, &m_rtnMemo, {{"rsCount", &m_rsCount}});
    m_rs = ReplyRecords::rowMap(members, fields, &m_rtnCode, &m_rtnMemo);
}

} // namespace vorn
