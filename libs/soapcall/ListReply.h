#pragma once

#include "ReplyOutcome.h"

#include <QMultiMap>
#include <QString>

// The frame of a reply that lists records: the outcome, the count the service states and the
// row map in which the records are handed over (RecordRowMap). Header-only, as ReplyOutcome.
class ListReply : public ReplyOutcome
{
public:
    // The count the service states (0 without one); it need not match the rows, which
    // readers count in the row map instead.
    int getRsCount() const { return m_rsCount; }
    QMultiMap<QString, QString> getRs() const { return m_rs; }

protected:
    ListReply() = default;

    int m_rsCount = 0;
    QMultiMap<QString, QString> m_rs;
};
