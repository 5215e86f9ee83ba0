/*
 * Builds the clipboard text on the worker thread. It first refreshes the source's position map,
 * then appends each row's number followed by CRLF, sending progress about fifty times.
 */
#include "NumberCopy.h"

#include "NumberListModel.h"

#include <base/DebugLine.h>

#include <limits>

namespace {

// The progress goes out about this many times.
constexpr int kProgressReports = 50;
// "13800138000\r\n"
constexpr int kLineLength = 13;

} // namespace

NumberCopy::NumberCopy(NumberListModel *source)
    : m_source(source)
{
}

NumberCopy::~NumberCopy()
{
    wait();
    DebugLine::write(QStringLiteral("NumberCopy Destroyed."));
}

void NumberCopy::run()
{
    m_source->setMapIndex();
    const int count = m_source->getCount();
    const int step = qMax(1, count / kProgressReports);
    emit progressMaxUpdated(count);

    QString text;
    // Reserves only when count * 13 cannot overflow int; for example, 2,000,000 rows reserve
    // 26,000,000 characters.
    if (count < std::numeric_limits<int>::max() / kLineLength)
        text.reserve(count * kLineLength);
    const QLatin1String lineEnd("\r\n");
    for (int row = 0; row < count; ++row) {
        // With 120 rows the step is 2, so rows 2, 4, ... 120 report; the last row always reports.
        if ((row + 1) % step == 0 || row + 1 == count)
            emit progressUpdated(row + 1);
        text += m_source->getNumberEx(row);
        text += lineEnd;
    }
    emit progressUpdated(count);
    emit numberCopyed(text);
}
