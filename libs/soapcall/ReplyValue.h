#pragma once

#include <QExplicitlySharedDataPointer>
#include <QLatin1String>
#include <QString>
#include <QVector>

// One value of a service's reply text, read as data: strict JSON, plus the two liberties of
// a script object literal that the services use (keys without quotes, texts in single
// quotes). Nothing is ever evaluated. Objects keep their members in the order of the text;
// a repeated key keeps its first place and takes its last value, as in a script.
// Values convert to integers and texts by the script language's own rules.
//
// A value is a handle into what was read of the text (Document, shared by the handles): every
// value, and every member's name, is kept in 16 bytes that refer to its characters there, and
// in 4 bytes more in its array or object (an object of many members keeps a table of its
// names besides, 8 to 16 bytes a member); a text or a name becomes a QString only when asked
// for. So a text costs memory in proportion to its length, whatever its shape
// (bench_soapcall_ReplyReaders measures it), and no count of values limits it. Names are
// compared by a hash under a key of the process's own first, so that no text of names makes a
// search compare a name with many, and a name of escapes is decoded only where it is found.
class ReplyValue
{
public:
    enum class Type { Invalid, Null, Boolean, Number, String, Array, Object };
    class Member;

    ReplyValue();
    ReplyValue(const ReplyValue &other);
    ReplyValue(ReplyValue &&other) noexcept;
    ReplyValue &operator=(const ReplyValue &other);
    ReplyValue &operator=(ReplyValue &&other) noexcept;
    ~ReplyValue();

    // The value the whole text stands for (blanks around it allowed); Invalid otherwise, and on
    // a thread asked to stop (QThread::requestInterruption, looked at every 4,096 values).
    static ReplyValue fromText(const QString &text);

    Type type() const;
    bool isObject() const { return type() == Type::Object; }

    // How many members an object has, or elements an array; 0 for any other value.
    int size() const;
    // The members of an object in text order; none for any other value.
    QVector<Member> members() const;
    // The elements of an array in text order; none for any other value.
    QVector<ReplyValue> elements() const;
    // The member of that name (exact case); Invalid when there is none or this is no object.
    // Takes the same time however many members the object has.
    ReplyValue member(const QString &name) const;
    // How many names (or places of a table of names) the reads and member() of this thread
    // have looked at so far: what the names of a text cost, whatever the machine's speed.
    static quint64 namesLookedAt();

    // ECMAScript ToInt32; an Invalid value gives 0. An array or object gives the number of its
    // text without making the text.
    qint32 toInt32() const;
    // ECMAScript ToString (100 gives "100", null gives "null", [1,[null,"a"]] gives "1,,a", an
    // object "[object Object]"); an Invalid value gives "". An array's text takes its own
    // length alone, up to 5.3 characters a character of the array (empty objects).
    QString toString() const;

private:
    class Document;
    ReplyValue(const Document *document, int node);

    QExplicitlySharedDataPointer<const Document> m_document;
    int m_node = -1;
};

// A member of an object: its name, read from the text when asked for, and its value.
class ReplyValue::Member
{
public:
    QString name() const;
    // Whether the name is that one (exact case), without making it a QString.
    bool isNamed(QLatin1String name) const;
    ReplyValue value() const { return m_value; }

private:
    friend class ReplyValue;
    Member(ReplyValue value, int name) : m_value(std::move(value)), m_name(name) {}

    ReplyValue m_value;
    int m_name;
};

// Made of Qt's movable types alone: a vector of values grows by moving its memory.
Q_DECLARE_TYPEINFO(ReplyValue, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(ReplyValue::Member, Q_MOVABLE_TYPE);
