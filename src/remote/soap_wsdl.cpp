/*
 * Writes the service description in one pass over a stream writer, visiting the operation table
 * three times: for the messages, the port type and the binding. The sections refer to each other
 * by names put together from the same pieces, so a suffix changed in one place must change
 * wherever it is referred to. Prefixes are written by hand as part of the names and depend on the
 * declarations on the root element.
 */
#include "remote/soap_wsdl.h"

#include "remote/soap_operations.h"

#include <QXmlStreamWriter>

namespace vx::remote {
namespace {

const QString kWsdlEncNs = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");

// The attributes attach to the empty element just begun, so they must directly follow it. An empty
// element needs no writeEndElement; adding one would close the enclosing message instead.
void writePart(QXmlStreamWriter& w, const QString& name, SoapType type) {
    w.writeEmptyElement(QStringLiteral("part"));
    w.writeAttribute(QStringLiteral("name"), name);
    w.writeAttribute(QStringLiteral("type"), QLatin1String(xsdTypeName(type)));
}

// Called with "input" or "output" inside an open binding operation; both directions use the same
// encoding and namespace.
void writeBody(QXmlStreamWriter& w, const QString& element) {
    w.writeStartElement(element);
    w.writeEmptyElement(QStringLiteral("soap:body"));
    w.writeAttribute(QStringLiteral("use"), QStringLiteral("encoded"));
    w.writeAttribute(QStringLiteral("encodingStyle"), kWsdlEncNs);
    w.writeAttribute(QStringLiteral("namespace"), QLatin1String(kServiceNamespace));
    w.writeEndElement();
}

}  // namespace

QByteArray buildWsdl(const QString& soapAddress) {
    const QString service = QLatin1String(kServiceName);
    const QString tns = QLatin1String(kServiceNamespace);
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("definitions"));
    // The default namespace covers the names written without a prefix, such as "message" and
    // "part".
    w.writeAttribute(QStringLiteral("xmlns"), QStringLiteral("http://schemas.xmlsoap.org/wsdl/"));
    w.writeAttribute(QStringLiteral("xmlns:xsd"), QStringLiteral("http://www.w3.org/2001/XMLSchema"));
    w.writeAttribute(QStringLiteral("xmlns:soap"),
                     QStringLiteral("http://schemas.xmlsoap.org/wsdl/soap/"));
    w.writeAttribute(QStringLiteral("xmlns:soapenc"), kWsdlEncNs);
    w.writeAttribute(QStringLiteral("xmlns:tns"), tns);
    w.writeAttribute(QStringLiteral("name"), service + QStringLiteral("service"));
    w.writeAttribute(QStringLiteral("targetNamespace"), tns);

    // An InOut parameter passes both direction tests and appears in both messages. GetScene gets
    // Index in the request, then return, ASceneId and ASceneName in the response; GetSceneCount
    // gets a request without parts.
    for (const OperationSpec& op : operations()) {
        const QString name = QLatin1String(op.name);
        w.writeStartElement(QStringLiteral("message"));
        w.writeAttribute(QStringLiteral("name"), name + QStringLiteral("Request"));
        for (const ParamSpec& p : op.params) {
            if (p.dir != ParamDir::Out)
                writePart(w, QLatin1String(p.name), p.type);
        }
        w.writeEndElement();
        w.writeStartElement(QStringLiteral("message"));
        w.writeAttribute(QStringLiteral("name"), name + QStringLiteral("Response"));
        writePart(w, QStringLiteral("return"), op.result);
        for (const ParamSpec& p : op.params) {
            if (p.dir != ParamDir::In)
                writePart(w, QLatin1String(p.name), p.type);
        }
        w.writeEndElement();
    }

    w.writeStartElement(QStringLiteral("portType"));
    w.writeAttribute(QStringLiteral("name"), service);
    for (const OperationSpec& op : operations()) {
        const QString name = QLatin1String(op.name);
        w.writeStartElement(QStringLiteral("operation"));
        w.writeAttribute(QStringLiteral("name"), name);
        w.writeEmptyElement(QStringLiteral("input"));
        // Must spell the message names exactly as the first loop wrote them, here with the tns
        // prefix.
        w.writeAttribute(QStringLiteral("message"), QStringLiteral("tns:") + name + QStringLiteral("Request"));
        w.writeEmptyElement(QStringLiteral("output"));
        w.writeAttribute(QStringLiteral("message"), QStringLiteral("tns:") + name + QStringLiteral("Response"));
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("binding"));
    w.writeAttribute(QStringLiteral("name"), service + QStringLiteral("binding"));
    // Points at the port type by its name, giving "tns:IVeltrixer".
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("tns:") + service);
    w.writeEmptyElement(QStringLiteral("soap:binding"));
    w.writeAttribute(QStringLiteral("style"), QStringLiteral("rpc"));
    w.writeAttribute(QStringLiteral("transport"), QStringLiteral("http://schemas.xmlsoap.org/soap/http"));
    for (const OperationSpec& op : operations()) {
        const QString name = QLatin1String(op.name);
        w.writeStartElement(QStringLiteral("operation"));
        w.writeAttribute(QStringLiteral("name"), name);
        w.writeEmptyElement(QStringLiteral("soap:operation"));
        // For GetScene this gives "urn:VXService-IVeltrixer#GetScene".
        w.writeAttribute(QStringLiteral("soapAction"), tns + u'#' + name);
        w.writeAttribute(QStringLiteral("style"), QStringLiteral("rpc"));
        writeBody(w, QStringLiteral("input"));
        writeBody(w, QStringLiteral("output"));
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("service"));
    w.writeAttribute(QStringLiteral("name"), service + QStringLiteral("service"));
    w.writeStartElement(QStringLiteral("port"));
    w.writeAttribute(QStringLiteral("name"), service + QStringLiteral("Port"));
    // Refers to the binding above, "tns:IVeltrixerbinding"; the lower-case suffix has to match its
    // name attribute.
    w.writeAttribute(QStringLiteral("binding"), QStringLiteral("tns:") + service + QStringLiteral("binding"));
    w.writeEmptyElement(QStringLiteral("soap:address"));
    // The writer escapes attribute values, so the address must be passed in unescaped.
    w.writeAttribute(QStringLiteral("location"), soapAddress);
    w.writeEndElement();
    w.writeEndElement();

    // Closes the definitions element opened at the start, after the port and the service have been
    // closed.
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

}  // namespace vx::remote
