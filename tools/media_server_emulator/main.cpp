// media-server-emulator: a stream media server (command port) and its MCU management port on
// loopback, logging every frame.
//   media-server-emulator [--bind 127.0.0.1] [--port 17378] [--mcu-port 17370]
#include "media_server_emulator/media_server_emulator.h"
#include "tool_options/tool_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

// Starts the media server emulator on one loopback address with two ports, then copies its log to
// stdout from a timer while the event loop runs. Exit code 2 means the address was refused, 1 that
// a port could not be opened.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A stream media server and its MCU management port on loopback, logging every frame."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("bind"), QStringLiteral("Loopback address."),
                      QStringLiteral("address"), QStringLiteral("127.0.0.1")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("Command port (0: any)."),
                      QStringLiteral("port"), QStringLiteral("17378")});
    parser.addOption({QStringLiteral("mcu-port"), QStringLiteral("MCU management port."),
                      QStringLiteral("port"), QStringLiteral("17370")});
    vx::tools::readToolOptions(parser, app);
    const QHostAddress address(parser.value(QStringLiteral("bind")));
    // Text that is no IP address gives a null address, which is not loopback either and is refused
    // here too.
    if (!address.isLoopback()) {
        std::fprintf(stderr, "media-server-emulator: only loopback addresses\n");
        return 2;
    }
    vx::mediaemu::MediaServerEmulator emu;
    if (!emu.listen(address, quint16(parser.value(QStringLiteral("port")).toUInt()),
                    quint16(parser.value(QStringLiteral("mcu-port")).toUInt()))) {
        std::fprintf(stderr, "media-server-emulator: cannot listen\n");
        return 1;
    }
    // The ports come from the emulator, because with 0 the system chooses them.
    std::printf("media-server-emulator ready command=%s:%u mcu=%s:%u\n",
                qPrintable(address.toString()), emu.commandPort(), qPrintable(address.toString()),
                emu.mcuPort());
    std::fflush(stdout);
    // Index of the first log line not printed yet. It outlives the timer calls, so each tick
    // prints only what was added since the last.
    int shown = 0;
    QTimer logTimer;
    QObject::connect(&logTimer, &QTimer::timeout, [&] {
        const QStringList log = emu.log();
        for (; shown < log.size(); ++shown)
            std::printf("%s\n", qPrintable(log[shown]));
        std::fflush(stdout);
    });
    // A line may appear up to about 200 ms after its frame.
    logTimer.start(200);
    return app.exec();
}
