#include "ReplyText.h"

#include "constants.h"

ReplyText::ReplyText(const QString &text)
{
    if (text.isEmpty()) {
        m_code = NetworkUnavailable;
        m_memo = QStringLiteral("网络连接不可用");
    } else if (text == QLatin1String(SoapCallConstants::AbortText)) {
        m_code = Aborted;
        m_memo = QStringLiteral("操作被系统中止或暂停");
    } else {
        m_code = InvalidFormat;
        m_memo = QStringLiteral("参数无效或非法的数据格式");
        m_value = ReplyValue::fromText(text);
    }
}
