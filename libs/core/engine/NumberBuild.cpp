/*
 * Runs the suffix generation on the worker thread. run() picks the AND or OR test by the relation.
 * build() tries each four-digit suffix against the expressions, which are compiled once, and
 * copies the accepted list into every segment. finish() then turns the segments and lists into a
 * model and emits it. The stop flag is read once per suffix, so an abort takes effect within one
 * suffix.
 */
#include "NumberBuild.h"

#include "NumberListModel.h"

#include <base/DebugLine.h>

#include <QRegExp>

#include <vector>

namespace {

// Inclusive loop bound, and also the progress maximum.
constexpr int kLastSuffix = 9999;

} // namespace

NumberBuild::NumberBuild() = default;

NumberBuild::~NumberBuild()
{
    // Set the stop flag first so that wait() does not sit through the remaining suffixes of a
    // running build.
    abort();
    wait();
    DebugLine::write(QStringLiteral("NumberBuild Destroyed."));
}

void NumberBuild::setList(const QStringList &segments)
{
    m_segments = segments;
}

void NumberBuild::setRegList(const QStringList &expressions)
{
    m_expressions = expressions;
}

void NumberBuild::setRelation(int relation)
{
    m_relation = relation;
}

void NumberBuild::abort()
{
    m_stop = true;
}

template<typename Take>
bool NumberBuild::build(Take takes)
{
    emit progressMaxUpdated(kLastSuffix);
    std::vector<QRegExp> expressions;
    for (const QString &expression : qAsConst(m_expressions))
        expressions.emplace_back(expression);

    // One list of suffixes serves every segment: its copies share it.
    QStringList taken;
    for (int value = 0; value <= kLastSuffix; ++value) {
        // A stop leaves m_generated as the previous run left it, and no signal follows.
        if (m_stop)
            return false;
        // Zero-padded to four digits, so 7 becomes "0007" and can match digit patterns position by
        // position.
        const QString suffix = QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0'));
        if (takes(suffix, expressions))
            taken.append(suffix);
        emit progressUpdated(value);
    }
    // Replaced only after a complete scan, so an aborted run never leaves a partial list behind.
    m_generated.clear();
    for (int segment = 0; segment < m_segments.size(); ++segment)
        m_generated.append(taken);
    return true;
}

void NumberBuild::run()
{
    if (m_relation == 1)
        buildByOr();
    else
        buildByAnd();
}

void NumberBuild::buildByAnd()
{
    const bool built = build([](const QString &suffix, std::vector<QRegExp> &expressions) {
        // The first expression that fails rejects the suffix; the rest are not tried.
        for (QRegExp &expression : expressions) {
            if (!expression.exactMatch(suffix))
                return false;
        }
        return true;
    });
    if (built)
        finish();
}

void NumberBuild::buildByOr()
{
    const bool built = build([](const QString &suffix, std::vector<QRegExp> &expressions) {
        for (QRegExp &expression : expressions) {
            if (expression.exactMatch(suffix))
                return true;
        }
        return false;
    });
    if (built)
        finish();
}

void NumberBuild::appendModel()
{
    // thread() is the thread this QThread object lives in, not the worker executing run().
    m_newModel = NumberListModel::createResult(m_segments, m_generated, nullptr, thread());
}

void NumberBuild::finish()
{
    appendModel();
    // Emitted from the worker thread; a receiver living in another thread gets it queued.
    emit numberBuilt(m_newModel);
}
