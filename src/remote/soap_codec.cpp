/*
 * Turns SOAP 1.1 request bytes into a SoapCall, and writes results, faults and requests as
 * envelopes. For decoding, the bounded XML reader drives RequestVisitor, which fills one argument
 * slot per parameter of the operation it finds; decodeRequest() then sorts the outcome into a call
 * or a fault. Encoding runs startEnvelope(), the body's content and finish() in that order on one
 * writer. Both directions index args by the operation's parameter list, so out parameters have
 * slots too.
 */
#include "remote/soap_codec.h"

#include "foundation/formats/bounded_xml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace vx::remote {
namespace {

// Compared on reading as well as written: an envelope in another namespace, such as that of SOAP
// 1.2, is refused.
const QString kEnvNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kEncNs = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
const QString kXsdNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

bool xmlCharAllowed(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Leaves Body as the open element, so a caller may still add attributes to it, but only before
// writing a child. The prefixes are spelled out in the element names and must match the xmlns
// attributes here.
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
        // An XML reader turns a raw CR LF into LF, so CR goes out as a reference to survive. For
        // the text a, CR, LF, b this writes a, then the reference, and from becomes 2, so LF and b
        // follow as plain characters.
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

// The operation or fault element must be closed before this, as each end call closes the innermost
// open element. The array must be the one the writer was built on.
QByteArray finish(QXmlStreamWriter& w, QByteArray& out) {
    w.writeEndElement();  // Body
    w.writeEndElement();  // Envelope
    w.writeEndDocument();
    return out;
}

// Gives nothing when the text does not fit the type, which finishArgument() turns into a fault.
// Blanks around numbers and booleans are dropped; a string keeps its own.
std::optional<SoapValue> parseValue(SoapType type, const QString& raw) {
    const QString text = type == SoapType::String ? raw : raw.trimmed();
    switch (type) {
        case SoapType::Int: {
            bool ok = false;
            // Decimal and within 32 bits: 12 with blanks around it gives 12, while an empty text,
            // 0x10 or 2147483648 fails.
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

// Puts U+FFFD in place of what XML 1.0 cannot carry, one unit for one, so the length stays the
// same: A, U+0001, B becomes A, U+FFFD, B.
QString xmlSafeText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A proper pair is a code point above U+FFFF, all of which XML allows, so it passes whole;
        // taken singly, its halves would be replaced below.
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

namespace {

// The request as the bounded reader walks it: envelope, body, the operation and its
// arguments; the walk ends where the operation ends. An element being skipped (the header,
// an argument the operation does not take) or an argument being read ends when its depth is
// left again.
class RequestVisitor final : public XmlVisitor {
public:
    enum class Where { Document, Envelope, Body, Operation } where = Where::Document;
    SoapCall call;
    std::optional<SoapFault> fault;
    bool operationEnded = false;

    bool start(const QXmlStreamReader& r, int depth) override {
        if ((skipDepth_ > 0 && depth > skipDepth_) || (argDepth_ > 0 && depth > argDepth_))
            return true;  // inside an element skipped or an argument read (its text counts)
        switch (where) {
            case Where::Document:
                if (r.name() != QLatin1String("Envelope") || r.namespaceUri() != kEnvNs)
                    return refuse(QStringLiteral("Not a SOAP 1.1 envelope"));
                where = Where::Envelope;
                return true;
            case Where::Envelope:
                if (r.namespaceUri() == kEnvNs && r.name() == QLatin1String("Header")) {
                    skipDepth_ = depth;
                    return true;
                }
                if (r.namespaceUri() == kEnvNs && r.name() == QLatin1String("Body")) {
                    where = Where::Body;
                    return true;
                }
                return refuse(QStringLiteral("Unexpected element in the envelope"));
            case Where::Body:
                call.spec = findOperation(r.name());
                if (!call.spec)
                    return refuse(QStringLiteral("Unknown operation: ") +
                                  xmlSafeText(r.name().toString()));
                // Out parameters get slots too, so indices match the specification. An argument
                // left out of the request keeps the default value and raises no fault.
                call.args.resize(call.spec->params.size());
                seen_.assign(call.spec->params.size(), false);
                opDepth_ = depth;
                where = Where::Operation;
                return true;
            case Where::Operation:
                // Kept because end() gets only a depth, while the messages of finishArgument()
                // need the name.
                argName_ = r.name().toString();
                argIndex_ = -1;
                for (size_t i = 0; i < call.spec->params.size(); ++i) {
                    if (argName_ == QLatin1String(call.spec->params[i].name))
                        argIndex_ = qsizetype(i);
                }
                if (argIndex_ < 0) {
                    skipDepth_ = depth;  // an argument the operation does not take
                    return true;
                }
                // Text is appended piece by piece, so what the previous argument left must go
                // first.
                argText_.clear();
                argDepth_ = depth;
                return true;
        }
        return true;
    }

    bool text(QStringView text, int) override {
        // Text of nested elements joins in: an argument holding 1 and a child element holding 2
        // reads as 12. Text outside arguments is dropped.
        if (argDepth_ > 0)
            argText_ += text;
        return true;
    }

    bool end(int depth) override {
        if (depth == skipDepth_) {
            skipDepth_ = 0;
        } else if (depth == argDepth_) {
            argDepth_ = 0;
            return finishArgument();
        } else if (where == Where::Operation && depth == opDepth_) {
            // Tells decodeRequest() that this false is the normal end of a request and not a
            // refusal.
            operationEnded = true;
            rejection = QStringLiteral("the operation ended");
            return false;  // what follows is not read
        }
        return true;
    }

private:
    bool refuse(const QString& text) {
        fault = SoapFault{SoapFault::Code::Client, text};
        rejection = text;
        return false;
    }

    bool finishArgument() {
        const ParamSpec& p = call.spec->params[size_t(argIndex_)];
        // Comes before the duplicate test and the parsing, so an out parameter may be repeated or
        // hold text of the wrong type.
        if (p.dir == ParamDir::Out)
            return true;  // an out parameter sent along: ignored
        if (seen_[size_t(argIndex_)])
            return refuse(QStringLiteral("Argument given twice: ") + argName_);
        seen_[size_t(argIndex_)] = true;
        const std::optional<SoapValue> v = parseValue(p.type, argText_);
        if (!v)
            return refuse(QStringLiteral("Argument ") + argName_ + QStringLiteral(" is not a valid ") +
                          QLatin1String(xsdTypeName(p.type)));
        call.args[size_t(argIndex_)] = *v;
        return true;
    }

    std::vector<bool> seen_;
    // Zero means none is active, which works because the header and the arguments lie below the
    // root element. At most one of skipDepth_ and argDepth_ is set at a time.
    int skipDepth_ = 0;
    int argDepth_ = 0;
    int opDepth_ = 0;
    qsizetype argIndex_ = -1;
    QString argName_;
    QString argText_;
};

}  // namespace

std::variant<SoapCall, SoapFault> decodeRequest(const QByteArray& body,
                                                const std::atomic_bool* stop) {
    XmlBounds bounds;
    bounds.maxDepth = kMaxRequestDepth;
    bounds.maxElements = kMaxRequestElements;
    bounds.maxBytes = kMaxRequestBytes;
    // The visitor compares namespace URIs; without this no envelope would be recognised.
    bounds.namespaceProcessing = true;
    bounds.stop = stop;
    RequestVisitor v;
    const XmlReadResult read = readBoundedXml(body, bounds, v);
    // Checked first, because a good request also ends with the visitor stopping the walk, so the
    // read result says nothing about it.
    if (v.operationEnded)
        return std::move(v.call);
    if (v.fault)
        return *v.fault;
    switch (read.refusal) {
        case XmlRefusal::TooDeep:
            return clientFault(QStringLiteral("The request is nested deeper than %1 elements")
                                   .arg(kMaxRequestDepth));
        case XmlRefusal::TooManyElements:
            return clientFault(
                QStringLiteral("The request has more than %1 elements").arg(kMaxRequestElements));
        case XmlRefusal::TooLarge:
            return clientFault(QStringLiteral("The request is larger than %1 bytes").arg(kMaxRequestBytes));
        case XmlRefusal::Dtd:
            return clientFault(QStringLiteral("Document type declarations are not accepted"));
        case XmlRefusal::Stopped:
            return SoapFault{SoapFault::Code::Server, QStringLiteral("The request was not read to its end")};
        case XmlRefusal::Malformed:
            // XML that breaks inside the envelope before an operation was found gets the last
            // message below instead.
            if (v.where == RequestVisitor::Where::Document || v.call.spec)
                return clientFault(QStringLiteral("Malformed XML: ") + read.reason);
            break;
        default:
            break;
    }
    // Well-formed input comes here too: an envelope with an empty Body ends without an operation.
    return clientFault(v.where == RequestVisitor::Where::Document
                           ? QStringLiteral("Not a SOAP 1.1 envelope")
                           : QStringLiteral("No operation in the body"));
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
        // args may be shorter than the parameter list; the element is then written with a default
        // value, so the caller still finds it.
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
    // The text can quote names from the request, so it takes the escaping path, while the codes
    // above are fixed words.
    writeText(w, fault.text);
    w.writeEndElement();
    w.writeEndElement();
    return finish(w, out);
}

// The counterpart of decodeRequest(). Out parameters are not written but still need their slots:
// with parameters In, Out, In the last value is taken from args[2].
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
