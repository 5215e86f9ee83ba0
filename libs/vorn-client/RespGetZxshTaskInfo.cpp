#include "RespGetZxshTaskInfo.h"

#include "ReplyRecords_p.h"

#include <soapcall/ReplyText.h>

#include <QStringList>

namespace vorn {

RespGetZxshTaskInfo::RespGetZxshTaskInfo(QString text)
{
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

    m_rs = ReplyRecords::rowMap(
        ReplyText(text).read(&m_rtnCode, &m_rtnMemo, {{"rsCount", &m_rsCount}}), fields);
}

} // namespace vorn
