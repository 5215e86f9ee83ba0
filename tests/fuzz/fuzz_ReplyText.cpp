// The reply text of every service call: ReplyValue reads it as data and ReplyText takes the
// outcome from it.

#include "FuzzSupport.h"

#include <soapcall/ReplyText.h>
#include <soapcall/ReplyValue.h>
#include <soapcall/constants.h>

#include <QSet>

namespace {

// Every value converts, an object finds each of its members by name, and the sizes agree.
void visit(const ReplyValue &value)
{
    value.toString();
    value.toInt32();
    FUZZ_CHECK(value.isObject() || value.members().isEmpty());
    FUZZ_CHECK(value.type() == ReplyValue::Type::Array || value.elements().isEmpty());
    QSet<QString> names;
    for (const ReplyValue::Member &member : value.members()) {
        const QString name = member.name();
        FUZZ_CHECK(!names.contains(name));
        names.insert(name);
        // A name of Latin-1 characters is told without making it a text, escapes or not.
        const QByteArray latin1 = name.toLatin1();
        FUZZ_CHECK(QString::fromLatin1(latin1) != name || member.isNamed(QLatin1String(latin1)));
        FUZZ_CHECK(value.member(name).type() == member.value().type());
        FUZZ_CHECK(member.value().type() != ReplyValue::Type::Invalid);
        visit(member.value());
    }
    FUZZ_CHECK(value.size() == value.members().size() + value.elements().size());
    for (const ReplyValue &element : value.elements()) {
        FUZZ_CHECK(element.type() != ReplyValue::Type::Invalid);
        visit(element);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::ensureApplication();
    const QString text = QString::fromUtf8(FuzzSupport::bytes(data, size));
    const ReplyValue value = ReplyValue::fromText(text);
    visit(value);

    // The code is the reply's own "rtnCode", or one of the fixed outcomes.
    int expected = ReplyText::InvalidFormat;
    if (text.isEmpty())
        expected = ReplyText::NetworkUnavailable;
    else if (text == QLatin1String(SoapCallConstants::AbortText))
        expected = ReplyText::Aborted;
    else if (value.member(QStringLiteral("rtnCode")).type() != ReplyValue::Type::Invalid)
        expected = value.member(QStringLiteral("rtnCode")).toInt32();

    int code = 1;
    QString memo;
    QString dataText;
    int count = -1;
    const QVector<ReplyValue::Member> rest =
        ReplyText(text).read(&code, &memo, {{"rtnData", &dataText}, {"count", &count}});
    FUZZ_CHECK(code == expected);
    for (const ReplyValue::Member &member : rest) {
        FUZZ_CHECK(!member.isNamed(QLatin1String("rtnCode")) && !member.isNamed(QLatin1String("rtnMemo"))
                   && !member.isNamed(QLatin1String("rtnData")) && !member.isNamed(QLatin1String("count")));
    }
    FUZZ_CHECK(rest.size() <= value.members().size());
    return 0;
}
