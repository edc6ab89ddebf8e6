#include "remote/soap_codec.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace vx::remote {
namespace {

const QString kEnvNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kEncNs = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
const QString kXsdNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

bool xmlCharAllowed(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

void startEnvelope(QXmlStreamWriter& w) {
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("SOAP-ENV:Envelope"));
    w.writeAttribute(QStringLiteral("xmlns:SOAP-ENV"), kEnvNs);
    w.writeAttribute(QStringLiteral("xmlns:xsd"), kXsdNs);
    w.writeAttribute(QStringLiteral("xmlns:xsi"), kXsiNs);
    w.writeAttribute(QStringLiteral("xmlns:SOAP-ENC"), kEncNs);
    w.writeStartElement(QStringLiteral("SOAP-ENV:Body"));
}

// Characters with CR written as "&#13;".
void writeText(QXmlStreamWriter& w, const QString& text) {
    const QString safe = xmlSafeText(text);
    qsizetype from = 0;
    for (;;) {
        const qsizetype cr = safe.indexOf(u'\r', from);
        if (cr < 0) {
            if (from < safe.size())
                w.writeCharacters(safe.mid(from));
            return;
        }
        if (cr > from)
            w.writeCharacters(safe.mid(from, cr - from));
        w.writeEntityReference(QStringLiteral("#13"));
        from = cr + 1;
    }
}

QString valueText(SoapType type, const SoapValue& v) {
    switch (type) {
        case SoapType::Int:
            return QString::number(v.i);
        case SoapType::Bool:
            return v.b ? QStringLiteral("true") : QStringLiteral("false");
        case SoapType::String:
            return v.s;
    }
    return {};
}

void writeValue(QXmlStreamWriter& w, const QString& name, SoapType type, const SoapValue& v) {
    w.writeStartElement(name);
    w.writeAttribute(QStringLiteral("xsi:type"), QLatin1String(xsdTypeName(type)));
    writeText(w, valueText(type, v));
    w.writeEndElement();
}

QByteArray finish(QXmlStreamWriter& w, QByteArray& out) {
    w.writeEndElement();  // Body
    w.writeEndElement();  // Envelope
    w.writeEndDocument();
    return out;
}

std::optional<SoapValue> parseValue(SoapType type, const QString& raw) {
    const QString text = type == SoapType::String ? raw : raw.trimmed();
    switch (type) {
        case SoapType::Int: {
            bool ok = false;
            const qint32 v = text.toInt(&ok, 10);
            if (!ok)
                return std::nullopt;
            return SoapValue::ofInt(v);
        }
        case SoapType::Bool:
            if (text == QLatin1String("true") || text == QLatin1String("1"))
                return SoapValue::ofBool(true);
            if (text == QLatin1String("false") || text == QLatin1String("0"))
                return SoapValue::ofBool(false);
            return std::nullopt;
        case SoapType::String:
            return SoapValue::ofString(text);
    }
    return std::nullopt;
}

SoapFault clientFault(const QString& text) {
    return {SoapFault::Code::Client, text};
}

}  // namespace

QString xmlSafeText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
        } else if (c.isSurrogate() || !xmlCharAllowed(c.unicode())) {
            out.append(QChar(0xFFFD));
        } else {
            out.append(c);
        }
    }
    return out;
}

std::variant<SoapCall, SoapFault> decodeRequest(const QByteArray& body,
                                                const std::atomic_bool* stop) {
    // One flat walk over the tokens (the stream reader keeps its own stack, no recursion on
    // the depth of the input): `depth` counts the open elements; an element being skipped
    // or an argument being read ends when the depth falls back to where it began.
    QXmlStreamReader r(body);
    enum class Where { Document, Envelope, Body, Operation } where = Where::Document;
    SoapCall call;
    std::vector<bool> seen;
    int depth = 0;
    int elements = 0;
    int skipUntil = -1;   // skipping the element that opened at this depth
    int readUntil = -1;   // collecting the text of the argument that opened at this depth
    qsizetype argIndex = -1;
    QString argName;
    QString argText;
    const auto finishArgument = [&]() -> std::optional<SoapFault> {
        const ParamSpec& p = call.spec->params[size_t(argIndex)];
        if (p.dir == ParamDir::Out)
            return std::nullopt;  // an out parameter sent along: ignored
        if (seen[size_t(argIndex)])
            return clientFault(QStringLiteral("Argument given twice: ") + argName);
        seen[size_t(argIndex)] = true;
        const std::optional<SoapValue> v = parseValue(p.type, argText);
        if (!v)
            return clientFault(QStringLiteral("Argument ") + argName +
                               QStringLiteral(" is not a valid ") +
                               QLatin1String(xsdTypeName(p.type)));
        call.args[size_t(argIndex)] = *v;
        return std::nullopt;
    };
    while (!r.atEnd()) {
        if (stop && stop->load(std::memory_order_relaxed))
            return SoapFault{SoapFault::Code::Server, QStringLiteral("The request was not read to its end")};
        const QXmlStreamReader::TokenType token = r.readNext();
        if (token == QXmlStreamReader::DTD)
            return clientFault(QStringLiteral("Document type declarations are not accepted"));
        if (token == QXmlStreamReader::Characters || token == QXmlStreamReader::EntityReference) {
            if (readUntil >= 0)
                argText += r.text();
            continue;
        }
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (skipUntil >= 0) {
                if (depth == skipUntil)
                    skipUntil = -1;
                continue;
            }
            if (readUntil >= 0) {
                if (depth == readUntil) {
                    readUntil = -1;
                    if (std::optional<SoapFault> fault = finishArgument())
                        return *fault;
                }
                continue;
            }
            if (where == Where::Operation)
                break;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (++elements > kMaxRequestElements)
            return clientFault(QStringLiteral("The request has more than %1 elements")
                                   .arg(kMaxRequestElements));
        if (depth >= kMaxRequestDepth)
            return clientFault(QStringLiteral("The request is nested deeper than %1 elements")
                                   .arg(kMaxRequestDepth));
        const int opened = depth++;
        if (skipUntil >= 0 || readUntil >= 0)
            continue;  // inside an element skipped or an argument read (its text counts)
        switch (where) {
            case Where::Document:
                if (r.name() != QLatin1String("Envelope") || r.namespaceUri() != kEnvNs)
                    return clientFault(QStringLiteral("Not a SOAP 1.1 envelope"));
                where = Where::Envelope;
                break;
            case Where::Envelope:
                if (r.namespaceUri() == kEnvNs && r.name() == QLatin1String("Header")) {
                    skipUntil = opened;
                } else if (r.namespaceUri() == kEnvNs && r.name() == QLatin1String("Body")) {
                    where = Where::Body;
                } else {
                    return clientFault(QStringLiteral("Unexpected element in the envelope"));
                }
                break;
            case Where::Body: {
                call.spec = findOperation(r.name());
                if (!call.spec)
                    return clientFault(QStringLiteral("Unknown operation: ") +
                                       xmlSafeText(r.name().toString()));
                call.args.resize(call.spec->params.size());
                seen.assign(call.spec->params.size(), false);
                where = Where::Operation;
                break;
            }
            case Where::Operation: {
                argName = r.name().toString();
                argIndex = -1;
                for (size_t i = 0; i < call.spec->params.size(); ++i) {
                    if (argName == QLatin1String(call.spec->params[i].name))
                        argIndex = qsizetype(i);
                }
                if (argIndex < 0) {
                    skipUntil = opened;  // an argument the operation does not take
                    break;
                }
                argText.clear();
                readUntil = opened;
                break;
            }
        }
    }
    if (r.hasError() && r.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return clientFault(QStringLiteral("Malformed XML: ") + r.errorString());
    if (r.hasError() || !call.spec || readUntil >= 0)
        return clientFault(where == Where::Document ? QStringLiteral("Not a SOAP 1.1 envelope")
                                                    : QStringLiteral("No operation in the body"));
    return call;
}

QByteArray encodeResponse(const OperationSpec& spec, const SoapValue& result,
                          const std::vector<SoapValue>& args) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    startEnvelope(w);
    w.writeAttribute(QStringLiteral("SOAP-ENV:encodingStyle"), kEncNs);
    w.writeStartElement(QStringLiteral("NS1:") + QLatin1String(spec.name) +
                        QStringLiteral("Response"));
    w.writeAttribute(QStringLiteral("xmlns:NS1"), QLatin1String(kServiceNamespace));
    writeValue(w, QStringLiteral("return"), spec.result, result);
    for (size_t i = 0; i < spec.params.size(); ++i) {
        const ParamSpec& p = spec.params[i];
        if (p.dir == ParamDir::In)
            continue;
        writeValue(w, QLatin1String(p.name), p.type, i < args.size() ? args[i] : SoapValue{});
    }
    w.writeEndElement();
    return finish(w, out);
}

QByteArray encodeFault(const SoapFault& fault) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    startEnvelope(w);
    w.writeStartElement(QStringLiteral("SOAP-ENV:Fault"));
    w.writeTextElement(QStringLiteral("faultcode"), fault.code == SoapFault::Code::Client
                                                        ? QStringLiteral("SOAP-ENV:Client")
                                                        : QStringLiteral("SOAP-ENV:Server"));
    w.writeStartElement(QStringLiteral("faultstring"));
    writeText(w, fault.text);
    w.writeEndElement();
    w.writeEndElement();
    return finish(w, out);
}

QByteArray encodeRequest(const OperationSpec& spec, const std::vector<SoapValue>& args) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    startEnvelope(w);
    w.writeAttribute(QStringLiteral("SOAP-ENV:encodingStyle"), kEncNs);
    w.writeStartElement(QStringLiteral("NS1:") + QLatin1String(spec.name));
    w.writeAttribute(QStringLiteral("xmlns:NS1"), QLatin1String(kServiceNamespace));
    for (size_t i = 0; i < spec.params.size(); ++i) {
        const ParamSpec& p = spec.params[i];
        if (p.dir == ParamDir::Out)
            continue;
        writeValue(w, QLatin1String(p.name), p.type, i < args.size() ? args[i] : SoapValue{});
    }
    w.writeEndElement();
    return finish(w, out);
}

}  // namespace vx::remote
