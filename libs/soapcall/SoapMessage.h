#pragma once

#include <QDomDocument>
#include <QMetaType>
#include <QString>

class QByteArray;

// One SOAP 1.1 message: the request a call object builds, or the answer the transport
// reads back. A request is an RPC method element in its own namespace with unqualified
// text arguments; an answer is read for its fault or its return value (the text of the
// first child of the response element; "" when that child holds elements).
class SoapMessage
{
public:
    enum FaultCode { VersionMismatch, MustUnderstand, Client, Server, Other };

    SoapMessage();

    void clear();

    // --- Building a request
    void setMethod(const QString &name, const QString &namespaceUri);
    // Appends one argument element (no namespace) holding value as text.
    void addMethodArgument(const QString &name, const QString &value);
    // The whole message as XML text without indentation.
    QString toXmlString() const;

    // --- Reading an answer
    // Reads a received body. A body that is not a SOAP 1.1 envelope, or that passes no
    // XmlBounds (a DTD, elements nested deeper than XmlBounds::MaxDepth, too many attributes
    // on an element or too many nodes), makes the message a Client fault
    // describing why; false then.
    bool setContent(const QByteArray &data);
    bool isFault() const;
    // Other when the message holds no fault or a fault code of no known class.
    FaultCode faultCode() const;
    QString faultString() const;
    // Turns the message into a fault (keeping a fault string already set).
    void setFaultCode(FaultCode code);
    void setFaultString(const QString &text);
    QString returnValue() const;

private:
    QDomElement body() const;
    QDomElement fault() const;
    QDomElement faultChild(const QString &name);

    QDomDocument m_document;
};

Q_DECLARE_METATYPE(SoapMessage)
