#pragma once
// A caller that never stops sending: it connects on loopback from a given address, sends a
// beginning and then one piece over and over, as fast as the server takes it, and reads what
// the server answers, until the server closes, `maxBytes` went out or `limitMs` passed. Plain
// sockets, so that it runs on any thread without an event loop.

#include <QByteArray>
#include <QElapsedTimer>
#include <QtGlobal>

#include <algorithm>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vx::test {

struct EndlessResult {
    QByteArray answer;     // what the server sent
    qint64 sent = 0;       // bytes the server's side took
    bool closed = false;   // the server closed the connection (sending fails)
    int status() const {
        const QList<QByteArray> parts = answer.left(answer.indexOf('\n')).split(' ');
        return parts.value(1).toInt();
    }
};

inline EndlessResult sendEndlessly(quint16 port, const QByteArray& beginning, const QByteArray& piece,
                                   qint64 maxBytes, int limitMs, const char* from = "127.0.0.1") {
    EndlessResult r;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return r;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return r;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const QByteArray chunk = piece.repeated(std::max<qsizetype>(1, 64 * 1024 / std::max<qsizetype>(1, piece.size())));
    QByteArray out = beginning;
    qsizetype outAt = 0;
    QElapsedTimer clock;
    clock.start();
    char buffer[4096];
    bool answered = false;  // the server ended its side (it may still read)
    while (!r.closed && clock.elapsed() < limitMs) {
        pollfd p{fd, short((answered ? 0 : POLLIN) | (r.sent < maxBytes ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        if (!answered && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0)
                r.answer.append(buffer, n);
            else if (n == 0)
                answered = true;  // a half-close: sending goes on until the server closes
            else if (errno != EAGAIN && errno != EINTR)
                r.closed = true;
            continue;
        }
        if (p.revents & (POLLERR | POLLHUP)) {
            r.closed = true;
            continue;
        }
        if ((p.revents & POLLOUT) && r.sent < maxBytes) {
            if (outAt >= out.size()) {
                out = chunk;
                outAt = 0;
            }
            const ssize_t n = ::send(fd, out.constData() + outAt, size_t(out.size() - outAt),
                                     MSG_NOSIGNAL);
            if (n > 0) {
                outAt += n;
                r.sent += n;
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                r.closed = true;
            }
        }
    }
    // What the server answered before it closed.
    for (int i = 0; i < 64; ++i) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0)
            break;
        r.answer.append(buffer, n);
    }
    ::close(fd);
    return r;
}

}  // namespace vx::test
