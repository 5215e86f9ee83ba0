#include "HtmlTagScan_p.h"

#include <array>

namespace {

enum State {
    TagName,
    BeforeName,
    Name,
    AfterName,
    BeforeValue,
    DoubleQuoted,
    SingleQuoted,
    Unquoted,
    AfterQuoted,
    SelfClosing,
    StateCount
};

enum Merged { NotMerged = 0, Html = 1, Body = 2 };

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The tags in one state: whether there is any, and whether one of them may be named "html" or
// "body".
struct Tags
{
    bool live = false;
    int merged = NotMerged;
};

// Where a tag in state goes on c (reconsumed characters followed through); StateCount when the
// tag ends. *attributeBegins tells whether c begins an attribute.
State next(State state, char c, bool *attributeBegins)
{
    *attributeBegins = false;
    const bool space = isSpace(c);
    switch (state) {
    case TagName:
        return space ? BeforeName : c == '/' ? SelfClosing : c == '>' ? StateCount : TagName;
    case AfterQuoted:
    case SelfClosing:
        if (state == SelfClosing && c == '>')
            return StateCount;
        Q_FALLTHROUGH();
    case BeforeName:
        if (space)
            return BeforeName;
        if (c == '/')
            return SelfClosing;
        if (c == '>')
            return StateCount;
        *attributeBegins = true;
        return Name;
    case Name:
        return space ? AfterName : c == '/' ? SelfClosing : c == '=' ? BeforeValue : c == '>' ? StateCount : Name;
    case AfterName:
        if (space)
            return AfterName;
        if (c == '/')
            return SelfClosing;
        if (c == '=')
            return BeforeValue;
        if (c == '>')
            return StateCount;
        *attributeBegins = true;
        return Name;
    case BeforeValue:
        return space ? BeforeValue : c == '"' ? DoubleQuoted : c == '\'' ? SingleQuoted : c == '>' ? StateCount : Unquoted;
    case DoubleQuoted:
        return c == '"' ? AfterQuoted : DoubleQuoted;
    case SingleQuoted:
        return c == '\'' ? AfterQuoted : SingleQuoted;
    case Unquoted:
        return space ? BeforeName : c == '>' ? StateCount : Unquoted;
    case StateCount:
        break;
    }
    return StateCount;
}

int mergedName(const char *begin, const char *end)
{
    if (end - begin != 4)
        return NotMerged;
    return qstrnicmp(begin, "html", 4) == 0 ? Html : qstrnicmp(begin, "body", 4) == 0 ? Body : NotMerged;
}

} // namespace

bool HtmlTagScan::fits(const QByteArray &utf8, const std::atomic_bool &cancelled)
{
    std::array<Tags, StateCount> tags{};
    std::array<Tags, StateCount> after{};
    const char *const begin = utf8.constData();
    const char *const end = begin + utf8.size();
    // Where the name of the tag begun last starts: only it can be named "html" or "body" (a
    // name holding "<" is neither).
    const char *nameBegin = nullptr;
    int htmlAttributes = 0;
    int bodyAttributes = 0;
    for (const char *p = begin; p != end; ++p) {
        if (((p - begin) & 0xFFFF) == 0 && cancelled.load())
            return false;
        const char c = *p;
        // A tag begins at "<" and a letter, or at "</" and a letter; its name at the letter.
        if (isLetter(c) && p != begin
            && (p[-1] == '<' || (p[-1] == '/' && p - 1 != begin && p[-2] == '<'))) {
            tags[TagName].live = true;
            nameBegin = p;
        }
        after.fill(Tags());
        for (int s = 0; s < StateCount; ++s) {
            if (!tags[s].live)
                continue;
            bool attributeBegins = false;
            const State to = next(State(s), c, &attributeBegins);
            if (to == StateCount)
                continue;
            Tags moved = tags[s];
            if (s == TagName && to != TagName)
                moved.merged |= mergedName(nameBegin, p);
            if (attributeBegins) {
                htmlAttributes += (moved.merged & Html) ? 1 : 0;
                bodyAttributes += (moved.merged & Body) ? 1 : 0;
            }
            after[to].live = true;
            after[to].merged |= moved.merged;
        }
        tags = after;
        if (htmlAttributes > MaxMergedAttributes || bodyAttributes > MaxMergedAttributes)
            return false;
    }
    return true;
}
