#include <soapcall/ReplyValue.h>

#include <QtTest>

class tst_ReplyValue : public QObject
{
    Q_OBJECT

private slots:
    void readsOneValue_data();
    void readsOneValue();
    void keepsMemberOrder();
    void keepsElementOrder();
    void scriptLiteralReadsLikeJson();
    void toInt32_data();
    void toInt32();
    void toString_data();
    void toString();
    void deepNestingIsRefused();
};

void tst_ReplyValue::readsOneValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");

    using T = ReplyValue::Type;
    QTest::newRow("object") << R"({"rtnCode":1,"rtnMemo":"ok"})" << int(T::Object);
    QTest::newRow("blanks around") << " \r\n\t{ \"a\" : [ 1 , 2 ] }\n " << int(T::Object);
    QTest::newRow("empty object") << "{}" << int(T::Object);
    QTest::newRow("array") << "[1,{\"a\":2}]" << int(T::Array);
    QTest::newRow("bare number") << "-12.5e3" << int(T::Number);
    QTest::newRow("bare text") << "'x'" << int(T::String);
    QTest::newRow("null") << "null" << int(T::Null);
    QTest::newRow("true") << "true" << int(T::Boolean);
    QTest::newRow("trailing comma") << "{a:1,}" << int(T::Object);
    QTest::newRow("empty text") << "" << int(T::Invalid);
    QTest::newRow("ABORT") << "ABORT" << int(T::Invalid);
    QTest::newRow("html page") << "<html><body>502 Bad Gateway</body></html>" << int(T::Invalid);
    QTest::newRow("script call") << "{a:1}; alert(1)" << int(T::Invalid);
    QTest::newRow("two values") << "{} {}" << int(T::Invalid);
    QTest::newRow("expression value") << "{a: 1+1}" << int(T::Invalid);
    QTest::newRow("function value") << "{a: function(){}}" << int(T::Invalid);
    QTest::newRow("identifier value") << "{a: b}" << int(T::Invalid);
    QTest::newRow("unclosed object") << "{\"a\":1" << int(T::Invalid);
    QTest::newRow("unclosed text") << "{\"a\":\"x}" << int(T::Invalid);
    QTest::newRow("line break in text") << "{\"a\":\"x\ny\"}" << int(T::Invalid);
    QTest::newRow("missing colon") << "{\"a\" 1}" << int(T::Invalid);
    QTest::newRow("leading zero") << "{\"a\":01}" << int(T::Invalid);
    QTest::newRow("hex number") << "{\"a\":0x10}" << int(T::Invalid);
    QTest::newRow("word glued to keyword") << "nullx" << int(T::Invalid);
    QTest::newRow("lone comma") << "{,}" << int(T::Invalid);
}

void tst_ReplyValue::readsOneValue()
{
    QFETCH(QString, text);
    QFETCH(int, type);
    QCOMPARE(int(ReplyValue::fromText(text).type()), type);
}

void tst_ReplyValue::keepsMemberOrder()
{
    const ReplyValue value = ReplyValue::fromText(R"({"z":1,"a":2,"m":{"y":3,"b":4},"z":5})");
    QStringList names;
    for (const ReplyValue::Member &member : value.members())
        names << member.name;
    // A repeated key keeps its first place and takes its last value, as in a script.
    QCOMPARE(names, QStringList({"z", "a", "m"}));
    QCOMPARE(value.member("z").toString(), QString("5"));
    QCOMPARE(value.member("m").members().first().name, QString("y"));
    QCOMPARE(value.member("Z").type(), ReplyValue::Type::Invalid);
    QVERIFY(ReplyValue::fromText("[1]").members().isEmpty());
}

void tst_ReplyValue::keepsElementOrder()
{
    const ReplyValue value = ReplyValue::fromText(R"([3,{"a":1},null,"x"])");
    QStringList texts;
    for (const ReplyValue &element : value.elements())
        texts << element.toString();
    QCOMPARE(texts, QStringList({"3", "[object Object]", "null", "x"}));
    QCOMPARE(value.elements().at(1).member("a").toString(), QString("1"));
    QVERIFY(ReplyValue::fromText(R"({"0":1})").elements().isEmpty());
    QVERIFY(ReplyValue::fromText("[]").elements().isEmpty());
}

void tst_ReplyValue::scriptLiteralReadsLikeJson()
{
    const ReplyValue script = ReplyValue::fromText(
        "{rtnCode:'1', $key_2 : 'it\\'s \"q\"', 'list':[true,null], nested:{a:'\\u4e2d\\x41'}}");
    const ReplyValue json = ReplyValue::fromText(
        R"({"rtnCode":"1","$key_2":"it's \"q\"","list":[true,null],"nested":{"a":"中A"}})");
    QCOMPARE(script.type(), ReplyValue::Type::Object);
    QCOMPARE(script.members().size(), json.members().size());
    for (int i = 0; i < json.members().size(); ++i) {
        QCOMPARE(script.members().at(i).name, json.members().at(i).name);
        QCOMPARE(script.members().at(i).value.toString(), json.members().at(i).value.toString());
    }
    QCOMPARE(script.member("nested").member("a").toString(), QString("中A"));
}

void tst_ReplyValue::toInt32_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");

    QTest::newRow("integer") << "7" << 7;
    QTest::newRow("fraction cut") << "1.9" << 1;
    QTest::newRow("negative fraction cut toward zero") << "-2.5" << -2;
    QTest::newRow("wraps at 2^32") << "4294967297" << 1;
    QTest::newRow("2^31 wraps negative") << "2147483648" << -2147483647 - 1;
    QTest::newRow("huge exponent") << "1e400" << 0;
    QTest::newRow("text number") << "'1'" << 1;
    QTest::newRow("text with blanks") << "' -42 '" << -42;
    QTest::newRow("text hex") << "'0x1A'" << 26;
    QTest::newRow("text exponent") << "'1e3'" << 1000;
    QTest::newRow("text fraction") << "'.5'" << 0;
    QTest::newRow("empty text") << "''" << 0;
    QTest::newRow("text no number") << "'12abc'" << 0;
    QTest::newRow("text Infinity") << "'Infinity'" << 0;
    QTest::newRow("true") << "true" << 1;
    QTest::newRow("false") << "false" << 0;
    QTest::newRow("null") << "null" << 0;
    QTest::newRow("object") << "{\"a\":1}" << 0;
    QTest::newRow("one-element array") << "[5]" << 5;
    QTest::newRow("two-element array") << "[5,6]" << 0;
}

void tst_ReplyValue::toInt32()
{
    QFETCH(QString, value);
    QFETCH(int, expected);
    const ReplyValue reply = ReplyValue::fromText("{v:" + value + "}");
    QVERIFY(reply.isObject());
    QCOMPARE(reply.member("v").toInt32(), expected);
}

void tst_ReplyValue::toString_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("integer") << "100" << "100";
    QTest::newRow("fraction") << "12.5" << "12.5";
    QTest::newRow("integral double") << "100.0" << "100";
    QTest::newRow("exponent as integer") << "1e3" << "1000";
    QTest::newRow("negative zero") << "-0" << "0";
    QTest::newRow("shortest digits") << "0.1" << "0.1";
    QTest::newRow("small") << "0.000001" << "0.000001";
    QTest::newRow("smaller") << "1.5e-7" << "1.5e-7";
    QTest::newRow("large") << "1e21" << "1e+21";
    QTest::newRow("below 1e21") << "123456789012345678901" << "123456789012345680000";
    QTest::newRow("overflow") << "-1e400" << "-Infinity";
    QTest::newRow("text") << "'abc'" << "abc";
    QTest::newRow("text kept untrimmed") << "' a '" << " a ";
    QTest::newRow("null") << "null" << "null";
    QTest::newRow("true") << "true" << "true";
    QTest::newRow("false") << "false" << "false";
    QTest::newRow("object") << "{}" << "[object Object]";
    QTest::newRow("array") << "[1,'b',null,[2,3]]" << "1,b,,2,3";
}

void tst_ReplyValue::toString()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    const ReplyValue reply = ReplyValue::fromText("{v:" + value + "}");
    QVERIFY(reply.isObject());
    QCOMPARE(reply.member("v").toString(), expected);
}

void tst_ReplyValue::deepNestingIsRefused()
{
    const QString deep = QString(100000, '[') + QString(100000, ']');
    QCOMPARE(ReplyValue::fromText(deep).type(), ReplyValue::Type::Invalid);
    const QString shallow = QString(50, '[') + QString(50, ']');
    QCOMPARE(ReplyValue::fromText(shallow).type(), ReplyValue::Type::Array);
}

QTEST_GUILESS_MAIN(tst_ReplyValue)
#include "tst_ReplyValue.moc"
