/*
 * Holds one SOAP 1.1 message as a QDomDocument, used both to build a request and to read a reply.
 * clear() makes an empty envelope with a Body; setMethod() then puts the method element in the
 * body, addMethodArgument() appends string-typed children to it, and toXmlString() serializes the
 * result. setContent() replaces the document with a parsed reply only when it passes the size and
 * shape checks; otherwise the message becomes a Client fault that carries the reason. The fault
 * accessors look for a Fault element in the Body, and faultChild() creates one, wiping the body,
 * when a fault code or string is set.
 */
#include "SoapMessage.h"

#include <base/XmlBounds.h>

#include <QByteArray>
#include <QTextStream>

namespace {

// These URIs are compared exactly against the namespaceURI of parsed elements, so a reply in
// another envelope namespace is rejected.
const QString EnvelopeNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString EncodingNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
const QString InstanceNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString SchemaNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema");

// Matches local name and namespace together, so any prefix the sender chose is accepted; only
// element children are searched, and the first match wins.
QDomElement firstChildElement(const QDomNode &parent, const QString &localName, const QString &namespaceUri)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.localName() == localName && e.namespaceURI() == namespaceUri)
            return e;
    }
    return {};
}

// Fault child elements are unqualified in SOAP 1.1, but some servers qualify them.
QDomElement childByLocalName(const QDomNode &parent, const QString &localName)
{
    // Elements made with createElement, as faultChild() makes them, have an empty local name, so
    // their tag name is compared instead.
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.localName() == localName || (e.localName().isEmpty() && e.tagName() == localName))
            return e;
    }
    return {};
}

// Every enumerator has a case, and Other falls through to the same text as the default.
QString faultCodeName(SoapMessage::FaultCode code)
{
    switch (code) {
    case SoapMessage::VersionMismatch: return QStringLiteral("VersionMismatch");
    case SoapMessage::MustUnderstand: return QStringLiteral("MustUnderstand");
    case SoapMessage::Client: return QStringLiteral("Client");
    case SoapMessage::Server: return QStringLiteral("Server");
    case SoapMessage::Other: break;
    }
    return QStringLiteral("Other");
}

// Parses data into document; "" when it holds a SOAP 1.1 envelope with a body, else why not.
QString readEnvelope(const QByteArray &data, QDomDocument &document)
{
    QString error;
    int line = 0;
    int column = 0;
    // Namespace processing is on, so localName() and namespaceURI() are filled in for the envelope
    // checks below.
    if (!document.setContent(data, true, &error, &line, &column))
        return QStringLiteral("XML parse error: %1 (line %2, column %3)").arg(error).arg(line).arg(column);
    const QDomElement envelope = document.documentElement();
    if (envelope.localName() != QLatin1String("Envelope") || envelope.namespaceURI() != EnvelopeNamespace)
        return QStringLiteral("Invalid SOAP message: no SOAP 1.1 envelope");
    if (firstChildElement(envelope, QStringLiteral("Body"), EnvelopeNamespace).isNull())
        return QStringLiteral("Invalid SOAP message: no body");
    return QString();
}

} // namespace

// A new message is an empty envelope, so body() and fault() always have an envelope to search.
SoapMessage::SoapMessage()
{
    clear();
}

void SoapMessage::clear()
{
    // Replacing the document drops any method, arguments or fault from before.
    m_document = QDomDocument();
    QDomElement envelope = m_document.createElementNS(EnvelopeNamespace, QStringLiteral("SOAP-ENV:Envelope"));
    envelope.setAttribute(QStringLiteral("xmlns:xsi"), InstanceNamespace);
    envelope.setAttribute(QStringLiteral("xmlns:xsd"), SchemaNamespace);
    envelope.setAttributeNS(EnvelopeNamespace, QStringLiteral("SOAP-ENV:encodingStyle"), EncodingNamespace);
    envelope.appendChild(m_document.createElementNS(EnvelopeNamespace, QStringLiteral("SOAP-ENV:Body")));
    m_document.appendChild(envelope);
}

void SoapMessage::setMethod(const QString &name, const QString &namespaceUri)
{
    QDomElement b = body();
    // All body children are removed, so a second setMethod() replaces the method and drops its
    // arguments and any fault.
    while (b.hasChildNodes())
        b.removeChild(b.firstChild());
    b.appendChild(m_document.createElementNS(namespaceUri, QStringLiteral("m:") + name));
}

void SoapMessage::addMethodArgument(const QString &name, const QString &value)
{
    // Arguments go to the first element in the body; before setMethod() there is none, and the
    // argument is dropped.
    QDomElement method = body().firstChildElement();
    if (method.isNull())
        return;
    QDomElement argument = m_document.createElement(name);
    argument.setAttribute(QStringLiteral("xsi:type"), QStringLiteral("xsd:string"));
    argument.appendChild(m_document.createTextNode(value));
    method.appendChild(argument);
}

QString SoapMessage::toXmlString() const
{
    // The declaration is written here: the document would end it with a line break.
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    // An indent of -1 writes no whitespace between elements, so the request is one line after the
    // declaration.
    QTextStream stream(&xml, QIODevice::Append);
    m_document.documentElement().save(stream, -1);
    stream.flush();
    return xml;
}

bool SoapMessage::setContent(const QByteArray &data)
{
    QDomDocument document;
    // SOAP 1.1 forbids a DTD in a message, and no answer nests deeply or is wide: such a body
    // is refused before the DOM parser sees it.
    QString problem = XmlBounds::problem(data);
    // The DOM parser runs only on data that passed the bounds check.
    if (problem.isEmpty())
        problem = readEnvelope(data, document);
    if (!problem.isEmpty()) {
        // The failed message is rebuilt as a Client fault, with the reason as its fault string.
        clear();
        setFaultCode(Client);
        setFaultString(problem);
        return false;
    }
    // The old document is replaced only on success.
    m_document = document;
    return true;
}

bool SoapMessage::isFault() const
{
    return !fault().isNull();
}

SoapMessage::FaultCode SoapMessage::faultCode() const
{
    const QDomElement f = fault();
    if (f.isNull())
        return Other;
    // "SOAP-ENV:Client.Authentication" is a Client fault.
    QString code = childByLocalName(f, QStringLiteral("faultcode")).text().trimmed();
    // With no colon, indexOf gives -1 and mid(0) keeps the whole code; with no dot, left(-1) keeps
    // the rest, so "Server" gives Server.
    code = code.mid(code.indexOf(QLatin1Char(':')) + 1);
    code = code.left(code.indexOf(QLatin1Char('.')));
    // A code outside these four, such as "Sender", gives Other.
    for (FaultCode known : {VersionMismatch, MustUnderstand, Client, Server}) {
        if (code == faultCodeName(known))
            return known;
    }
    return Other;
}

QString SoapMessage::faultString() const
{
    const QDomElement f = fault();
    // A fault without a faultstring child gives "" from the null element.
    return f.isNull() ? QString() : childByLocalName(f, QStringLiteral("faultstring")).text();
}

void SoapMessage::setFaultCode(FaultCode code)
{
    QDomElement element = faultChild(QStringLiteral("faultcode"));
    while (element.hasChildNodes())
        element.removeChild(element.firstChild());
    // The prefix is written as text, and faultCode() strips it again when reading.
    element.appendChild(m_document.createTextNode(QStringLiteral("SOAP-ENV:") + faultCodeName(code)));
}

void SoapMessage::setFaultString(const QString &text)
{
    QDomElement element = faultChild(QStringLiteral("faultstring"));
    while (element.hasChildNodes())
        element.removeChild(element.firstChild());
    element.appendChild(m_document.createTextNode(text));
}

QString SoapMessage::returnValue() const
{
    if (isFault())
        return QString();
    // The first element of the body is the method response and its first element is the value; in
    // an empty body both are null, and text() gives "".
    const QDomElement response = body().firstChildElement();
    const QDomElement value = response.firstChildElement();
    // A return value is text: one holding elements is not a valid reply, whatever their
    // joined text would say.
    if (!value.firstChildElement().isNull())
        return QString();
    return value.text();
}

QDomElement SoapMessage::body() const
{
    return firstChildElement(m_document.documentElement(), QStringLiteral("Body"), EnvelopeNamespace);
}

QDomElement SoapMessage::fault() const
{
    return firstChildElement(body(), QStringLiteral("Fault"), EnvelopeNamespace);
}

// The fault's child element of that name, creating the fault and the child as needed.
// A fault replaces whatever the body held.
QDomElement SoapMessage::faultChild(const QString &name)
{
    // Creating the fault clears the body first, so a message is either a fault or a call, never
    // both.
    QDomElement f = fault();
    if (f.isNull()) {
        QDomElement b = body();
        while (b.hasChildNodes())
            b.removeChild(b.firstChild());
        f = m_document.createElementNS(EnvelopeNamespace, QStringLiteral("SOAP-ENV:Fault"));
        b.appendChild(f);
    }
    QDomElement child = childByLocalName(f, name);
    if (child.isNull()) {
        // Created without a namespace, so childByLocalName() finds it again through its tag name.
        child = m_document.createElement(name);
        // SOAP 1.1 wants faultcode before faultstring.
        if (name == QLatin1String("faultcode"))
            f.insertBefore(child, QDomNode());
        else
            f.appendChild(child);
    }
    return child;
}
