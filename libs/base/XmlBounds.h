#pragma once

#include <QString>

class QByteArray;

// The shape a document from the network must have before QDomDocument reads it. The DOM
// parser recurses once per level of nesting (some 30,000 levels overflow the stack), expands
// internal entities without a bound of its own (one entity of 4,000 characters referenced
// 200,000 times is 800 million characters), compares each attribute of an element with every
// other (100,000 attributes on one element: minutes) and keeps some 240 bytes per node (16.7
// million empty elements fit under the SOAP reply cap: 4 GB). No document of the services
// needs a DTD, more than a few levels, many attributes or many nodes, so the text is first
// counted in one linear pass (attributes of each start tag, nodes), then scanned by Qt's
// streaming reader, which neither recurses nor expands what it has not reached: a DOCTYPE, a
// count over its limit, or text that scan cannot read refuse the document. Namespaces are
// not checked: a prefix without a declaration passes as it passes the DOM parser.
class XmlBounds
{
public:
    // What the text is; the frames need very different numbers of nodes.
    enum Frame {
        SoapAnswer, // the body of a service's HTTP answer
        Document,   // the data-configuration or the version document
    };

    // A SOAP answer needs four levels (envelope, body, response, return value), a fault one
    // more for its detail, the configuration documents three.
    static constexpr int MaxDepth = 32;
    // On one element. The widest element of the documents has four (a client entry: name,
    // notice_url, host, port); a SOAP envelope declares its namespaces, about ten where a
    // server declares every one it knows. The streaming reader and the DOM parser compare
    // each attribute with every other of its element: n of them cost n * n.
    static constexpr int MaxAttributes = 64;
    // Elements, comments, CDATA sections and processing instructions (the XML declaration
    // too): each is a node of the DOM. An answer has five (declaration, envelope, body,
    // response, return value), a fault eight and what its detail holds; 256 leave room for a
    // server that writes a stack trace into the detail.
    static constexpr int MaxSoapNodes = 256;
    // The data-configuration document's lists hold some tens of entries (a page advertisement
    // per panel, some tens of text advertisements, three carriers, a few providers); 4096 let
    // them grow a hundredfold. The 1 MiB document cap alone would admit 262,144 empty elements.
    static constexpr int MaxDocumentNodes = 4096;

    static constexpr int maxNodes(Frame frame)
    {
        return frame == SoapAnswer ? MaxSoapNodes : MaxDocumentNodes;
    }

    // "" when the document may be parsed; otherwise why not ("XML refused: …" or "XML parse
    // error: …"), in English for the debug output and faults. Bytes are decoded as the DOM
    // parser decodes them (a byte order mark, UTF-16 or UTF-32 seen in the first bytes, or
    // the encoding the XML declaration names; else UTF-8).
    static QString problem(const QByteArray &data, Frame frame);
    static QString problem(const QString &text, Frame frame);
};
