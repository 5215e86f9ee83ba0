#pragma once

#include <QString>

// The outcome every reply class hands over: the reply's "rtnCode" and "rtnMemo", or the
// fixed outcome of its text (ReplyText). The reply classes of every client derive from it and
// fill the members in their constructors. Header-only and without virtual functions, so that
// every library compiles it in for itself: it adds no symbol to a client's exports, and no
// client or caller ever runs another library's copy of it.
class ReplyOutcome
{
public:
    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }

protected:
    ReplyOutcome() = default;

    int m_rtnCode = 0;
    QString m_rtnMemo;
};
