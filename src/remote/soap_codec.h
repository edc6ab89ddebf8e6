#pragma once
// SOAP 1.1 rpc/encoded messages of the remote-control service: requests decoded into the
// operation of the table and its typed arguments, answers and faults written byte for byte
// the same for the same values (no pretty-printing), so callers and tests can compare them.
//
// Requests: the operation is the first element of the Body, matched by its local name (any
// prefix and namespace); its arguments are its child elements, matched by local name in any
// order; a missing argument is 0, false or empty. Documents with a DTD are refused.
// Answers: "<op>Response" in the service namespace with "return" first, then the out and
// in-out parameters in table order, each with its xsi:type. Texts are escaped; CR is written
// as a character reference so that list lines keep their CR LF through any XML parser, and
// characters XML cannot carry become U+FFFD.

#include "remote/soap_operations.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <variant>
#include <vector>

namespace vx::remote {

struct SoapValue {
    qint32 i = 0;
    bool b = false;
    QString s;

    static SoapValue ofInt(qint32 v) { return {v, false, {}}; }
    static SoapValue ofBool(bool v) { return {0, v, {}}; }
    static SoapValue ofString(QString v) { return {0, false, std::move(v)}; }
};

struct SoapCall {
    const OperationSpec* spec = nullptr;
    std::vector<SoapValue> args;  // one per parameter of the spec (outs start empty)
};

struct SoapFault {
    enum class Code { Client, Server };
    Code code = Code::Client;
    QString text;
};

// Read with the bounded XML reader (foundation/formats/bounded_xml.h): documents nested
// deeper than kMaxRequestDepth elements, holding more than kMaxRequestElements elements or
// larger than kMaxRequestBytes are refused with a client fault (a call needs a handful of
// elements); `stop` (when given) ends the reading.
inline constexpr int kMaxRequestDepth = 64;
inline constexpr int kMaxRequestElements = 4096;
inline constexpr qsizetype kMaxRequestBytes = 1 << 20;
std::variant<SoapCall, SoapFault> decodeRequest(const QByteArray& body,
                                                const std::atomic_bool* stop = nullptr);

// `args` holds one value per parameter; the out and in-out ones are written.
QByteArray encodeResponse(const OperationSpec& spec, const SoapValue& result,
                          const std::vector<SoapValue>& args);
QByteArray encodeFault(const SoapFault& fault);
// A request as a client sends it (the in and in-out parameters).
QByteArray encodeRequest(const OperationSpec& spec, const std::vector<SoapValue>& args);

// Text as XML 1.0 can carry it: characters it cannot carry become U+FFFD.
QString xmlSafeText(const QString& text);

}  // namespace vx::remote
