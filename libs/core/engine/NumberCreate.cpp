/*
 * Generates numbers on the worker thread. The filters under key 0 are compiled, and every suffix
 * from 0000 to 9999 that matches any of them is collected once. Each segment then receives a copy
 * of that list, and appendModel() joins the generated lists with the source.
 */
#include "NumberCreate.h"

#include "NumberListModel.h"

#include <base/DebugLine.h>

#include <QRegExp>

#include <vector>

namespace {

constexpr int kSuffixValues = 10000;

} // namespace

NumberCreate::NumberCreate(NumberListModel *source)
    : m_source(source)
{
}

NumberCreate::~NumberCreate()
{
    abort();
    wait();
    DebugLine::write(QStringLiteral("NumberCreate Destroyed."));
}

void NumberCreate::setSegments(const QStringList &segments)
{
    m_segments = segments;
}

void NumberCreate::setFilters(const QMultiMap<int, QString> &filters)
{
    m_filters = filters;
}

void NumberCreate::setFilterType(int type)
{
    m_filterType = type;
}

void NumberCreate::abort()
{
    m_stop = true;
}

void NumberCreate::appendModel()
{
    m_newModel = NumberListModel::createResult(m_segments, m_generated, m_source, thread());
}

void NumberCreate::run()
{
    emit progressMaxUpdated(m_segments.size());
    std::vector<QRegExp> filters;
    for (const QString &filter : m_filters.values(0))
        filters.emplace_back(filter);

    // One list of suffixes serves every segment: its copies share it.
    QStringList suffixes;
    // This scan sends no progress; the maximum counts segments only.
    for (int value = 0; value < kSuffixValues && !m_stop; ++value) {
        const QString suffix = QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0'));
        for (QRegExp &filter : filters) {
            if (filter.exactMatch(suffix)) {
                suffixes.append(suffix);
                // Stop at the first match so a suffix accepted by several filters is listed once.
                break;
            }
        }
    }
    m_generated.clear();
    for (int segment = 0; segment < m_segments.size() && !m_stop; ++segment) {
        m_generated.append(suffixes);
        // One step per segment; for example, three segments report 1, 2 and 3.
        emit progressUpdated(segment + 1);
    }
    // Checked after both loops, so a stop during either one skips the model and the signal.
    if (m_stop)
        return;

    appendModel();
    emit numberCreated(m_newModel);
}
