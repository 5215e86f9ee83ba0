/*
 * Reads the code, memo and record count, then the quick-check records under "rs" as rows under
 * twelve fields.
 */
#include "RespGetShkjInfo.h"

#include "ReplyRecords_p.h"

#include <soapcall/ReplyText.h>

#include <QStringList>

namespace vorn {

RespGetShkjInfo::RespGetShkjInfo(QString text)
{
    // Built once on first use and shared by every reply; the keys of the row map come from this
    // list.
    static const QStringList fields = {
        QStringLiteral("uqrycode"),
        QStringLiteral("detail"),
        QStringLiteral("hmzs"),
        QStringLiteral("ltf_tj"),
        QStringLiteral("ltf_list"),
        QStringLiteral("forecast_tj"),
        QStringLiteral("forecast_list"),
        QStringLiteral("inserttime"),
        QStringLiteral("finishtime"),
        QStringLiteral("dealstatus"),
        QStringLiteral("ltfid"),
        QStringLiteral("memo"),
    };

    const QVector<ReplyValue::Member> members =
        ReplyText(text).read(&m_rtnCode, &m_rtnMemo, {{"rsCount", &m_rsCount}});
    // This comes after read() because rowMap may replace code and memo with the "not valid"
    // outcome for too many records.
    m_rs = ReplyRecords::rowMap(members, fields, &m_rtnCode, &m_rtnMemo);
}

} // namespace vorn
