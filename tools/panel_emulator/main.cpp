// panel-emulator: an emulated display wall on loopback (the maker's LCD driver boards and
// the other makes the console drives).
//
//   panel-emulator [--rows N] [--cols N] [--udp-address A[,A...]] [--udp-port P]
//                  [--tcp-port P] [--one-connection] [--pty] [--silent] [--error-replies]
//                  [--drop-every N] [--reply-delay MS] [--bad-check-replies] [--state-file FILE]
//                  [--http-port P]
//
// Prints its ready line, then one line per frame received or answered. With --state-file
// the panels' state is read from there at start (when the file exists) and written there
// after every frame, so a restarted emulator keeps its panels as they were.

#include "panel_emulator/panel_emulator.h"
#include "tool_options/tool_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

// Options, fault switches and saved panels are all in place before start(), so the first frame
// already meets them. The exit code is 2 for an address that is not loopback, 1 when start()
// fails, and otherwise that of the event loop.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "An emulated display wall on loopback: the panels of every make the console drives."));
    parser.addHelpOption();
    const QCommandLineOption rows("rows", "Panel rows.", "n", "2");
    const QCommandLineOption cols("cols", "Panel columns.", "n", "2");
    const QCommandLineOption udpAddress("udp-address", "Loopback addresses for UDP.", "list",
                                        "127.0.0.2");
    const QCommandLineOption udpPort("udp-port", "UDP port (0: any).", "port", "0");
    const QCommandLineOption tcpPort("tcp-port", "TCP port on 127.0.0.1 (0: any).", "port", "0");
    const QCommandLineOption oneConnection(
        "one-connection", "Take one TCP connection at a time (others are refused meanwhile).");
    const QCommandLineOption pty("pty", "Also listen on a pseudo-terminal.");
    const QCommandLineOption silent("silent", "Answer nothing.");
    const QCommandLineOption errors("error-replies", "Answer ERR to status reads.");
    const QCommandLineOption dropEvery("drop-every", "Ignore every n-th frame.", "n", "0");
    const QCommandLineOption delay("reply-delay", "Hold answers this many ms.", "ms", "0");
    const QCommandLineOption badCheck("bad-check-replies",
                                      "Answers carry a wrong check byte.");
    const QCommandLineOption stateFile("state-file", "Write the panel state here.", "file");
    const QCommandLineOption httpPort(
        "http-port", "Serve a BARCO wall's HTTP actions on 127.0.0.1 (0: any).", "port");
    // The parser knows only the options added here, so a new option must join this list before
    // isSet() or value() can find it.
    parser.addOptions({rows, cols, udpAddress, udpPort, tcpPort, oneConnection, pty, silent, errors,
                       dropEvery, delay, badCheck, stateFile, httpPort});
    vx::tools::readToolOptions(parser, app);

    vx::emu::PanelEmulator::Options options;
    // Text that is not a number turns into 0 here and in the conversions below; for a port that
    // means any free one.
    options.rows = parser.value(rows).toInt();
    options.cols = parser.value(cols).toInt();
    // The parser supplies its own default address, so whatever list Options starts with is emptied
    // first rather than added to.
    options.udpAddresses.clear();
    for (const QString& a : parser.value(udpAddress).split(u',', Qt::SkipEmptyParts)) {
        const QHostAddress address(a.trimmed());
        // Text that does not parse as an address gives a null QHostAddress, which is not loopback
        // either, so a typing error ends here too. Empty parts, as after a trailing comma, were
        // already skipped.
        if (!address.isLoopback()) {
            std::fprintf(stderr, "panel-emulator: %s is not a loopback address\n", qPrintable(a));
            return 2;
        }
        options.udpAddresses << address;
    }
    options.udpPort = static_cast<quint16>(parser.value(udpPort).toUInt());
    options.tcpPort = static_cast<quint16>(parser.value(tcpPort).toUInt());
    options.oneTcpConnection = parser.isSet(oneConnection);
    options.pty = parser.isSet(pty);
    // 0 is a real choice here (any port), so it cannot stand for "not given". The option has no
    // default text, and without it the value from Options is left alone.
    if (parser.isSet(httpPort))
        options.httpPort = parser.value(httpPort).toInt();

    vx::emu::PanelEmulator emulator(options);
    // A reference into the emulator's own wall: the assignments below take effect directly, with
    // nothing to hand back.
    vx::emu::PanelFaults& faults = emulator.wall().faults();
    faults.silent = parser.isSet(silent);
    faults.errorReplies = parser.isSet(errors);
    faults.dropEvery = parser.value(dropEvery).toInt();
    faults.replyDelayMs = parser.value(delay).toInt();
    faults.badCheckReplies = parser.isSet(badCheck);

    const QString statePath = parser.value(stateFile);
    if (!statePath.isEmpty()) {
        QFile f(statePath);
        // On a first run the file does not exist yet; the open fails and the panels keep their
        // initial state.
        if (f.open(QIODevice::ReadOnly)) {
            const QStringList lines =
                QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
            const int restored = emulator.wall().restore(lines);
            std::printf("state restored from %s: %d panels\n", qPrintable(statePath), restored);
        }
    }

    QString error;
    if (!emulator.start(&error)) {
        std::fprintf(stderr, "panel-emulator: %s\n", qPrintable(error));
        return 1;
    }
    // The lambda holds references to emulator and statePath, which is sound because both live in
    // main until exec() returns. Connected after start(), it does not print lines logged during
    // the start.
    QObject::connect(&emulator, &vx::emu::PanelEmulator::logged, [&](const QString& line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
        if (!statePath.isEmpty()) {
            QFile f(statePath);
            // The file is rewritten whole for each logged line, in the line-by-line form restore()
            // is given at the next start. If it cannot be opened, the line is still printed and
            // the state goes unsaved.
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(emulator.wall().describe().join(u'\n').toUtf8() + '\n');
        }
    });
    std::printf("%s\n", qPrintable(emulator.readyLine()));
    // Output to a pipe is buffered, so without the flush a program waiting for the ready line
    // could wait forever. It also pushes out the restore message printed earlier.
    std::fflush(stdout);
    return app.exec();
}
