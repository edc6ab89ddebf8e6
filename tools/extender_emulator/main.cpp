// extender-emulator: keyboard-mouse extender boxes on loopback addresses.
//
//   extender-emulator [--first 127.0.0.2] [--tx 3] [--rx 3] [--port 64999] [--hub 127.0.0.1]
//                     [--data-root DIR] [--account USER:PASSWORD] [--salt WORD]
//                     [--fault ADDRESS=KIND[:PARAM]]... [--log FILE]
//
// The account and the upgrade word come from --account and --salt, or from section
// [Extender] (BoxUser, BoxPassword, UpgradeSalt) of Config/Setting.ini below --data-root.
// Fault kinds: late:MS, silent, unplugged, noise, short, wrongtypes, error:CODE, otheraddress.

#include "extender_emulator/box_emulator.h"
#include "foundation/app/data_root.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "tool_options/tool_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>

using namespace vx::tools;

// Gathers the options, starts the emulator, sets the fault switches and then runs the event loop.
// The order matters: the log function is in place before start() so that lines logged while
// binding reach it, and the switches are set before app.exec(), which delivers the socket signals.
// The exit code is 1 when a box or the hub cannot be bound.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Keyboard-mouse extender boxes (TX and RX) on loopback addresses."));
    p.addHelpOption();
    const QCommandLineOption first("first", "first box address", "address", "127.0.0.2");
    const QCommandLineOption tx("tx", "TX boxes", "count", "3");
    const QCommandLineOption rx("rx", "RX boxes", "count", "3");
    const QCommandLineOption port("port", "box port", "port", "64999");
    const QCommandLineOption hub("hub", "address answering discovery for all boxes", "address",
                                 "127.0.0.1");
    const QCommandLineOption root("data-root", "data root with Config/Setting.ini", "folder");
    const QCommandLineOption account("account", "box login account", "user:password");
    const QCommandLineOption salt("salt", "upgrade word", "word");
    const QCommandLineOption fault("fault", "fault of a box", "address=kind[:param]");
    const QCommandLineOption logFile("log", "log file", "file");
    p.addOptions({first, tx, rx, port, hub, root, account, salt, fault, logFile});
    // The parser holds no values until the arguments are read here, so p.value() and p.isSet()
    // belong below this call.
    vx::tools::readToolOptions(p, app);

    EmulatorOptions o;
    o.firstAddress = p.value(first);
    // toInt() gives 0 for text that is not a number: a mistyped count means no boxes of that kind,
    // a mistyped port means one the system chooses.
    o.txCount = p.value(tx).toInt();
    o.rxCount = p.value(rx).toInt();
    o.port = p.value(port).toInt();
    o.hubAddress = p.value(hub);
    if (p.isSet(root)) {
        // The root has to be set first, since configFile() is meant to name the file below it.
        vx::setDataRoot(p.value(root));
        const vx::EncryptIniFile ini(vx::configFile(QStringLiteral("Setting.ini")), false);
        o.user = ini.readString(QStringLiteral("Extender"), QStringLiteral("BoxUser"));
        o.password = ini.readString(QStringLiteral("Extender"), QStringLiteral("BoxPassword"));
        o.upgradeSalt = ini.readString(QStringLiteral("Extender"), QStringLiteral("UpgradeSalt"));
    }
    // Comes after the settings file so that the command line wins. The split is at the first
    // colon: "user:pa:ss" gives the password "pa:ss". Without a colon the password becomes empty,
    // even if the file held one.
    if (p.isSet(account)) {
        const QString a = p.value(account);
        o.user = a.section(u':', 0, 0);
        o.password = a.section(u':', 1);
    }
    if (p.isSet(salt))
        o.upgradeSalt = p.value(salt);

    BoxEmulator emulator(o);
    QFile log;
    if (p.isSet(logFile)) {
        log.setFileName(p.value(logFile));
        log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }
    emulator.setLogFunction([&log](const QString& line) {
        // Also covers a log file that could not be opened: its lines go to stderr, which keeps
        // stdout for the start message.
        if (log.isOpen()) {
            log.write(line.toUtf8() + '\n');
            // Flushed per line so that the file is complete up to the last datagram when the
            // process is killed.
            log.flush();
        } else {
            std::fprintf(stderr, "%s\n", qPrintable(line));
        }
    });
    if (!emulator.start()) {
        std::fprintf(stderr, "extender-emulator: %s\n", qPrintable(emulator.errorText()));
        return 1;
    }
    for (const QString& f : p.values(fault)) {
        const QString address = f.section(u'=', 0, 0);
        const QString kind = f.section(u'=', 1).section(u':', 0, 0).toLower();
        const int param = f.section(u'=', 1).section(u':', 1).toInt();
        static const QHash<QString, BoxFault> kinds{
            {"late", BoxFault::Late},           {"silent", BoxFault::Silent},
            {"unplugged", BoxFault::Unplugged},
            {"noise", BoxFault::Noise},         {"short", BoxFault::Short},
            {"wrongtypes", BoxFault::WrongTypes}, {"error", BoxFault::ErrorObject},
            {"otheraddress", BoxFault::OtherAddress}};
        for (int i = 0; i < emulator.count(); ++i) {
            // The address is compared as text, so it must be written just as the box holds it. An
            // unknown kind or address changes no box.
            if (emulator.box(i).address == address && kinds.contains(kind))
                emulator.setFault(i, kinds.value(kind), param);
        }
    }
    // Prints the emulator's port, not o.port, which may be 0.
    std::printf("extender-emulator: %d boxes from %s on port %d\n", emulator.count(),
                qPrintable(o.firstAddress), emulator.port());
    std::fflush(stdout);
    return app.exec();
}
