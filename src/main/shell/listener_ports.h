#pragma once
// The ports the main window's UDP listeners take. The channel-name listener takes the port
// written in "NCSE.txt" beside the program when that file holds a number above 0, else the
// first of [NCSE] Port .. Port + 10 that can be bound. The screen-capture messenger takes
// 15520, else the first of 15500 .. 15503. A port outside 1..65535 is never tried.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vx {

// Binds the listener to a port; true when it became active.
using PortBinder = std::function<bool(quint16 port)>;

struct PortChoice {
    std::optional<quint16> port;  // the port in use; none when every try failed
    QList<int> tried;             // the ports tried, in order
};

// The port named by the text of "NCSE.txt": the trimmed text as a number, 0 when it is none.
int ncseFilePort(const QString& fileText);

// `fileText` is the text of "NCSE.txt", or nullopt when the file does not exist.
PortChoice openNameListenerPort(const std::optional<QString>& fileText, int configuredPort,
                                const PortBinder& bind);

PortChoice openMessengerPort(const PortBinder& bind);

// The ports tried, joined by ", " (for a failure report).
QString describeTriedPorts(const QList<int>& tried);

}  // namespace vx
