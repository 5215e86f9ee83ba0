#include "RespGetFinishedInfo.h"

#include <soapcall/RecordRowMap.h>
#include <soapcall/ReplyText.h>

#include <QStringList>

namespace numchk {

RespGetFinishedInfo::RespGetFinishedInfo(QString text)
    : m_text(text)
{
    static const QStringList fields = {
        QStringLiteral("serialnum"),
        QStringLiteral("batchid"),
        QStringLiteral("batchtype"),
        QStringLiteral("detail"),
        QStringLiteral("resulttj"),
        QStringLiteral("usercode"),
        QStringLiteral("submittime"),
        QStringLiteral("finishtime"),
        QStringLiteral("settlefee"),
        QStringLiteral("giftfee"),
        QStringLiteral("numcount"),
        QStringLiteral("dlcount"),
        QStringLiteral("finishcount"),
        QStringLiteral("optstatus"),
        QStringLiteral("ispass"),
        QStringLiteral("isdeliver"),
        QStringLiteral("delivertime"),
    };

    const QVector<ReplyValue::Member> records = ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {
        {"rsCount", &m_rsCount},
    });
    m_rs = RecordRowMap::read(records, fields);
}

} // namespace numchk
