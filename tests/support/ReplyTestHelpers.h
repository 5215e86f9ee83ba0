#pragma once

#include <soapcall/RecordRowMap.h>
#include <soapcall/SoapLimits.h>

#include "ScopedEnvironment.h"

#include <QString>
#include <QtTest>

#include <functional>

// The reply-text conventions every reply class of every service client follows, for the
// tests of the reply classes.
namespace ReplyTest {

// The memo of a reply text that does not read as a reply.
const QString InvalidMemo = QStringLiteral("参数无效或非法的数据格式");

// The columns of a table of reply texts ("text", "code", "memo") with the outcomes every
// client shares: the empty text of a failed call, "ABORT" of a cancelled one, and "abort",
// which is no fixed outcome but a text that does not read.
inline void addConventionRows()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("memo");

    QTest::newRow("empty") << "" << -10000 << "网络连接不可用";
    QTest::newRow("ABORT") << "ABORT" << -10001 << "操作被系统中止或暂停";
    QTest::newRow("abort in lower case") << "abort" << -10002 << InvalidMemo;
}

// Reads text with the reply class and compares its code and memo.
template<typename Reply>
void checkCodeAndMemo(const QString &text, int code, const QString &memo)
{
    Reply reply(text);
    QCOMPARE(reply.getRtnCode(), code);
    QCOMPARE(reply.getRtnMemo(), memo);
}

// What a list reply class made of a text hands over: its outcome and the size of its row map.
struct ListOutcome
{
    int code;
    QString memo;
    int entries;
};
using ListReader = std::function<ListOutcome(const QString &text)>;

} // namespace ReplyTest

Q_DECLARE_METATYPE(ReplyTest::ListReader)

namespace ReplyTest {

template<typename Reply>
ListReader listReader()
{
    return [](const QString &text) {
        const Reply reply(text);
        return ListOutcome{reply.getRtnCode(), reply.getRtnMemo(), reply.getRs().size()};
    };
}

// What a list reply's row map lacks to hold count records under each of keys and no other
// key, with the values of key at the given places; "" when nothing. Values are listed newest
// first: place 0 holds the last record's.
inline QString rowsLack(const QMultiMap<QString, QString> &rows, const QStringList &keys, int count,
                        const QString &key = QString(), const QMap<int, QString> &values = {})
{
    QStringList sorted = keys;
    sorted.sort();
    if (rows.uniqueKeys() != sorted)
        return QStringLiteral("keys %1").arg(rows.uniqueKeys().join(QLatin1Char(',')));
    for (const QString &k : keys) {
        if (rows.count(k) != count)
            return QStringLiteral("%1 values of %2").arg(rows.count(k)).arg(k);
    }
    const QStringList of = rows.values(key);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (of.value(it.key()) != it.value())
            return QStringLiteral("%1 at %2: %3").arg(key).arg(it.key()).arg(of.value(it.key()));
    }
    return QString();
}

// A list reply of code 1 and memo "成功" whose records are the members of the reply object
// ("r0", "r1", ..., each the number 0, a record that has none of the fields).
inline QString listOfMembers(int records)
{
    QString text = QStringLiteral("{\"rtnCode\":1,\"rtnMemo\":\"成功\"");
    for (int i = 0; i < records; ++i)
        text += QStringLiteral(",\"r%1\":0").arg(i);
    return text + QLatin1Char('}');
}

// A list reply of code 1 and memo "成功" whose "rs" is an array of records copies of record.
inline QString listInRs(int records, const QString &record)
{
    QStringList elements;
    for (int i = 0; i < records; ++i)
        elements << record;
    return QStringLiteral("{\"rtnCode\":1,\"rtnMemo\":\"成功\",\"rs\":[") + elements.join(QLatin1Char(','))
           + QStringLiteral("]}");
}

// The reply cap under which the rows of the lists' limit are made and read: the limit follows
// the cap (RecordRowMap::maxRecords), and the lists at a small one are short.
inline QByteArray limitRowsCap()
{
    return QByteArrayLiteral("32768");
}

// The columns of a table of list replies at the limit of records: "read" (a ListReader),
// "text", "code", "memo" and "entries", the size of the row map.
inline void addRowMapLimitColumns()
{
    QTest::addColumn<ListReader>("read");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<int>("entries");
}

// Two rows for a list reply class whose records carry the members of those names, and whose
// list of code 1 and memo "成功" with a number of records listReply makes: under the cap of
// limitRowsCap(), the most records that a reply of records of every member holds
// (RecordRowMap::maxRecords) are read, one record more is "not valid" and gives no rows. The
// class's fields are the entries that one record adds.
template<typename Reply>
void addRowMapLimitRows(const char *name, const std::function<QString(int records)> &listReply,
                        const QStringList &members)
{
    const ScopedEnvironment cap(SoapLimits::ReplyCapVariable, limitRowsCap());
    const int fields = Reply(listReply(1)).getRs().size();
    QVERIFY2(fields > 0, name);
    const int fit = RecordRowMap::maxRecords(members);
    QTest::addRow("%s, records at the limit", name)
        << listReader<Reply>() << listReply(fit) << 1 << QStringLiteral("成功") << fit * fields;
    QTest::addRow("%s, one record past it", name) << listReader<Reply>() << listReply(fit + 1) << -10002 << InvalidMemo << 0;
}

// Reads the current row's text with its list reply class under the cap of limitRowsCap() and
// compares its outcome and entries.
inline void checkRowMapLimitRow()
{
    QFETCH(ListReader, read);
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(QString, memo);
    QFETCH(int, entries);

    const ScopedEnvironment cap(SoapLimits::ReplyCapVariable, limitRowsCap());
    const ListOutcome outcome = read(text);
    QCOMPARE(outcome.code, code);
    QCOMPARE(outcome.memo, memo);
    QCOMPARE(outcome.entries, entries);
}

} // namespace ReplyTest
