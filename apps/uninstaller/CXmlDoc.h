#pragma once

#include <QString>

#include <vector>

// A lenient XML reader. The whole document is held once as UTF-16 text; elements are indexed
// as offsets into it and their texts are decoded only when asked for. A document that is not
// well formed still yields every element that could be recognised; each irregularity becomes
// an item of the result log (GetResult()) instead of stopping the parse. Navigation keeps a
// parent, a main and a child position, as in: FindElement() the root, IntoElement(), then
// FindElement() children by name in document order, OutOfElement() to come back.
class CXmlDoc
{
public:
    // File kinds found by LoadFile() (GetDocFlags()).
    enum DocFlag {
        MDF_UTF16LEFILE = 1,
        MDF_UTF8PREAMBLE = 4,
        MDF_UTF16BEFILE = 128
    };

    CXmlDoc();

    // Reads the file in whatever encoding its byte-order mark, its declaration or its bytes
    // tell, then parses it. False when it cannot be read (the document is then empty) or is not
    // well formed.
    bool LoadFile(const QString &path);
    // Parses text as the document; true when it is well formed.
    bool SetDoc(const QString &text);

    QString GetDoc() const { return m_doc; }
    // The items of the last load and parse, as empty elements: <bom encoding="UTF-8"/>...
    QString GetResult() const { return m_result; }
    int GetDocFlags() const { return m_docFlags; }
    bool IsWellFormed() const;

    // Moves to the next following sibling element named name (any name when empty). Plain names
    // only: a path from the root ("/a", "//a") finds nothing; a well-formed bracketed suffix
    // ("a[2]", "a[@id='x']") is accepted but ignored.
    bool FindElement(const QString &name = QString());
    bool IntoElement();
    bool OutOfElement();

    // The decoded value of an attribute of the main element; "" when there is none.
    QString GetAttribute(const QString &name) const;
    // The decoded text of the main element: "" when it has child elements; otherwise its text
    // pieces decoded and its CDATA sections as they stand, comments and instructions left out.
    QString GetElementText() const;

    // Resolves character and entity references as the reader does.
    static QString DecodeText(const QString &text);

private:
    struct ElementPos
    {
        int start = 0;       // offset of "<"
        int length = 0;      // start tag to end of end tag; the start tag alone when unended
        int startTagLength = 0;
        int endTagLength = 0;
        int parent = 0;
        int firstChild = 0;
        int lastChild = 0;
        int next = 0;
    };

    bool ReadFileText(const QString &path);
    bool ParseDocument();
    void appendChild(int parent, int child);
    void closeUnended(int pos);
    QString tagName(int pos) const;
    void addResult(const QString &item, const QString &textName = QString(),
                   const QString &text = QString(), const QString &numberName = QString(),
                   qint64 number = -1);

    QString m_doc;
    QString m_result;
    int m_posParent = 0;
    int m_pos = 0;
    int m_posChild = 0;
    int m_docFlags = 0;
    bool m_wellFormed = false;
    std::vector<ElementPos> m_positions; // [0] is the document itself
};
