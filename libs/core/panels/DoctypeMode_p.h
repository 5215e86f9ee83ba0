#pragma once

#include <QByteArray>

// The mode the engine lays a page out in, from the page's document type by HTML's rules (its
// whole lists of public identifiers, compared in any case, most of them as prefixes). The
// engine takes an empty system identifier for a missing one, so the two are one here.
class DoctypeMode
{
public:
    enum Mode { NoQuirks, LimitedQuirks, Quirks };

    // name, publicId, systemId: as the tokenizer read them (empty where missing); a document
    // type the tokenizer forced into quirks mode is Quirks whatever it holds.
    static Mode of(const QByteArray &name, const QByteArray &publicId, const QByteArray &systemId);
};
