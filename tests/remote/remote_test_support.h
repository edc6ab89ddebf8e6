#pragma once
// Helpers of the remote-control tests: HTTP exchanges run on a worker thread while the test's
// thread (the window's thread of the servers) keeps its event loop turning, as the console's
// would.

#include "remote/soap_codec.h"
#include "remote/soap_operations.h"
#include "soap_client/soap_client.h"
#include "testsupport/event_wait.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QFuture>
#include <QRegularExpression>

namespace vx::remote::test {

inline tools::HttpResult exchangeWhilePumping(const tools::HttpCall& call) {
    QFuture<tools::HttpResult> f = QtConcurrent::run([call] { return tools::httpExchange(call); });
    vx::test::pumpUntil([&] { return f.isFinished(); }, call.timeoutMs + 2000);
    return f.result();
}

// The headers a SOAP 1.1 caller sends.
inline void addSoapHeaders(tools::HttpCall& call) {
    call.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/xml; charset=utf-8")));
    call.headers.append(qMakePair(QByteArray("SOAPAction"), QByteArray("\"\"")));
}

inline tools::HttpResult soapWhilePumping(quint16 port, const QByteArray& envelope,
                                          const QByteArray& key = {}) {
    tools::HttpCall call;
    call.port = port;
    call.body = envelope;
    call.timeoutMs = 5000;
    addSoapHeaders(call);
    if (!key.isEmpty())
        call.headers.append(qMakePair(QByteArray("X-Access-Key"), QByteArray(key)));
    return exchangeWhilePumping(call);
}

// Calls an operation with "Name=value" arguments (numbers and texts alike), waiting for its
// answer at most `timeoutMs`; the answer's body.
inline QByteArray callWithArgs(quint16 port, Op op, const QStringList& args, int timeoutMs = 5000) {
    const OperationSpec& spec = operationSpec(op);
    std::vector<SoapValue> values(spec.params.size());
    for (const QString& a : args) {
        for (size_t i = 0; i < spec.params.size(); ++i) {
            if (a.section(u'=', 0, 0) == QLatin1String(spec.params[i].name)) {
                values[i].i = a.section(u'=', 1).toInt();
                values[i].s = a.section(u'=', 1);
            }
        }
    }
    tools::HttpCall call;
    call.port = port;
    call.body = encodeRequest(spec, values);
    call.timeoutMs = timeoutMs;
    addSoapHeaders(call);
    return exchangeWhilePumping(call).body;
}
// The text of an element of an answer.
inline QString answerValue(const QByteArray& body, const char* element) {
    const QRegularExpression re(QStringLiteral("<%1[^>]*>([^<]*)</%1>").arg(QLatin1String(element)));
    return re.match(QString::fromUtf8(body)).captured(1);
}

// Settings that admit the loopback callers of the tests, on a port the system chooses.
inline AccessSettings loopbackAccess() {
    AccessSettings s;
    s.servicePort = 0;
    return s;
}

}  // namespace vx::remote::test
