#include <soapcall/ReplyValue.h>

#include <ChildRow.h>
#include <HostileBodies.h>

#include <QtTest>

#include <memory>

using namespace HostileBodies;

namespace {

// What a text reads as: the size of the object or array, or "refused".
QString shapeOf(const ReplyValue &value)
{
    if (value.isObject())
        return QString("object of %1 members").arg(value.members().size());
    if (value.type() == ReplyValue::Type::Array)
        return QString("array of %1 elements").arg(value.elements().size());
    return value.type() == ReplyValue::Type::Invalid ? QString("refused") : QString("one value");
}

// text as a quoted text of a reply, so that reading it back gives text again: every
// character but printable ASCII escaped.
QString quoted(const QString &text)
{
    QString quoted = "\"";
    for (const QChar c : text) {
        const bool plain = c >= ' ' && c <= '~' && c != '"' && c != '\\';
        quoted += plain ? QString(c) : QString("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
    }
    return quoted + '"';
}

// The hostile names of a few megabytes and what a reader must find among them.
enum NameShape {
    LongEscapedName, // one name of count escapes, then a one-letter name count times
    LineContinuations, // one name of count escaped line ends and a letter, then the letter alone
    CollidingNames, // count names of one hash under qHash
};

QString namesText(NameShape shape, int count)
{
    QString text = "{";
    switch (shape) {
    case LongEscapedName:
        text += '"' + QString("\\u0062").repeated(count) + "\":0";
        text += QString(",\"a\":1").repeated(count);
        break;
    case LineContinuations:
        text += '"' + QString("\\\n").repeated(count) + "a\":0";
        text += QString(",\"a\":1").repeated(count);
        break;
    case CollidingNames:
        for (int i = 0; i < count; ++i)
            text += HostileBodies::collidingName(i) + ':' + QString::number(i) + ',';
        break;
    }
    return text + '}';
}

// The arrays of a few megabytes that a reply may give where it should give a number or a
// text, each under "rtnCode".
enum ArrayShape {
    FlatNumbers, // count ones
    NestedNumbers, // count ones in an array 190 deep
    Objects, // count empty objects
};

QString arraysText(ArrayShape shape, int count)
{
    switch (shape) {
    case FlatNumbers: return "{\"rtnCode\":[" + QString("1,").repeated(count - 1) + "1]}";
    case NestedNumbers:
        return "{\"rtnCode\":" + QString("[").repeated(190) + QString("1,").repeated(count - 1) + '1'
               + QString("]").repeated(190) + '}';
    case Objects: return "{\"rtnCode\":[" + QString("{},").repeated(count - 1) + "{}]}";
    }
    return QString();
}

} // namespace

class tst_ReplyValue : public QObject
{
    Q_OBJECT

private slots:
    void readsOneValue_data();
    void readsOneValue();
    void keepsMemberOrder();
    void keepsMemberOrderOfWideObjects();
    void keepsElementOrder();
    void numberForms_data();
    void numberForms();
    void scriptLiteralReadsLikeJson();
    void toInt32_data();
    void toInt32();
    void toString_data();
    void toString();
    void deepNestingIsRefused();
    void threadAskedToStopReadsNoFurther();
    void nestedValuesKeepTheirOwnMembers();
    void hostileShapesAreReadInOnePass_data();
    void hostileShapesAreReadInOnePass();
    void hostileNamesAreComparedInOnePass_data();
    void hostileNamesAreComparedInOnePass();
    void namesOfOnePlaceUnderAKnownKeyCostAFewLooksEach_data();
    void namesOfOnePlaceUnderAKnownKeyCostAFewLooksEach();
    void arraysBecomeNumbersWithoutTheirTexts_data();
    void arraysBecomeNumbersWithoutTheirTexts();
    void arraysBecomeTextsInOnePass_data();
    void arraysBecomeTextsInOnePass();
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
    // A script's blanks, and no others.
    QTest::newRow("line separator and ideographic space")
        << QString("{") + QChar(0x2028) + "a:1" + QChar(0x3000) + "}" << int(T::Object);
    QTest::newRow("next line") << QString("{") + QChar(0x85) + "a:1}" << int(T::Invalid);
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
        names << member.name();
    // A repeated key keeps its first place and takes its last value, as in a script.
    QCOMPARE(names, QStringList({"z", "a", "m"}));
    QCOMPARE(value.member("z").toString(), QString("5"));
    QCOMPARE(value.member("m").members().first().name(), QString("y"));
    QCOMPARE(value.member("Z").type(), ReplyValue::Type::Invalid);
    QVERIFY(ReplyValue::fromText("[1]").members().isEmpty());
}

// Past a few members an object finds its names by a hash: order, repeats and lookups stay.
void tst_ReplyValue::keepsMemberOrderOfWideObjects()
{
    QString text = "{";
    for (int i = 0; i < 40; ++i)
        text += QString("n%1:%2,").arg(39 - i).arg(i);
    text += "n39:'first again',n0:'last again',n7:null}";
    const ReplyValue value = ReplyValue::fromText(text);
    QCOMPARE(value.members().size(), 40);
    for (int i = 0; i < 40; ++i) {
        const QString name = QString("n%1").arg(39 - i);
        QCOMPARE(value.members().at(i).name(), name);
        QCOMPARE(value.member(name).toString(), value.members().at(i).value().toString());
    }
    QCOMPARE(value.member("n39").toString(), QString("first again"));
    QCOMPARE(value.member("n0").toString(), QString("last again"));
    QCOMPARE(value.member("n7").type(), ReplyValue::Type::Null);
    QCOMPARE(value.member("n20").toString(), QString("19"));
    QCOMPARE(value.member("n40").type(), ReplyValue::Type::Invalid);
    QCOMPARE(value.member("N1").type(), ReplyValue::Type::Invalid);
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
        QCOMPARE(script.members().at(i).name(), json.members().at(i).name());
        QCOMPARE(script.members().at(i).value().toString(), json.members().at(i).value().toString());
    }
    QCOMPARE(script.member("nested").member("a").toString(), QString("中A"));

    // A name of escapes is the name it stands for.
    const ReplyValue escaped = ReplyValue::fromText("{'r\\u0074nCode':1,'a\\\nb':2}");
    QVERIFY(escaped.members().first().isNamed(QLatin1String("rtnCode")));
    QVERIFY(!escaped.members().first().isNamed(QLatin1String("rtnCodf")));
    QCOMPARE(escaped.member("rtnCode").toInt32(), 1);
    QCOMPARE(escaped.member("ab").toInt32(), 2);
    QCOMPARE(escaped.members().last().name(), QString("ab"));
}

// Every form of a number literal, read or refused: JSON's own, nothing more.
void tst_ReplyValue::numberForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // the number as text; "" when the text is refused

    QTest::newRow("zero") << "[0]" << "0";
    QTest::newRow("negative zero") << "[-0]" << "0";
    QTest::newRow("integer") << "[120]" << "120";
    QTest::newRow("negative") << "[-7]" << "-7";
    QTest::newRow("fraction") << "[0.25]" << "0.25";
    QTest::newRow("exponent") << "[1e5]" << "100000";
    QTest::newRow("upper exponent with sign") << "[1E+5]" << "100000";
    QTest::newRow("negative exponent") << "[25e-1]" << "2.5";
    QTest::newRow("everything") << "[-12.5e3]" << "-12500";
    QTest::newRow("many digits") << "[123456789012345678901]" << "123456789012345680000";
    QTest::newRow("beyond a double") << "[1e400]" << "Infinity";
    QTest::newRow("below a double") << "[1e-400]" << "0";
    QTest::newRow("blanks around") << "[ 3 ,4]" << "3";
    QTest::newRow("leading zero") << "[01]" << "";
    QTest::newRow("two zeros") << "[00]" << "";
    QTest::newRow("plus sign") << "[+1]" << "";
    QTest::newRow("minus alone") << "[-]" << "";
    QTest::newRow("minus and blank") << "[- 1]" << "";
    QTest::newRow("minus and letter") << "[-a]" << "";
    QTest::newRow("point without fraction") << "[1.]" << "";
    QTest::newRow("point without integer") << "[.5]" << "";
    QTest::newRow("point and exponent") << "[1.e5]" << "";
    QTest::newRow("two points") << "[1.2.3]" << "";
    QTest::newRow("exponent without digits") << "[1e]" << "";
    QTest::newRow("exponent with sign only") << "[1e+]" << "";
    QTest::newRow("letter after") << "[1x]" << "";
    QTest::newRow("letter after exponent") << "[1.5e3x]" << "";
    QTest::newRow("underscore after") << "[1_]" << "";
    QTest::newRow("dollar after") << "[1$]" << "";
    QTest::newRow("Chinese letter after") << "[1中]" << "";
    QTest::newRow("other digit after") << QString("[1") + QChar(0x0663) + "]" << "";
    QTest::newRow("other digit alone") << QString("[") + QChar(0x0663) + "]" << "";
    QTest::newRow("hex") << "[0x10]" << "";
    QTest::newRow("Infinity") << "[Infinity]" << "";
    QTest::newRow("NaN") << "[NaN]" << "";
    // As the reader has always read them: a number with an unpaired surrogate anywhere after it
    // is refused, one before it or a surrogate pair is not.
    QTest::newRow("unpaired surrogate after")
        << QString("[1,'") + QChar(0xD800) + "']" << "";
    QTest::newRow("unpaired low surrogate after")
        << QString("[1,'") + QChar(0xDC00) + "']" << "";
    QTest::newRow("unpaired surrogate before")
        << QString("['") + QChar(0xD800) + "',1]" << QString(QChar(0xD800));
    QTest::newRow("surrogate pair after")
        << QString("[1,'") + QChar(0xD83D) + QChar(0xDE00) + "']" << "1";
}

void tst_ReplyValue::numberForms()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const ReplyValue value = ReplyValue::fromText(text);
    if (expected.isEmpty()) {
        QCOMPARE(value.type(), ReplyValue::Type::Invalid);
        return;
    }
    QCOMPARE(value.type(), ReplyValue::Type::Array);
    QCOMPARE(value.elements().first().toString(), expected);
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
    QTest::newRow("text signed Infinity") << "'-Infinity'" << 0;
    QTest::newRow("text point without fraction") << "'7.'" << 7;
    QTest::newRow("text point without integer") << "'-.5e1'" << -5;
    QTest::newRow("text plus sign") << "'+.5e1'" << 5;
    QTest::newRow("text upper hex") << "'0X1f'" << 31;
    QTest::newRow("text hex without digits") << "'0x'" << 0;
    QTest::newRow("text hex with a sign") << "'-0x1F'" << 0;
    QTest::newRow("text hex and a letter") << "'0x1g'" << 0;
    QTest::newRow("text exponent without digits") << "'1e'" << 0;
    QTest::newRow("text exponent with sign only") << "'1e+'" << 0;
    QTest::newRow("text point alone") << "'.'" << 0;
    QTest::newRow("text two numbers") << "'1 2'" << 0;
    QTest::newRow("text other blanks") << "'\\u00a0\\t7\\ufeff\\n'" << 7;
    QTest::newRow("text separators") << "'\\u2028\\u20097\\u3000\\u2029'" << 7;
    QTest::newRow("text next line, no blank") << "'\\u00857'" << 0;
    QTest::newRow("text other digit") << QString("'") + QChar(0x0663) + "'" << 0;
    QTest::newRow("true") << "true" << 1;
    QTest::newRow("false") << "false" << 0;
    QTest::newRow("null") << "null" << 0;
    QTest::newRow("object") << "{\"a\":1}" << 0;
    // An array or object reads as the number its text stands for.
    QTest::newRow("one-element array") << "[5]" << 5;
    QTest::newRow("two-element array") << "[5,6]" << 0;
    QTest::newRow("empty array") << "[]" << 0;
    QTest::newRow("array of a fraction") << "[-2.9]" << -2;
    QTest::newRow("array of a wrapping number") << "[4294967297]" << 1;
    QTest::newRow("array of many digits") << "[12345678901234567890]" << -350287872;
    QTest::newRow("array of a huge number") << "[1e400]" << 0;
    QTest::newRow("array of a text") << "['0x1A']" << 26;
    QTest::newRow("array of a text with blanks") << "[' 12\\n']" << 12;
    QTest::newRow("array of an escaped text") << "['\\u0031\\u0032']" << 12;
    QTest::newRow("array of an empty text") << "['']" << 0;
    QTest::newRow("array of true") << "[true]" << 0;
    QTest::newRow("array of null") << "[null]" << 0;
    QTest::newRow("array of an object") << "[{a:1}]" << 0;
    QTest::newRow("nested one-element arrays") << "[[[' 3 ']]]" << 3;
    QTest::newRow("nested empty arrays") << "[[[]]]" << 0;
    QTest::newRow("two empty arrays") << "[[],[]]" << 0;
    QTest::newRow("nested array of two") << "[[5,6]]" << 0;
    QTest::newRow("array nested 200 deep") << QString("[").repeated(199) + "7" + QString("]").repeated(199) << 7;
}

void tst_ReplyValue::toInt32()
{
    QFETCH(QString, value);
    QFETCH(int, expected);
    const ReplyValue reply = ReplyValue::fromText("{v:" + value + "}");
    QVERIFY(reply.isObject());
    const ReplyValue v = reply.member("v");
    QCOMPARE(v.toInt32(), expected);
    // An array or object gives what its text gives.
    if (v.type() == ReplyValue::Type::Array || v.isObject())
        QCOMPARE(ReplyValue::fromText(quoted(v.toString())).toInt32(), expected);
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
    QTest::newRow("fifteen digits") << "-999999999999999" << "-999999999999999";
    QTest::newRow("sixteen digits past a double's") << "9007199254740993" << "9007199254740992";
    QTest::newRow("overflow") << "-1e400" << "-Infinity";
    QTest::newRow("text") << "'abc'" << "abc";
    QTest::newRow("text kept untrimmed") << "' a '" << " a ";
    QTest::newRow("null") << "null" << "null";
    QTest::newRow("true") << "true" << "true";
    QTest::newRow("false") << "false" << "false";
    QTest::newRow("object") << "{}" << "[object Object]";
    // An array's elements joined by commas, null as nothing, arrays inside it alike.
    QTest::newRow("array") << "[1,'b',null,[2,3]]" << "1,b,,2,3";
    QTest::newRow("empty array") << "[]" << "";
    QTest::newRow("array of null") << "[null]" << "";
    QTest::newRow("array of nulls") << "[null,null]" << ",";
    QTest::newRow("nested arrays") << "[[1,[2,[3]]],[],[null],[[]],4]" << "1,2,3,,,,4";
    QTest::newRow("array of objects") << "[{},{a:[1]}]" << "[object Object],[object Object]";
    QTest::newRow("array of booleans and texts")
        << "[true,false,'a,b','\\u4e2d\\x41','']" << "true,false,a,b,中A,";
    QTest::newRow("array of numbers")
        << "[1e21,0.1,-0,1e400,100.0,-7,1.5e-7]" << "1e+21,0.1,0,Infinity,100,-7,1.5e-7";
    QTest::newRow("array nested 200 deep")
        << QString("[").repeated(199) + "'x',1" + QString("]").repeated(199) << "x,1";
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

// A thread asked to stop (a pass as the user signs off) reads no further than a few thousand
// values of a long reply: the text reads as no value.
void tst_ReplyValue::threadAskedToStopReadsNoFurther()
{
    const QString text = "[" + QString("{\"a\":1},").repeated(99999) + "{\"a\":1}]";
    for (const bool stopped : {false, true}) {
        ReplyValue::Type read = ReplyValue::Type::Null;
        std::unique_ptr<QThread> reader(QThread::create([&] {
            if (stopped)
                QThread::currentThread()->requestInterruption();
            read = ReplyValue::fromText(text).type();
        }));
        reader->start();
        QVERIFY(reader->wait());
        QCOMPARE(read, stopped ? ReplyValue::Type::Invalid : ReplyValue::Type::Array);
    }
}

// Objects and arrays read inside one another each keep their own members and elements, in
// order: narrow objects searched in order, wide ones through their table, which grows as
// they do; a repeated name keeps its first place and takes its last value at every level.
void tst_ReplyValue::nestedValuesKeepTheirOwnMembers()
{
    QStringList outer;
    for (int i = 0; i < 40; ++i) {
        QStringList inner;
        for (int j = 0; j < 3 + i; ++j)
            inner << QString("n%1:[%2,%3,{m:'%2.%3'}]").arg(j).arg(i).arg(j);
        inner << "n0:'last'";
        outer << QString("n%1:{%2}").arg(i).arg(inner.join(','));
    }
    outer << "n5:'again'";
    const ReplyValue value = ReplyValue::fromText("{" + outer.join(',') + "}");

    QCOMPARE(value.size(), 40);
    QCOMPARE(value.members().at(5).name(), QString("n5"));
    QCOMPARE(value.member("n5").toString(), QString("again"));
    for (int i = 0; i < 40; ++i) {
        if (i == 5)
            continue;
        const ReplyValue inner = value.member(QString("n%1").arg(i));
        QCOMPARE(value.members().at(i).name(), QString("n%1").arg(i));
        QCOMPARE(inner.size(), 3 + i);
        QCOMPARE(inner.members().first().value().toString(), QString("last"));
        for (int j = 1; j < 3 + i; ++j) {
            const ReplyValue list = inner.member(QString("n%1").arg(j));
            QCOMPARE(list.size(), 3);
            QCOMPARE(list.elements().at(0).toInt32(), i);
            QCOMPARE(list.elements().at(1).toInt32(), j);
            QCOMPARE(list.elements().at(2).member("m").toString(), QString("%1.%2").arg(i).arg(j));
        }
        QCOMPARE(inner.member(QString("n%1").arg(3 + i)).type(), ReplyValue::Type::Invalid);
    }
}

// Each shape of a few megabytes, read in a child process: a reader that compares every
// member with every other, or checks the rest of the text for each number, runs past the
// test's time limit, and one that keeps more than some 20 bytes a byte of text passes the
// child's bound of memory. The shapes at the SOAP reply cap are the benchmark's
// (bench_soapcall_ReplyReaders).
void tst_ReplyValue::hostileShapesAreReadInOnePass_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("read"); // what the text reads as
    addColumn();

    addRows(QString(), {ManyMembers}, 400000, QString("object of 400000 members"));
    addRows(QString(), {RepeatedKey}, 400000, QString("object of 1 members"));
    addRows(QString(), {ManyNumbers}, 400000, QString("array of 400001 elements"));
    addRows(QString(), {ManyRecords}, 130000, QString("array of 130001 elements"));
    addRows(QString(), {RealisticRecords}, 10000, QString("object of 10003 members"));
    addRows(QString(), {LongNumber}, 4000000, QString("array of 1 elements"));
    addRows(QString(), {LongWord}, 4000000, QString("object of 1 members"));
    addRows(QString(), {DigitsThenLetter}, 4000000, QString("object of 2 members"));
}

void tst_ReplyValue::hostileShapesAreReadInOnePass()
{
    QFETCH(int, count);
    QFETCH(QString, read);
    QFETCH(int, body);
    const QByteArray bytes = text(Body(body), count);
    // The test program's own memory, and 20 bytes a byte of the text (its bytes and its
    // characters included).
    KOV_RUN_ROW_IN_CHILD(64 + 20 * bytes.size() / (1024 * 1024));

    const QString input = QString::fromUtf8(bytes);
    const ReplyValue value = ReplyValue::fromText(input);
    QCOMPARE(shapeOf(value), read);
    if (!value.isObject() && value.type() != ReplyValue::Type::Array)
        return;
    switch (body) {
    case ManyMembers:
        QCOMPARE(value.members().last().name(), QString("k0399999"));
        QCOMPARE(value.member("k0200000").toInt32(), 1);
        break;
    case RepeatedKey:
        QCOMPARE(value.member("k").toInt32(), 2);
        break;
    case ManyRecords:
        QCOMPARE(value.elements().at(129999).member("b").toInt32(), 34);
        break;
    case RealisticRecords:
        QCOMPARE(value.member("9999").member("batchid").toString(), QString("B20269999"));
        break;
    case LongNumber:
        QCOMPARE(value.elements().first().toString(), QString("Infinity"));
        break;
    case DigitsThenLetter:
        QCOMPARE(value.member("rtnCode").toInt32(), 0);
        break;
    default:
        break;
    }
}

// A name read, or looked up, is compared with another only where their hashes agree, under a
// hash that no text can make agree without the process's own key, and a name of escapes is
// decoded once for each time it is found: a reader that decodes a long name for every
// comparison, or compares names of one qHash with one another, runs past the test's time limit.
void tst_ReplyValue::hostileNamesAreComparedInOnePass_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("read"); // what the text reads as

    QTest::newRow("long escaped name, then a short name repeated")
        << int(LongEscapedName) << 250000 << QString("object of 2 members");
    QTest::newRow("name of escaped line ends, then its letter repeated")
        << int(LineContinuations) << 500000 << QString("object of 1 members");
    QTest::newRow("names of one qHash")
        << int(CollidingNames) << 150000 << QString("object of 150000 members");
}

void tst_ReplyValue::hostileNamesAreComparedInOnePass()
{
    QFETCH(int, shape);
    QFETCH(int, count);
    QFETCH(QString, read);
    const QString input = namesText(NameShape(shape), count);
    KOV_RUN_ROW_IN_CHILD(64 + 20 * input.size() / (1024 * 1024));

    const ReplyValue value = ReplyValue::fromText(input);
    QCOMPARE(shapeOf(value), read);
    switch (shape) {
    case LongEscapedName:
        QCOMPARE(value.member("a").toInt32(), 1);
        QCOMPARE(value.member(QString(count, 'b')).toInt32(), 0);
        QCOMPARE(value.members().first().name(), QString(count, 'b'));
        QVERIFY(value.members().last().isNamed(QLatin1String("a")));
        break;
    case LineContinuations:
        QCOMPARE(value.member("a").toInt32(), 1);
        QVERIFY(value.members().first().isNamed(QLatin1String("a")));
        break;
    case CollidingNames: {
        const QVector<ReplyValue::Member> members = value.members();
        for (int i = 0; i < count; i += 997) {
            const QString name = ReplyValue::fromText(HostileBodies::collidingName(i)).toString();
            QCOMPARE(members.at(i).name(), name);
            QCOMPARE(value.member(name).toInt32(), i);
        }
        break;
    }
    }
}

// Names that a hash under a known key (0, 0) would all place at one place of an object's table
// of names are read and found in a few looks each: the key is the process's own, so a reply
// cannot choose names that meet. A known key makes the read look at every name before each.
void tst_ReplyValue::namesOfOnePlaceUnderAKnownKeyCostAFewLooksEach_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("bits"); // of the object's table of names

    QTest::newRow("250 names, a table of 512 places") << 250 << 9;
    QTest::newRow("1000 names, a table of 2048 places") << 1000 << 11;
}

void tst_ReplyValue::namesOfOnePlaceUnderAKnownKeyCostAFewLooksEach()
{
    QFETCH(int, count);
    QFETCH(int, bits);
    const QStringList names = HostileBodies::namesOfOnePlace(count, bits);
    QString text = "{";
    for (int i = 0; i < count; ++i)
        text += '"' + names.at(i) + "\":" + QString::number(i) + ',';
    text += "\"end\":0}";

    const quint64 before = ReplyValue::namesLookedAt();
    const ReplyValue value = ReplyValue::fromText(text);
    for (int i = 0; i < count; ++i)
        QCOMPARE(value.member(names.at(i)).toInt32(), i);
    const quint64 looks = ReplyValue::namesLookedAt() - before;

    QCOMPARE(value.size(), count + 1);
    // A read enters each name into the tables the object grows through, and a search finds it:
    // a few looks each, where names that met would take count * count / 2 in all.
    QVERIFY2(looks <= quint64(16 * count), qPrintable(QString("%1 looks for %2 names").arg(looks).arg(count)));
}

// What an array of a few megabytes may take read, in a child: 12 bytes a byte of its text
// (the text's 2 and the document's 10 for an array of one-digit numbers, its worst shape).
constexpr int ReadBytesPerCharacter = 12;

void addArrayRows()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("length"); // of the text
    QTest::addColumn<QString>("head"); // the text's first characters

    QTest::newRow("flat numbers") << int(FlatNumbers) << 4000000 << 7999999 << QString("1,1,");
    QTest::newRow("numbers 190 deep") << int(NestedNumbers) << 4000000 << 7999999 << QString("1,1,");
    QTest::newRow("objects") << int(Objects) << 4000000 << 63999999 << QString("[object Object],[object Object],");
}

// A number where the reply gives an array takes nothing but the array: the text of an array
// of empty objects, which a reader of the number through its text would make, is 5.3
// characters a character of the array, and passes the child's bound.
void tst_ReplyValue::arraysBecomeNumbersWithoutTheirTexts_data()
{
    addArrayRows();
}

void tst_ReplyValue::arraysBecomeNumbersWithoutTheirTexts()
{
    QFETCH(int, shape);
    QFETCH(int, count);
    const QString input = arraysText(ArrayShape(shape), count);
    KOV_RUN_ROW_IN_CHILD(64 + qint64(ReadBytesPerCharacter) * input.size() / (1024 * 1024));

    QCOMPARE(ReplyValue::fromText(input).member("rtnCode").toInt32(), 0);
}

// The text of an array appends each element's text once, into room of the text's length: a
// reader that makes lists of the elements and of their texts at every level passes the
// child's bound of the array and its text.
void tst_ReplyValue::arraysBecomeTextsInOnePass_data()
{
    addArrayRows();
}

void tst_ReplyValue::arraysBecomeTextsInOnePass()
{
    QFETCH(int, shape);
    QFETCH(int, count);
    QFETCH(int, length);
    QFETCH(QString, head);
    const QString input = arraysText(ArrayShape(shape), count);
    KOV_RUN_ROW_IN_CHILD(64 + (qint64(ReadBytesPerCharacter) * input.size() + 2 * qint64(length)) / (1024 * 1024));

    const QString text = ReplyValue::fromText(input).member("rtnCode").toString();
    QCOMPARE(text.size(), length);
    QVERIFY(text.startsWith(head));
    QVERIFY(text.endsWith(head.chopped(1)));
}

QTEST_GUILESS_MAIN(tst_ReplyValue)
#include "tst_ReplyValue.moc"
