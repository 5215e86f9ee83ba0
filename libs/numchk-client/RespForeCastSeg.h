/*
 * Declares the forecast reply; besides the inherited outcome and a copy of the text, only fcResult
 * is kept, as text.
 */
#pragma once

#include "numchklink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace numchk {

// Reply of NumChkLink::forecastSeg ("Forecast").
class NUMCHKLINK_EXPORT RespForeCastSeg : public ReplyOutcome
{
public:
    explicit RespForeCastSeg(QString text);

    QString getFcResult() const { return m_fcResult; }

private:
    QString m_text;
    QString m_fcResult;
};

} // namespace numchk
