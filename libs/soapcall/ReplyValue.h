#pragma once

#include <QSharedPointer>
#include <QString>
#include <QVector>

// One value of a service's reply text, read as data: strict JSON, plus the two liberties of
// a script object literal that the services use (keys without quotes, texts in single
// quotes). Nothing is ever evaluated. Objects keep their members in the order of the text;
// a repeated key keeps its first place and takes its last value, as in a script.
// Values convert to integers and texts by the script language's own rules.
class ReplyValue
{
public:
    enum class Type { Invalid, Null, Boolean, Number, String, Array, Object };
    struct Member;

    // Values one text may hold: every object, array, text, number and literal counts once, a
    // repeated key's too. What limits them is their memory, which a reply cap of 64 MiB would
    // let reach gigabytes (5 million members: 1 GB). A value keeps at most about 252 bytes
    // besides its characters (a member holding an empty object in records of 21 members: the
    // member, its name, the content of its value, its place in the record's name hash), a
    // member of one wide object 204, a record of two members 113 a value, a number 67
    // (bench_soapcall_ReplyReaders measures them), so 410,000 values cost at most 103 MB. An
    // array of 400,000 numbers has 400,001 values, 100,000 records of two members 300,001, an
    // object of 160,000 members 160,001, a list of 5,000 finished batches 90,004.
    static constexpr int MaxValues = 410000;

    ReplyValue() = default;

    // The value the whole text stands for (blanks around it allowed); Invalid otherwise, and
    // so for a text of more than MaxValues values, found as they are read.
    static ReplyValue fromText(const QString &text);

    Type type() const { return m_type; }
    bool isObject() const { return m_type == Type::Object; }

    // The members of an object in text order; none for any other value.
    const QVector<Member> &members() const;
    // The elements of an array in text order; none for any other value.
    const QVector<ReplyValue> &elements() const;
    // The member of that name (exact case); Invalid when there is none or this is no object.
    // Takes the same time however many members the object has.
    ReplyValue member(const QString &name) const;

    // ECMAScript ToInt32; an Invalid value gives 0.
    qint32 toInt32() const;
    // ECMAScript ToString (100 gives "100", null gives "null"); an Invalid value gives "".
    QString toString() const;

private:
    friend class ReplyLiteralReader;
    struct Content;

    double toNumber() const;

    Type m_type = Type::Invalid;
    bool m_boolean = false;
    double m_number = 0;
    QString m_text;
    // The members of an object or the elements of an array, shared by the copies of the value.
    QSharedPointer<const Content> m_content;
};

struct ReplyValue::Member
{
    QString name;
    ReplyValue value;
};

// Made of Qt's movable types alone: a vector of values grows by moving its memory.
Q_DECLARE_TYPEINFO(ReplyValue, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(ReplyValue::Member, Q_MOVABLE_TYPE);
