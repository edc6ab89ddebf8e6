#pragma once
// Lets go of a socket an owner holds: the owner's pointer is cleared first (so nothing the
// abort emits finds it), the socket's signals to the owner are cut, the connection is aborted
// and the socket is deleted from the event loop (this may run inside one of its own signals).

#include <QAbstractSocket>
#include <QObject>

namespace vx {

template <typename Socket>
void dropSocket(Socket*& socket, const QObject* owner) {
    Socket* s = socket;
    socket = nullptr;
    if (!s)
        return;
    s->disconnect(owner);
    s->abort();
    s->deleteLater();
}

}  // namespace vx
