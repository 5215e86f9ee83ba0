#include "XmlBounds.h"

#include <QByteArray>
#include <QXmlStreamReader>

namespace {

QString scan(QXmlStreamReader &reader)
{
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return QStringLiteral("XML refused: a document type declaration");
        case QXmlStreamReader::StartElement:
            if (++depth > XmlBounds::MaxDepth)
                return QStringLiteral("XML refused: elements nested deeper than %1 levels")
                    .arg(XmlBounds::MaxDepth);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // The DOM parser would stop at the same place or go on past it; neither is wanted.
    if (reader.hasError())
        return QStringLiteral("XML parse error: %1 (line %2, column %3)")
            .arg(reader.errorString())
            .arg(reader.lineNumber())
            .arg(reader.columnNumber());
    return QString();
}

} // namespace

QString XmlBounds::problem(const QByteArray &data)
{
    QXmlStreamReader reader(data);
    return scan(reader);
}

QString XmlBounds::problem(const QString &text)
{
    QXmlStreamReader reader(text);
    return scan(reader);
}
