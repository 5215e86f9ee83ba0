/*
 * Shows a growing row of dots on its own thread: run() emits a row, pauses, and stops when the
 * pause reports abort().
 */
#include "DotTextAutoRepeat.h"

#include <base/DebugLine.h>

namespace {

const int kMaxDots = 6;
const int kIntervalMsecs = 500;

} // namespace

DotTextAutoRepeat::DotTextAutoRepeat() = default;

DotTextAutoRepeat::~DotTextAutoRepeat()
{
    DebugLine::write(QStringLiteral("ShowDisplayText Destroyed."));
}

void DotTextAutoRepeat::abort()
{
    m_abort.request();
}

void DotTextAutoRepeat::run()
{
    if (m_abort.isRequested())
        return;
    for (int dots = 1;; ++dots) {
        if (dots > kMaxDots)
            dots = 1;
        emit showText(QString(dots, QLatin1Char('.')));
        // The pause ends early once abort() is requested, and its true result ends the loop.
        if (m_abort.sleep(kIntervalMsecs))
            return;
    }
}
