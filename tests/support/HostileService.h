#pragma once

#include "HostileValues.h"
#include "SoapTestServer.h"

#include <QtTest>

// The rows a test runs against a hostile service, and the answers of each: every hostile
// value put into every string of the replies, a reply above the (lowered) cap, and a reply
// trickled out far past the (lowered) deadline.
namespace HostileService {

// Adds the columns "kind" and "value", after the test's own columns.
inline void addColumns()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("value");
}

// One row per hostile answer, named after prefix (which may be empty); leading are the
// values of the test's own columns.
template<typename... Leading>
inline void addRows(const QString &prefix, const Leading &...leading)
{
    const QString head = prefix.isEmpty() ? QString() : prefix + QStringLiteral(", ");
    QVector<QPair<QString, QPair<QString, QString>>> rows;
    for (const auto &value : HostileValues::table())
        rows.append({value.first, {QStringLiteral("hostile"), value.second}});
    rows.append({QStringLiteral("oversized"), {QStringLiteral("oversized"), QString()}});
    rows.append({QStringLiteral("trickled"), {QStringLiteral("trickle"), QString()}});
    for (const auto &row : qAsConst(rows)) {
        QTestData &data = QTest::newRow(qPrintable(head + row.first));
        (data << ... << leading);
        data << row.second.first << row.second.second;
    }
}

// Makes method answer as the row says; answer is the reply a well-behaved service gives.
inline void answer(SoapTestServer &server, const QString &method, const QString &answer, const QString &kind,
                   const QString &value)
{
    if (kind == QLatin1String("oversized"))
        server.answerOversized(method, 2 * 1024 * 1024);
    else if (kind == QLatin1String("trickle"))
        server.answerTrickle(method, answer + QString(4000, QLatin1Char(' ')), 50);
    else
        server.answerReturn(method, answer);
    if (kind == QLatin1String("hostile"))
        server.setHostile(value);
}

} // namespace HostileService
