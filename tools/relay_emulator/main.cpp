// relay-emulator: an emulated eight-port network power relay on loopback.
//
//   relay-emulator [--tcp-port P] [--address A] [--off LIST] [--silent] [--lower-case-ok]
//                  [--short-replies]
//
// Prints its ready line, then one line per frame received and reply sent.

#include "relay_emulator/relay_emulator.h"
#include "tool_options/tool_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

// Sets up the emulated relay's starting state and faults from the options, starts listening on
// loopback, then serves from the event loop. Returns 1 when listening fails.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "An emulated eight-port network power relay on loopback."));
    parser.addHelpOption();
    const QCommandLineOption tcpPort("tcp-port", "TCP port on 127.0.0.1 (0: any).", "port", "0");
    const QCommandLineOption address("address", "The relay's address (1..255).", "a", "1");
    const QCommandLineOption off("off", "Ports that start switched off (1..8, comma separated).", "list");
    const QCommandLineOption silent("silent", "Answer nothing.");
    const QCommandLineOption lower("lower-case-ok", "Answer \"ok\" instead of \"OK\".");
    const QCommandLineOption shortReplies("short-replies", "Answer \"OK\" alone.");
    parser.addOptions({tcpPort, address, off, silent, lower, shortReplies});
    vx::tools::readToolOptions(parser, app);

    vx::emu::RelayEmulator emulator;
    vx::emu::RelayState& s = emulator.state();
    // Values outside the range are clamped: 0 or text that is not a number becomes 1, and 300
    // becomes 255.
    s.address = quint8(qBound(1, parser.value(address).toInt(), 255));
    // Ports count from 1 and the array from 0. Entries outside 1 to 8 are skipped, so "1,9"
    // switches off port 1 alone.
    for (const QString& p : parser.value(off).split(u',', Qt::SkipEmptyParts)) {
        const int n = p.trimmed().toInt();
        if (n >= 1 && n <= 8)
            s.on[size_t(n - 1)] = false;
    }
    s.faults.silent = parser.isSet(silent);
    s.faults.lowerCaseOk = parser.isSet(lower);
    s.faults.shortReplies = parser.isSet(shortReplies);
    // Installed before start() so that the first connection is already reported. The flush matters
    // when stdout is a pipe, which is otherwise buffered in blocks.
    emulator.onLog = [](const QString& line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    };
    QString error;
    if (!emulator.start(QHostAddress::LocalHost, quint16(parser.value(tcpPort).toUInt()), &error)) {
        std::fprintf(stderr, "relay-emulator: %s\n", qPrintable(error));
        return 1;
    }
    // Printed after listening has succeeded, so a script can wait for this line. The port comes
    // from the emulator because a requested port 0 lets the system choose one.
    std::printf("relay-emulator ready on tcp 127.0.0.1:%u, address %u\n", emulator.port(), s.address);
    std::fflush(stdout);
    return app.exec();
}
