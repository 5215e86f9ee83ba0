/*
 * Classifies a reply text once at construction and parses it; read then copies out the outcome,
 * lets the reply's own code and memo override it, and fills the requested fields.
 */
#include "ReplyText.h"

#include "constants.h"

#include <algorithm>

ReplyText::ReplyText(const QString &text)
{
    if (text.isEmpty()) {
        m_code = NetworkUnavailable;
        m_memo = QStringLiteral("网络连接不可用");
    } else if (text == QLatin1String(SoapCallConstants::AbortText)) {
        m_code = Aborted;
        m_memo = QStringLiteral("操作被系统中止或暂停");
    } else {
        // Preset before parsing, so a text that does not parse, or has no rtnCode, reports the
        // invalid format code.
        setNotValid(&m_code, &m_memo);
        m_value = ReplyValue::fromText(text);
    }
}

void ReplyText::setNotValid(int *code, QString *memo)
{
    *code = InvalidFormat;
    *memo = QStringLiteral("参数无效或非法的数据格式");
}

QVector<ReplyValue::Member> ReplyText::read(int *code, QString *memo,
                                            std::initializer_list<Field> fields) const
{
    *code = m_code;
    if (memo)
        *memo = m_memo;
    QVector<ReplyValue::Member> rest;
    // The fixed outcomes and a text that is no object have no members.
    for (const ReplyValue::Member &member : m_value.members()) {
        // Checked before the fields, so a field named rtnCode is never filled.
        if (member.isNamed(QLatin1String("rtnCode"))) {
            *code = member.value().toInt32();
            continue;
        }
        if (memo && member.isNamed(QLatin1String("rtnMemo"))) {
            *memo = member.value().toString();
            continue;
        }
        // For a field listed twice, find_if takes the first, so the later entry is never filled.
        const auto field = std::find_if(fields.begin(), fields.end(), [&](const Field &f) {
            return member.isNamed(QLatin1String(f.name));
        });
        if (field == fields.end())
            rest.append(member);
        else if (field->text)
            *field->text = member.value().toString();
        else
            *field->number = member.value().toInt32();
    }
    return rest;
}
