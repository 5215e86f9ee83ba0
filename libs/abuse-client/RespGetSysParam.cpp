/*
 * Parses a system-parameter reply. The top-level members that ReplyText returns after reading the
 * outcome and the row count go to ReplyParams::pick, which keeps the three named parameters.
 */
#include "RespGetSysParam.h"

#include <soapcall/ReplyParams.h>
#include <soapcall/ReplyText.h>

#include <QStringList>

namespace wool {

RespGetSysParam::RespGetSysParam(QString text)
    : m_text(text)
{
    // Exact-case names; built once on first use.
    static const QStringList names = {
        QStringLiteral("FhymPnumMinSize"),
        QStringLiteral("FhymPnumMaxSize"),
        QStringLiteral("FhymPnumPrice"),
    };

    m_params = ReplyParams::pick(
            ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {{"rsCount", &m_rsCount}}), names);
}

} // namespace wool
