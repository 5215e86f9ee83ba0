/*
 * Reads the code, memo and record count, then the "rs" records as rows under four fields.
 */
#include "RespGetHotAreaUpdateInfo.h"

#include "ReplyRecords_p.h"

#include <soapcall/ReplyText.h>

#include <QStringList>

namespace vorn {

RespGetHotAreaUpdateInfo::RespGetHotAreaUpdateInfo(QString text)
{
    static const QStringList fields = {
        QStringLiteral("province"),
        QStringLiteral("city"),
        QStringLiteral("updatetime"),
        QStringLiteral("updatenum"),
    };

    const QVector<ReplyValue::Member> members =
        ReplyText(text).read(&m_rtnCode, &m_rtnMemo, {{"rsCount", &m_rsCount}});
    // This runs after read() because rowMap may overwrite code and memo when the records are too
    // many.
    m_rs = ReplyRecords::rowMap(members, fields, &m_rtnCode, &m_rtnMemo);
}

} // namespace vorn
