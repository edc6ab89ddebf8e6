/*
 * Tries ports in a fixed order through a binder given by the caller and stops at the first that
 * binds. Each try is noted in the result, so a failure can name the ports.
 */
#include "main/shell/listener_ports.h"

#include "foundation/delphi/number_text.h"

namespace vx {
namespace {

bool tryPort(int port, const PortBinder& bind, PortChoice& choice) {
    // Tested before the cast: 65537 would wrap to port 1 in a quint16. A port refused here is not
    // listed as tried.
    if (port < 1 || port > 65535)
        return false;
    choice.tried.append(port);
    if (!bind(quint16(port)))
        return false;
    choice.port = quint16(port);
    return true;
}

}  // namespace

int ncseFilePort(const QString& fileText) {
    return strToIntDef(fileText.trimmed(), 0);
}

PortChoice openNameListenerPort(const std::optional<QString>& fileText, int configuredPort,
                                const PortBinder& bind) {
    PortChoice choice;
    if (fileText) {
        const int port = ncseFilePort(*fileText);
        if (port > 0 && tryPort(port, bind, choice))
            return choice;
    }
    // Eleven tries: 6000 gives 6000 to 6010, while 65530 gives only 65530 to 65535.
    for (int i = 0; i <= 10; ++i) {
        if (tryPort(configuredPort + i, bind, choice))
            return choice;
    }
    return choice;
}

PortChoice openMessengerPort(const PortBinder& bind) {
    PortChoice choice;
    for (int port : {15520, 15500, 15501, 15502, 15503}) {
        if (tryPort(port, bind, choice))
            return choice;
    }
    return choice;
}

QString describeTriedPorts(const QList<int>& tried) {
    QStringList parts;
    for (int p : tried)
        parts.append(QString::number(p));
    return parts.join(QStringLiteral(", "));
}

}  // namespace vx
