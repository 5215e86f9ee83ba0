#pragma once

#include "ReplyValue.h"

#include <QString>
#include <QVector>

// The reading of a reply text that every reply class shares. An empty text (failed call)
// and "ABORT" (cancelled call) are fixed outcomes and read nothing; any other text presets
// the "not valid" outcome, which the reply's own "rtnCode" and "rtnMemo" then replace.
class ReplyText
{
public:
    static constexpr int NetworkUnavailable = -10000;
    static constexpr int Aborted = -10001;
    static constexpr int InvalidFormat = -10002;

    explicit ReplyText(const QString &text);

    int presetCode() const { return m_code; }
    QString presetMemo() const { return m_memo; }
    // The top-level members of the reply object in text order; none for the fixed outcomes
    // and for a text that is no object.
    const QVector<ReplyValue::Member> &members() const { return m_value.members(); }

private:
    int m_code;
    QString m_memo;
    ReplyValue m_value;
};
