#include <soapcall/RecordRowMap.h>

#include <QtTest>

class tst_RecordRowMap : public QObject
{
    Q_OBJECT

private slots:
    void rowsNewestFirstWithEveryField_data();
    void rowsNewestFirstWithEveryField();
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
    const QMultiMap<QString, QString> rows = array ? RecordRowMap::read(value.elements(), fields)
                                                   : RecordRowMap::read(value.members(), fields);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.values("id"), QStringList({"2", "1"}));
    QCOMPARE(rows.values("name"), QStringList({"", "甲"}));
}

QTEST_APPLESS_MAIN(tst_RecordRowMap)
#include "tst_RecordRowMap.moc"
