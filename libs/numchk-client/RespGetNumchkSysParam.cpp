/*
 * Reads the system-parameter reply's code and memo, then keeps, from the members that read()
 * returns, only the four named parameters.
 */
#include "RespGetNumchkSysParam.h"

#include <soapcall/ReplyParams.h>
#include <soapcall/ReplyText.h>

#include <QStringList>

namespace numchk {

RespGetNumchkSysParam::RespGetNumchkSysParam(QString text)
    : m_text(text)
{
    static const QStringList names = {
        QStringLiteral("srvStatus"),
        QStringLiteral("heartBeatTime"),
        QStringLiteral("pnumMinSize"),
        QStringLiteral("pnumMaxSize"),
    };

    // read() is given no named fields here, so it fills no count and pick() chooses among the
    // members it returns by these names.
    m_params = ReplyParams::pick(ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo), names);
}

} // namespace numchk
