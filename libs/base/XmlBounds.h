#pragma once

#include <QString>

class QByteArray;

// The shape a document from the network must have before QDomDocument reads it. The DOM
// parser recurses once per level of nesting (some 30,000 levels overflow the stack) and
// expands internal entities without a bound of its own (one entity of 4,000 characters
// referenced 200,000 times is 800 million characters). No document of the services needs a
// DTD or more than a few levels, so the text is first scanned by Qt's streaming reader, which
// neither recurses nor expands what it has not reached: a DOCTYPE, elements nested deeper
// than MaxDepth, or text that scan cannot read refuse the document.
class XmlBounds
{
public:
    // A SOAP answer needs four levels (envelope, body, response, return value), a fault one
    // more for its detail, the configuration documents three.
    static constexpr int MaxDepth = 32;

    // "" when the document may be parsed; otherwise why not ("XML refused: …" or "XML parse
    // error: …"), in English for the debug output and faults.
    static QString problem(const QByteArray &data);
    static QString problem(const QString &text);
};
