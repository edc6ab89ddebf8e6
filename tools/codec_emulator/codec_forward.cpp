/*
 * Relays a controller's JSON to the codec emulator that serves its channel. Items given to add()
 * fill a table of targets; makeCodecForward() copies that table into a callable, which looks up
 * the slot and hands the JSON to postToCodec(). All targets must therefore be added before the
 * callable is made, as later additions do not reach it.
 */
#include "codec_forward.h"

#include <QElapsedTimer>
#include <QTcpSocket>

namespace vx::codecemu {

bool CodecForwardTargets::add(const QString& item, QString* error) {
    const qsizetype eq = item.indexOf(u'=');
    const qsizetype colon = item.lastIndexOf(u':');
    bool portOk = false;
    // The port follows the last colon, so "3=box:8080" gives slot 3, host "box" and port 8080. A
    // colon before the equals sign leaves the port at 0, which the next check refuses.
    const int port = colon > eq ? item.mid(colon + 1).toInt(&portOk) : 0;
    if (eq <= 0 || colon <= eq + 1 || !portOk || port <= 0 || port > 65535) {
        *error = QStringLiteral("codec forward needs CHANNEL=HOST:PORT, got %1").arg(item);
        return false;
    }
    const std::pair<QString, quint16> target{item.mid(eq + 1, colon - eq - 1),
                                             static_cast<quint16>(port)};
    const QString slot = item.left(eq);
    if (slot == u"*") {
        others = target;
        return true;
    }
    bool ok = false;
    const int n = slot.toInt(&ok);
    if (!ok || n < 0 || n > 255) {
        *error = QStringLiteral("codec forward channel must be 0..255 or *, got %1").arg(slot);
        return false;
    }
    // A repeated channel replaces its earlier target.
    bySlot[n] = target;
    return true;
}

std::optional<QByteArray> postToCodec(const QString& host, quint16 port, const QByteArray& json,
                                      int timeoutMs) {
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(timeoutMs))
        return std::nullopt;
    socket.write("POST / HTTP/1.0\r\nContent-Type: application/json\r\nContent-Length: " +
                 QByteArray::number(json.size()) + "\r\n\r\n" + json);
    QByteArray in;
    QElapsedTimer t;
    t.start();
    // HTTP/1.0 marks the end of the answer by closing the connection, so reading goes on until
    // then or until the time is up. Connecting has its own timeoutMs, so a call can block for
    // about twice that.
    while (socket.state() == QAbstractSocket::ConnectedState && t.elapsed() < timeoutMs) {
        if (socket.waitForReadyRead(50))
            in += socket.readAll();
    }
    in += socket.readAll();
    const qsizetype end = in.indexOf("\r\n\r\n");
    if (end < 0 || !in.startsWith("HTTP/1.0 200"))
        return std::nullopt;
    return in.mid(end + 4);
}

std::function<std::optional<QByteArray>(int, int, const QByteArray&)> makeCodecForward(
    CodecForwardTargets targets) {
    return [targets](int slot, int, const QByteArray& json) -> std::optional<QByteArray> {
        const auto it = targets.bySlot.find(slot);
        // A channel's own target wins over the "*" one.
        const auto target = it != targets.bySlot.end() ? std::optional(it->second) : targets.others;
        if (!target)
            return std::nullopt;
        return postToCodec(target->first, target->second, json);
    };
}

}  // namespace vx::codecemu
