#pragma once
// The codecs' web port: one blocking HTTP/1.0 POST of a JSON body to the codec's base URL,
// a fresh connection per request, closed afterwards. Runs on any thread (no event loop
// needed); a stop flag ends the waits early.

#include <QByteArray>
#include <QString>
#include <atomic>

namespace vx::codecs {

struct HttpPostOptions {
    int connectTimeoutMs = 5000;
    int readTimeoutMs = 3000;  // for each read
    qint64 clientTime = 0;     // the "ClientTime" header
    // Answers larger than this are refused.
    qint64 maxReplyBytes = qint64{4} * 1024 * 1024;
    const std::atomic<bool>* stop = nullptr;
};

struct HttpPostResult {
    bool ok = false;
    QByteArray body;  // the answer body, as sent
    QString error;    // why it failed
};

// The request bytes as they go out.
QByteArray httpPostRequest(const QString& url, const QByteArray& body, qint64 clientTime);

HttpPostResult httpPost(const QString& url, const QByteArray& body, const HttpPostOptions& options);

}  // namespace vx::codecs
