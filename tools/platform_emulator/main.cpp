// platform-emulator: outside video platforms and an ONVIF camera on loopback, logging every
// request.
//   platform-emulator [--bind 127.0.0.1] [--pellan-port 600] [--dornel-port 17370]
//                     [--http-port 8088] [--onvif-address 127.0.0.1] [--onvif-port 3702]
//                     [--cameras 12] [--fault none|silence|short|below-header|huge-length|
//                     bad-xml|http500|slow] [--slow-ms 3000] [--self-referencing-nodes]
#include "platform_emulator/platform_emulator.h"
#include "tool_options/tool_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

// Options are parsed and checked before a socket opens. A refused option value ends the run with
// exit code 2, a port that cannot be opened with 1. After that the event loop does the work, and
// the emulator's handlers run in this one thread.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Outside video platforms and an ONVIF camera on loopback, logging every request."));
    parser.addHelpOption();
    // Registers an option that takes a value. The defaults are text because the parser stores
    // text; numbers are converted where they are read below.
    const auto opt = [&](const char* name, const char* help, const char* def) {
        parser.addOption({QString::fromLatin1(name), QString::fromLatin1(help),
                          QStringLiteral("value"), QString::fromLatin1(def)});
    };
    opt("bind", "Loopback address of the platforms.", "127.0.0.1");
    opt("pellan-port", "Site platform device list port (0: any).", "600");
    opt("dornel-port", "GB28181 camera list port (0: any).", "17370");
    opt("http-port", "HTTP port of the camera-list page, the token API and ONVIF (0: any).",
        "8088");
    opt("onvif-address", "Loopback address the ONVIF camera hears probes on.", "");
    opt("onvif-port", "Probe port (-1: no ONVIF camera).", "-1");
    opt("cameras", "Cameras every platform lists.", "12");
    opt("fault", "Fault of every reply.", "none");
    opt("slow-ms", "Delay of the slow fault.", "3000");
    parser.addOption({QStringLiteral("self-referencing-nodes"),
                      QStringLiteral("The token API's node tree names its ancestors again.")});
    vx::tools::readToolOptions(parser, app);
    const QHostAddress address(parser.value(QStringLiteral("bind")));
    const QString onvifText = parser.value(QStringLiteral("onvif-address"));
    // Without an address of its own the ONVIF camera takes the one from --bind.
    const QHostAddress onvifAddress(onvifText.isEmpty() ? address.toString() : onvifText);
    // Text that is not an address gives a null QHostAddress, which is not loopback either, so a
    // typing error ends here too.
    if (!address.isLoopback() || !onvifAddress.isLoopback()) {
        std::fprintf(stderr, "platform-emulator: only loopback addresses\n");
        return 2;
    }
    vx::platformemu::PlatformEmulator emu;
    // Text that is not a number converts to 0 and gives empty lists. A value of 250000 becomes
    // 100000, and a negative one becomes 0, so the list loops can rely on a count that is not
    // negative.
    emu.cameras = std::clamp(parser.value(QStringLiteral("cameras")).toInt(), 0, 100000);
    emu.slowMs = parser.value(QStringLiteral("slow-ms")).toInt();
    emu.selfReferencingNodes = parser.isSet(QStringLiteral("self-referencing-nodes"));
    // The name must match exactly, including case. emu.fault is written on a match alone.
    if (!vx::platformemu::faultFromName(parser.value(QStringLiteral("fault")), emu.fault)) {
        std::fprintf(stderr, "platform-emulator: unknown fault\n");
        return 2;
    }
    if (!emu.listen(address, quint16(parser.value(QStringLiteral("pellan-port")).toUInt()),
                    quint16(parser.value(QStringLiteral("dornel-port")).toUInt()),
                    quint16(parser.value(QStringLiteral("http-port")).toUInt()), onvifAddress,
                    parser.value(QStringLiteral("onvif-port")).toInt())) {
        std::fprintf(stderr, "platform-emulator: cannot listen\n");
        return 1;
    }
    const QString a = address.toString();
    // Printed after listen() has succeeded and with the ports read back from the sockets, so a
    // requested port 0 shows up as the port the system chose. The onvif port is 0 when that camera
    // is off.
    std::printf("platform-emulator ready pellan=%s:%u dornel=%s:%u http=%s:%u onvif=%s:%u\n",
                qPrintable(a), emu.pellanPort(), qPrintable(a), emu.dornelPort(), qPrintable(a),
                emu.httpPort(), qPrintable(onvifAddress.toString()), emu.onvifPort());
    // Output to a pipe is buffered in blocks; without the flush a program waiting for the ready
    // line could wait for a long time.
    std::fflush(stdout);
    int shown = 0;
    QTimer logTimer;
    // The lambda refers to locals of main. That holds because app.exec() returns before they go
    // out of scope.
    QObject::connect(&logTimer, &QTimer::timeout, [&] {
        const QStringList log = emu.log();
        for (; shown < log.size(); ++shown)
            std::printf("%s\n", qPrintable(log[shown]));
        std::fflush(stdout);
    });
    logTimer.start(200);
    return app.exec();
}
