#pragma once

class QDomDocument;
class QString;

// What the data-configuration and the version document share: the bounded fetch and the
// frame of the XML (root element "Halvane").
class ConfigDocument
{
public:
    // GETs url and returns the body decoded as UTF-8 up to its first NUL byte. Blocks the
    // calling thread in a local event loop for at most the document deadline (10000 ms). A
    // reply that has not finished by then, failed, answered with a status outside 2xx, came
    // compressed (ContentEncoding) or whose body passes the document cap
    // (DownloadLimits) gives "".
    static QString download(const QString &url);

    // Parses text without namespace processing into document; true when it is well-formed
    // and its root element is "Halvane". What passes no XmlBounds (a DTD, elements
    // nested deeper than XmlBounds::MaxDepth, too many attributes on an element or too many
    // nodes) is refused before it is parsed.
    static bool parse(const QString &text, QDomDocument &document);
};
