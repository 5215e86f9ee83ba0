#pragma once

#include "ReplyValue.h"

#include <QString>
#include <QVector>

#include <initializer_list>

// The reading of a reply text that every reply class shares. An empty text (failed call)
// and "ABORT" (cancelled call) are fixed outcomes and read nothing; any other text presets
// the "not valid" outcome, which the reply's own "rtnCode" and "rtnMemo" then replace.
class ReplyText
{
public:
    static constexpr int NetworkUnavailable = -10000;
    static constexpr int Aborted = -10001;
    static constexpr int InvalidFormat = -10002;

    // One member a reply class keeps: its name in the reply and the place it goes to, a text
    // (script ToString) or an integer (script ToInt32).
    struct Field
    {
        Field(const char *name, QString *text) : name(name), text(text) {}
        Field(const char *name, int *number) : name(name), number(number) {}

        const char *name;
        QString *text = nullptr;
        int *number = nullptr;
    };

    explicit ReplyText(const QString &text);

    // Sets code and memo to the "not valid" outcome, that of a text that does not read as a
    // reply.
    static void setNotValid(int *code, QString *memo);

    // Sets code and memo to the preset outcome and then to the reply's "rtnCode" and
    // "rtnMemo"; each field takes the member of its name and keeps its value when the reply
    // has none. A reply that keeps no memo passes none, and "rtnMemo" is then a member like
    // any other. Returns the members not read, in text order.
    QVector<ReplyValue::Member> read(int *code, QString *memo,
                                     std::initializer_list<Field> fields = {}) const;

private:
    int m_code;
    QString m_memo;
    ReplyValue m_value;
};
