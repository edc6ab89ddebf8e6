#pragma once
// One HTTP/1.1 exchange with a server, blocking, on the calling thread (a command-line tool
// or a worker thread of a test): request out, status, headers and body back. Bounded by a
// time limit; the connection is closed afterwards.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace vx::tools {

struct HttpResult {
    int status = 0;  // 0 when there was no answer
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString error;  // why there was no answer

    QByteArray header(const QByteArray& name) const;
};

struct HttpCall {
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 6060;
    QByteArray method = "POST";
    QByteArray path = "/soap/IVeltrixer";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutMs = 15000;
    QString from;  // the local address to call from (empty: the system's choice)
};

HttpResult httpExchange(const HttpCall& call);

// A SOAP call: POST of the envelope with the SOAP headers (and the access key when given).
HttpResult soapCall(const QString& host, quint16 port, const QByteArray& envelope,
                    const QByteArray& accessKey = {}, int timeoutMs = 15000);

}  // namespace vx::tools
