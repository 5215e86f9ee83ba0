#pragma once

#include <QMultiMap>
#include <QString>

// The frame of a reply that lists records: the outcome, the count the service states and the
// row map in which the records are handed over (RecordRowMap). The list replies of every
// client derive from it and fill the members in their constructors. Header-only and without
// virtual functions, so that every library compiles it in for itself: it adds no symbol to a
// client's exports, and no client or caller ever runs another library's copy of it.
class ListReply
{
public:
    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    // The count the service states (0 without one); it need not match the rows, which
    // readers count in the row map instead.
    int getRsCount() const { return m_rsCount; }
    QMultiMap<QString, QString> getRs() const { return m_rs; }

protected:
    ListReply() = default;

    int m_rtnCode = 0;
    QString m_rtnMemo;
    int m_rsCount = 0;
    QMultiMap<QString, QString> m_rs;
};
