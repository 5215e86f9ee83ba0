#pragma once

#include "ReplyOutcome.h"

#include <QMap>
#include <QString>

// The frame of a reply that hands over named parameters (ReplyParams): the outcome, the count
// the service states and the parameters by name. Header-only, as ReplyOutcome.
class ParamReply : public ReplyOutcome
{
public:
    // The count the service states (0 without one), not a count of the parameters.
    int getRsCount() const { return m_rsCount; }
    QMap<QString, QString> getRs() const { return m_params; }

protected:
    ParamReply() = default;

    int m_rsCount = 0;
    QMap<QString, QString> m_params;
};
