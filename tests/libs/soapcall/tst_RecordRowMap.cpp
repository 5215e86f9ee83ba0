#include <soapcall/RecordRowMap.h>
#include <soapcall/SoapLimits.h>

#include <ChildRow.h>
#include <HostileBodies.h>
#include <ScopedEnvironment.h>

#include <QtTest>

#include <memory>

using namespace HostileBodies;

class tst_RecordRowMap : public QObject
{
    Q_OBJECT

private slots:
    void rowsNewestFirstWithEveryField_data();
    void rowsNewestFirstWithEveryField();
    void manyRecordsAndFieldsAreReadInOnePass_data();
    void manyRecordsAndFieldsAreReadInOnePass();
    void recordsOfEveryFieldFillTheCap_data();
    void recordsOfEveryFieldFillTheCap();
    void threadAskedToStopMakesNoRows();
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
    const QMultiMap<QString, QString> rows = array ? RecordRowMap::read(value, fields, &code, &memo)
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

    // The object of many members is the one record of an array.
    const QByteArray list = body == ManyRecords ? text(Body(body), count) : "[" + text(Body(body), count) + "]";
    const ReplyValue value = ReplyValue::fromText(QString::fromUtf8(list));
    int code = 1;
    QString memo;
    if (body == ManyRecords) {
        const QMultiMap<QString, QString> rows = RecordRowMap::read(value, {"a", "b", "c"}, &code, &memo);
        QCOMPARE(code, 1);
        QCOMPARE(rows.size(), 3 * (count + 1));
        // The last record, {}, comes first.
        QCOMPARE(rows.values("a").mid(0, 2), QStringList({"", "12"}));
        QCOMPARE(rows.values("b").last(), QString("34"));
        return;
    }
    QStringList fields;
    for (const ReplyValue::Member &member : value.elements().first().members())
        fields << member.name();
    const QMultiMap<QString, QString> rows = RecordRowMap::read(value, fields, &code, &memo);
    QCOMPARE(code, 1);
    QCOMPARE(rows.size(), count);
    QCOMPARE(rows.value("k0199999"), QString("1"));
}

// The bound of records is what a reply cap holds of the shortest record that carries every
// field (unquoted names, values of one character): a list of that many such records fits the
// cap and is read whole, one record more is refused. The bound follows the cap.
void tst_RecordRowMap::recordsOfEveryFieldFillTheCap_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("cap");

    QTest::newRow("one field") << QStringList{"id"} << 4096;
    QTest::newRow("a pack's fields") << QStringList{"province", "city", "packno", "inserttime"} << 65536;
    QTest::newRow("a finished task's fields, a larger cap")
        << QStringList{"serialnum", "taskid",   "usercode", "pnumfiletype", "origfilename", "hmzs",     "zcsl",
                       "ycsl",      "wzsl",     "fee_count", "create_time", "finish_time", "state",   "statestr",
                       "price",     "duefee",   "settlefee", "giftfee",    "memo",         "isdeliver", "delivertime"}
        << 1000000;
}

void tst_RecordRowMap::recordsOfEveryFieldFillTheCap()
{
    QFETCH(QStringList, fields);
    QFETCH(int, cap);
    const ScopedEnvironment capSetting(SoapLimits::ReplyCapVariable, QByteArray::number(cap));

    QStringList members;
    for (const QString &field : fields)
        members << field + ":1";
    const QString record = "{" + members.join(',') + "},";
    QCOMPARE(RecordRowMap::smallestRecord(fields), record.size());
    const int most = RecordRowMap::maxRecords(fields);
    QCOMPARE(most, cap / record.size());

    const QString list = "[" + record.repeated(most).chopped(1) + "]";
    QVERIFY(list.size() <= cap);
    int code = 1;
    QString memo;
    const QMultiMap<QString, QString> rows = RecordRowMap::read(ReplyValue::fromText(list), fields, &code, &memo);
    QCOMPARE(code, 1);
    QCOMPARE(rows.size(), most * fields.size());
    QCOMPARE(rows.values(fields.last()).count("1"), most);

    const QString past = "[" + record.repeated(most + 1).chopped(1) + "]";
    QVERIFY(RecordRowMap::read(ReplyValue::fromText(past), fields, &code, &memo).isEmpty());
    QCOMPARE(code, -10002);
    QCOMPARE(memo, QString("参数无效或非法的数据格式"));
}

// A thread asked to stop (a pass as the user signs off) makes no rows of a long list: it ends
// within a few thousand records.
void tst_RecordRowMap::threadAskedToStopMakesNoRows()
{
    const ReplyValue list = ReplyValue::fromText("[" + QString("{\"id\":1},").repeated(99999) + "{\"id\":1}]");
    QCOMPARE(list.size(), 100000);
    for (const bool stopped : {false, true}) {
        int rows = -1;
        std::unique_ptr<QThread> reader(QThread::create([&] {
            if (stopped)
                QThread::currentThread()->requestInterruption();
            int code = 0;
            QString memo;
            rows = RecordRowMap::read(list, {"id"}, &code, &memo).size();
        }));
        reader->start();
        QVERIFY(reader->wait());
        QCOMPARE(rows, stopped ? 0 : 100000);
    }
}

QTEST_GUILESS_MAIN(tst_RecordRowMap)
#include "tst_RecordRowMap.moc"
