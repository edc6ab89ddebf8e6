#pragma once
// Helpers of the remote-control tests: HTTP exchanges run on a worker thread while the test's
// thread (the window's thread of the servers) keeps its event loop turning, as the console's
// would.

#include "soap_client/soap_client.h"
#include "testsupport/event_wait.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QFuture>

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

// Settings that admit the loopback callers of the tests, on a port the system chooses.
inline AccessSettings loopbackAccess() {
    AccessSettings s;
    s.servicePort = 0;
    return s;
}

}  // namespace vx::remote::test
