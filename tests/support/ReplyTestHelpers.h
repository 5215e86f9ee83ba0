#pragma once

#include <QString>
#include <QtTest>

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

} // namespace ReplyTest
