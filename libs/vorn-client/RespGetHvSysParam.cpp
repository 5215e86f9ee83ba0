/*
 * Reads the code and memo, then the "rs" object's members as name-to-text parameters.
 */
#include "RespGetHvSysParam.h"

#include "ReplyRecords_p.h"

#include <soapcall/ReplyText.h>

namespace vorn {

RespGetHvSysParam::RespGetHvSysParam(QString text)
{
    m_params = ReplyRecords::nameMap(ReplyText(text).read(&m_rtnCode, &m_rtnMemo));
}

} // namespace vorn
