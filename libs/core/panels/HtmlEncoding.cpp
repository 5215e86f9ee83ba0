#include "HtmlEncoding_p.h"

#include <QList>

namespace {

constexpr int kPrescanBytes = 1024;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Whether a tag of this name may stand in a page's head.
bool isHeadTag(const QByteArray &name)
{
    static const char *const kNames[] = {"html", "head", "meta", "link", "title", "style", "script",
                                         "noscript", "base", "object", "param", "/title", "/style",
                                         "/script", "/noscript", "/object"};
    for (const char *known : kNames) {
        if (name == known)
            return true;
    }
    return false;
}

// HTML's pre-scan over its first 1,024 bytes, and on past them while the page's head lasts,
// as the engine reads a page's meta tags. The scan moves on at each byte it looks at, a few
// times at most; of names only their first bytes are kept, of values only those of the names
// a meta is read for, so neither time nor memory passes the body's length in proportion.
// Nothing once cancelled, which it looks at every 64 KiB.
class Prescan
{
public:
    Prescan(const QByteArray &body, const std::atomic_bool &cancelled)
        : m_p(body.constData())
        , m_end(body.constData() + body.size())
        , m_headEnd(body.constData() + qMin(body.size(), kPrescanBytes))
        , m_cancelled(cancelled)
        , m_nextLook(m_p)
    {
    }

    QByteArray charset()
    {
        while (m_p < m_end) {
            if (stopped())
                return QByteArray();
            if (startsWith("<!--")) {
                // Ends at the first "-->" whose dashes may be those of "<!--".
                const char *q = m_p + 2;
                while (q + 2 < m_end && !(q[0] == '-' && q[1] == '-' && q[2] == '>'))
                    ++q;
                m_p = q + 3;
            } else if (startsWithNoCase("<meta") && m_p + 5 < m_end && (isSpace(m_p[5]) || m_p[5] == '/')) {
                m_p += 6;
                const QByteArray found = meta();
                if (!found.isEmpty())
                    return found;
            } else if (m_p + 1 < m_end && m_p[0] == '<'
                       && (isLetter(m_p[1]) || (m_p[1] == '/' && m_p + 2 < m_end && isLetter(m_p[2])))) {
                QByteArray tag;
                for (++m_p; m_p < m_end && !isSpace(*m_p) && *m_p != '>'; ++m_p) {
                    if (tag.size() < kKeptName)
                        tag.append(lower(*m_p));
                }
                if (m_p > m_headEnd && !isHeadTag(tag))
                    return QByteArray();
                QByteArray name, value;
                while (attribute(&name, &value, false)) {
                    if (stopped())
                        return QByteArray();
                }
            } else if (startsWith("<!") || startsWith("</") || startsWith("<?")) {
                while (m_p < m_end && *m_p != '>')
                    ++m_p;
                ++m_p;
            } else {
                ++m_p;
            }
        }
        return QByteArray();
    }

private:
    bool startsWith(const char *text) const
    {
        const int n = int(qstrlen(text));
        return m_end - m_p >= n && qstrncmp(m_p, text, uint(n)) == 0;
    }

    bool startsWithNoCase(const char *text) const
    {
        const int n = int(qstrlen(text));
        return m_end - m_p >= n && qstrnicmp(m_p, text, uint(n)) == 0;
    }

    // Whether the scan is to end: cancelled.
    bool stopped()
    {
        if (m_p < m_nextLook)
            return false;
        m_nextLook = m_p + kLookEvery;
        return m_cancelled.load();
    }

    QByteArray meta()
    {
        // Of the names a meta may repeat only the first counts; only these three are read.
        bool seenPragma = false;
        bool seenContent = false;
        bool seenCharset = false;
        bool gotPragma = false;
        enum { Unknown, Needed, NotNeeded } needPragma = Unknown;
        QByteArray charset;
        QByteArray name, value;
        while (attribute(&name, &value, true)) {
            if (stopped())
                return QByteArray();
            bool *const seen = name == "http-equiv" ? &seenPragma
                               : name == "content"  ? &seenContent
                               : name == "charset"  ? &seenCharset
                                                    : nullptr;
            if (!seen || *seen)
                continue;
            *seen = true;
            if (name == "http-equiv") {
                gotPragma = gotPragma || value == "content-type";
            } else if (name == "content" && charset.isEmpty()) {
                charset = fromContent(value);
                if (!charset.isEmpty())
                    needPragma = Needed;
            } else if (name == "charset") {
                charset = value;
                needPragma = NotNeeded;
            }
        }
        // The sets' registry goes with exit: a check its flag stopped looks nothing up.
        if (needPragma == Unknown || (needPragma == Needed && !gotPragma) || m_cancelled.load())
            return QByteArray();
        const HtmlCharset set = HtmlCharset::forLabel(charset);
        if (!set.isValid())
            return QByteArray();
        // A page cannot declare by its own bytes that they are not ASCII's; nor, as the engine
        // reads a meta, x-user-defined, which it takes for windows-1252 there.
        if (set.isWide())
            return "utf-8";
        if (set.name() == "x-user-defined")
            return "windows-1252";
        return charset.trimmed();
    }

    // The next attribute of a tag, its name and value in lower case (the name's first
    // kKeptName bytes; the value only where meta is set and the name is one a meta is read
    // for); false at the tag's end.
    bool attribute(QByteArray *name, QByteArray *value, bool meta)
    {
        name->clear();
        value->clear();
        while (m_p < m_end && (isSpace(*m_p) || *m_p == '/'))
            ++m_p;
        if (m_p >= m_end)
            return false;
        if (*m_p == '>') {
            ++m_p;
            return false;
        }
        for (;; ++m_p) {
            if (m_p >= m_end)
                return true;
            const char c = *m_p;
            if (c == '=' && !name->isEmpty()) {
                ++m_p;
                break;
            }
            if (isSpace(c)) {
                while (m_p < m_end && isSpace(*m_p))
                    ++m_p;
                if (m_p >= m_end || *m_p != '=')
                    return true;
                ++m_p;
                break;
            }
            if (c == '/' || c == '>')
                return true;
            if (name->size() < kKeptName)
                name->append(lower(c));
        }
        const bool kept = meta && (*name == "http-equiv" || *name == "content" || *name == "charset");
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
        if (m_p >= m_end)
            return true;
        if (*m_p == '"' || *m_p == '\'') {
            const char quote = *m_p++;
            const char *const begin = m_p;
            while (m_p < m_end && *m_p != quote)
                ++m_p;
            if (kept)
                appendLower(value, begin, m_p);
            ++m_p;
            return true;
        }
        if (*m_p == '>')
            return true;
        const char *const begin = m_p;
        while (m_p < m_end && !isSpace(*m_p) && *m_p != '>')
            ++m_p;
        if (kept)
            appendLower(value, begin, m_p);
        return true;
    }

    static void appendLower(QByteArray *to, const char *begin, const char *end)
    {
        to->reserve(int(end - begin));
        for (const char *p = begin; p != end; ++p)
            to->append(lower(*p));
    }

    // The set a "content" attribute names after "charset".
    static QByteArray fromContent(const QByteArray &content)
    {
        int at = 0;
        for (;;) {
            at = content.indexOf("charset", at);
            if (at < 0)
                return QByteArray();
            at += 7;
            while (at < content.size() && isSpace(content.at(at)))
                ++at;
            if (at < content.size() && content.at(at) == '=')
                break;
        }
        ++at;
        while (at < content.size() && isSpace(content.at(at)))
            ++at;
        if (at >= content.size())
            return QByteArray();
        const char c = content.at(at);
        if (c == '"' || c == '\'') {
            const int close = content.indexOf(c, at + 1);
            return close < 0 ? QByteArray() : content.mid(at + 1, close - at - 1);
        }
        int end = at;
        while (end < content.size() && !isSpace(content.at(end)) && content.at(end) != ';')
            ++end;
        return content.mid(at, end - at);
    }

    // Longer names are none the scan looks for ("http-equiv", "/noscript").
    static constexpr int kKeptName = 11;
    static constexpr int kLookEvery = 1 << 16;

    const char *m_p;
    const char *const m_end;
    // Past here the scan ends at the first tag of a page's body.
    const char *const m_headEnd;
    const std::atomic_bool &m_cancelled;
    // Where the scan looks at m_cancelled next.
    const char *m_nextLook;
};

} // namespace

QByteArray HtmlEncoding::declared(const QByteArray &body, const std::atomic_bool &cancelled)
{
    return Prescan(body, cancelled).charset();
}

HtmlEncoding::Decoded HtmlEncoding::read(const QByteArray &body, const QByteArray &replyCharset,
                                         const std::atomic_bool &cancelled)
{
    // The engine drops UTF-8's and UTF-32's marks, and reads UTF-16's as its decoder does.
    static const struct { const char *bom; int size; int dropped; const char *set; } kMarks[] = {
        {"\xEF\xBB\xBF", 3, 3, "UTF-8"},
        {"\xFF\xFE\x00\x00", 4, 4, "UTF-32LE"},
        {"\x00\x00\xFE\xFF", 4, 4, "UTF-32BE"},
        {"\xFE\xFF", 2, 0, "UTF-16BE"},
        {"\xFF\xFE", 2, 0, "UTF-16LE"},
    };
    // What comes back once cancelled is for no one, and the sets' registry, which a lookup
    // reads, goes with exit: a check past the end's bound looks nothing up.
    if (cancelled.load())
        return {};
    for (const auto &mark : kMarks) {
        if (body.startsWith(QByteArray::fromRawData(mark.bom, mark.size))) {
            const HtmlCharset set = HtmlCharset::forLabel(mark.set);
            return {set.decode(body.constData() + mark.dropped, body.size() - mark.dropped), set};
        }
    }
    HtmlCharset set = HtmlCharset::forLabel(replyCharset);
    if (!set.isValid())
        set = HtmlCharset::forLabel(declared(body, cancelled));
    if (!set.isValid())
        set = HtmlCharset::windows1252();
    return {set.decode(body.constData(), body.size()), set};
}

QString HtmlEncoding::decode(const QByteArray &body, const QByteArray &replyCharset, const std::atomic_bool &cancelled)
{
    return read(body, replyCharset, cancelled).text;
}
