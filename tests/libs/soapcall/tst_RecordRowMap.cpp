#include <soapcall/RecordRowMap.h>

#include <ChildRow.h>
#include <HostileBodies.h>

#include <QtTest>

using namespace HostileBodies;

class tst_RecordRowMap : public QObject
{
    Q_OBJECT

private slots:
    void rowsNewestFirstWithEveryField_data();
    void rowsNewestFirstWithEveryField();
    void manyRecordsAndFieldsAreReadInOnePass_data();
    void manyRecordsAndFieldsAreReadInOnePass();
};

void tst_RecordRowMap::rowsNewestFirstWithEveryField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("array");

    QTest::newRow("members of the reply") << R"({"a":{"id":1,"name":"甲","x":9},"b":{"id":"2"}})" << false;
    QTest::newRow("elements of an array") << R"([{"id":1,"name":"甲","x":9},{"id":"2"}])" << true;
}

// Every record adds every field once, "" for one it lacks and nothing for other members;
// the last record comes first.
void tst_RecordRowMap::rowsNewestFirstWithEveryField()
{
    QFETCH(QString, text);
    QFETCH(bool, array);

    const ReplyValue value = ReplyValue::fromText(text);
    const QStringList fields = {"id", "name"};
    int code = 1;
    QString memo = "成功";
    const QMultiMap<QString, QString> rows = array ? RecordRowMap::read(value.elements(), fields, &code, &memo)
                                                   : RecordRowMap::read(value.members(), fields, &code, &memo);
    QCOMPARE(code, 1);
    QCOMPARE(memo, QString("成功"));
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.values("id"), QStringList({"2", "1"}));
    QCOMPARE(rows.values("name"), QStringList({"", "甲"}));
}

// A few megabytes of records, or one record read for each of its many members, within the
// limits of a reply's values and of a row map: a lookup that searches the members in order
// runs past the test's time limit.
void tst_RecordRowMap::manyRecordsAndFieldsAreReadInOnePass_data()
{
    QTest::addColumn<int>("count");
    addColumn();
    addRows(QString(), {ManyRecords}, 130000);
    addRows(QString(), {ManyMembers}, 200000);
}

void tst_RecordRowMap::manyRecordsAndFieldsAreReadInOnePass()
{
    KOV_RUN_ROW_IN_CHILD(400);
    QFETCH(int, count);
    QFETCH(int, body);

    const ReplyValue value = ReplyValue::fromText(QString::fromUtf8(text(Body(body), count)));
    int code = 1;
    QString memo;
    if (body == ManyRecords) {
        const QMultiMap<QString, QString> rows = RecordRowMap::read(value.elements(), {"a", "b", "c"}, &code, &memo);
        QCOMPARE(code, 1);
        QCOMPARE(rows.size(), 3 * (count + 1));
        // The last record, {}, comes first.
        QCOMPARE(rows.values("a").mid(0, 2), QStringList({"", "12"}));
        QCOMPARE(rows.values("b").last(), QString("34"));
        return;
    }
    QStringList fields;
    for (const ReplyValue::Member &member : value.members())
        fields << member.name;
    const QMultiMap<QString, QString> rows = RecordRowMap::read(QVector<ReplyValue>{value}, fields, &code, &memo);
    QCOMPARE(code, 1);
    QCOMPARE(rows.size(), count);
    QCOMPARE(rows.value("k0199999"), QString("1"));
}

QTEST_GUILESS_MAIN(tst_RecordRowMap)
#include "tst_RecordRowMap.moc"
