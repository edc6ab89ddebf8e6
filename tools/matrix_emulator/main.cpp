// matrix-emulator: a matrix switcher on loopback for rehearsals of the console.
//
//   matrix-emulator [--bind ADDR] [--udp PORT] [--tcp PORT] [--pty] [--inputs N]
//                   [--outputs N] [--password TEXT] [--silent] [--errors]
//                   [--refuse-login] [--split] [--delay MS]
//
// Port 0 lets the system choose. Prints one ready line with the ports and the pseudo-
// terminal path, then a line for every frame received and sent.

#include "matrix_emulator/front_ends.h"
#include "tool_options/tool_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

using namespace vx::matrixemu;

// Builds one routing core from the command line and puts up to three transports in front of it:
// UDP, TCP and a pseudo-terminal. The core takes its size, password and fault switches first, then
// the transports asked for are opened one after the other. They all share that core, so a route
// made over one shows in a query over another. The first transport that fails to open ends the
// program with exit code 1 and without a ready line.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("A matrix switcher emulator."));
    p.addHelpOption();
    p.addOptions({
        {QStringLiteral("bind"), QStringLiteral("Address to listen on."), QStringLiteral("addr"),
         QStringLiteral("127.0.0.1")},
        {QStringLiteral("udp"), QStringLiteral("UDP port (0: any)."), QStringLiteral("port")},
        {QStringLiteral("tcp"), QStringLiteral("TCP port (0: any)."), QStringLiteral("port")},
        {QStringLiteral("pty"), QStringLiteral("Open a pseudo-terminal.")},
        {QStringLiteral("inputs"), QStringLiteral("Inputs."), QStringLiteral("n"),
         QStringLiteral("16")},
        {QStringLiteral("outputs"), QStringLiteral("Outputs."), QStringLiteral("n"),
         QStringLiteral("16")},
        {QStringLiteral("password"), QStringLiteral("Log-in password."), QStringLiteral("text")},
        {QStringLiteral("silent"), QStringLiteral("Answer nothing.")},
        {QStringLiteral("errors"), QStringLiteral("Answer every frame with an error.")},
        {QStringLiteral("refuse-login"), QStringLiteral("Refuse every log-in.")},
        {QStringLiteral("split"), QStringLiteral("Answer in two writes.")},
        {QStringLiteral("delay"), QStringLiteral("Answer this many ms late."), QStringLiteral("ms"),
         QStringLiteral("0")},
    });
    vx::tools::readToolOptions(p, app);

    // toInt() gives 0 for text that is no number. With 0 outputs the core refuses every route,
    // because an output must lie between 1 and the count.
    MatrixEmulatorCore core(p.value(QStringLiteral("inputs")).toInt(),
                            p.value(QStringLiteral("outputs")).toInt());
    // Set only when the option is given; otherwise the core keeps its own default password.
    if (p.isSet(QStringLiteral("password")))
        core.password = p.value(QStringLiteral("password"));
    core.faults.silent = p.isSet(QStringLiteral("silent"));
    core.faults.errors = p.isSet(QStringLiteral("errors"));
    core.faults.refuseLogin = p.isSet(QStringLiteral("refuse-login"));
    core.faults.splitReplies = p.isSet(QStringLiteral("split"));
    core.faults.delayMs = p.value(QStringLiteral("delay")).toInt();
    QObject::connect(&core, &MatrixEmulatorCore::logged, [](const QString& line) {
        std::printf("%s\n", qPrintable(line));
        // Flushed line by line, because stdout is buffered in blocks when it goes to a pipe or a
        // file and a waiting reader would see the lines late.
        std::fflush(stdout);
    });

    const QHostAddress bind(p.value(QStringLiteral("bind")));
    QString error;
    QString ready = QStringLiteral("matrix-emulator ready");
    // The front ends keep a reference to the core, so they are declared after it and destroyed
    // before it.
    UdpFrontEnd udp(core);
    TcpFrontEnd tcp(core);
    PtyFrontEnd pty(core);
    if (p.isSet(QStringLiteral("udp"))) {
        if (!udp.bind(bind, quint16(p.value(QStringLiteral("udp")).toUInt()), &error)) {
            std::fprintf(stderr, "matrix-emulator: %s\n", qPrintable(error));
            return 1;
        }
        // The port is read back from the socket, not from the option: with --udp 0 only the socket
        // knows the number the system chose.
        ready += QStringLiteral(" udp=%1:%2").arg(bind.toString()).arg(udp.port());
    }
    if (p.isSet(QStringLiteral("tcp"))) {
        if (!tcp.listen(bind, quint16(p.value(QStringLiteral("tcp")).toUInt()), &error)) {
            std::fprintf(stderr, "matrix-emulator: %s\n", qPrintable(error));
            return 1;
        }
        ready += QStringLiteral(" tcp=%1:%2").arg(bind.toString()).arg(tcp.port());
    }
    if (p.isSet(QStringLiteral("pty"))) {
        if (!pty.open(&error)) {
            std::fprintf(stderr, "matrix-emulator: %s\n", qPrintable(error));
            return 1;
        }
        ready += QStringLiteral(" pty=%1").arg(pty.slavePath());
    }
    // Printed after every requested transport is open, so a script that waits for this line can
    // connect at once.
    std::printf("%s\n", qPrintable(ready));
    std::fflush(stdout);
    return app.exec();
}
