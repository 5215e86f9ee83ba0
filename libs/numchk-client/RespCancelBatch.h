/*
 * Declares the CancelBatch reply, which adds only its own copy of the reply text to the inherited
 * outcome.
 */
#pragma once

#include "numchklink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace numchk {

// Reply of NumChkLink::cancelBatch ("CancelBatch").
class NUMCHKLINK_EXPORT RespCancelBatch : public ReplyOutcome
{
public:
    explicit RespCancelBatch(QString text);

private:
    QString m_text;
};

} // namespace numchk
