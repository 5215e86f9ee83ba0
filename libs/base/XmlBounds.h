#pragma once

#include <QString>

class QByteArray;

// The shape a document from the network must have before QDomDocument reads it. The DOM
// parser recurses once per level of nesting (some 30,000 levels overflow the stack), expands
// internal entities without a bound of its own (one entity of 4,000 characters referenced
// 200,000 times is 800 million characters), compares each attribute of an element with every
// other (100,000 attributes on one element: minutes) and keeps a few hundred bytes per node
// (16.7 million empty elements fit under the SOAP reply cap: 4 GB). So the text is first read
// as the DOM parser will read it and counted in one linear pass (attributes of each start tag,
// nodes), then scanned by Qt's streaming reader, which neither recurses nor expands what it
// has not reached: a DOCTYPE, a count over its limit, or text that scan cannot read refuse the
// document. The XML declaration is the DOM parser's to judge (it takes any version and any
// encoding name there), and namespaces are not checked: a prefix without a declaration passes
// as it passes the DOM parser.
class XmlBounds
{
public:
    // A SOAP answer needs four levels (envelope, body, response, return value), a fault one
    // more for its detail, the configuration documents three.
    static constexpr int MaxDepth = 32;
    // On one element. The streaming reader and the DOM parser compare each attribute of an
    // element with every other: n of them cost n * n comparisons, and an element of 100,000
    // takes minutes. 64 keep an element at some 4,000 comparisons, and a document at most
    // 64 per attribute it holds. The widest element the services send has four (a client
    // entry: name, notice_url, host, port); a SOAP envelope declares its namespaces, about
    // ten where a server declares every one it knows.
    static constexpr int MaxAttributes = 64;
    // Nodes of the DOM: elements, attributes, texts (but those of blanks only, which the DOM
    // parser drops), comments, CDATA sections and processing instructions (the XML declaration
    // too). What limits them is their memory: QDomDocument keeps 209 to 225 bytes per element,
    // text, comment, CDATA section or processing instruction and some 480 per attribute (an
    // element of four attributes: 2,160 bytes), with or without namespaces (bench_base_XmlReaders
    // measures it), besides the characters of their names and values. At most 480 bytes a
    // node, 200,000 nodes cost at most 96 MB beyond the text: a SOAP fault whose detail lists
    // a stack trace of 10,000 frames has 20,000, a configuration document of 10,000 entries in
    // each of its four lists 150,000.
    static constexpr int MaxNodes = 200000;

    // "" when the document may be parsed; otherwise why not ("XML refused: …" or "XML parse
    // error: …"), in English for the debug output and faults.
    // Bytes are read as QDomDocument::setContent(QByteArray) reads them: in the codec that a
    // byte order mark, UTF-16 or UTF-32 shows in the first bytes (else UTF-8), or in the one
    // the XML declaration names where Qt knows that name; bytes that codec cannot decode are
    // read as replacement characters.
    static QString problem(const QByteArray &data);
    // A text is read as QDomDocument::setContent(QString) reads it, whatever its declaration
    // names.
    static QString problem(const QString &text);
};
