// controller-emulator: a wall controller on loopback for the console to drive.
//
//   controller-emulator [--udp PORT] [--tcp PORT] [--forward PORT] [--pty] [--bind ADDR]
//                       [--state FILE] [--walls N] [--rows N] [--cols N] [--cards LIST]
//                       [--id A-B-C-D] [--fault WORD=KIND[/TIMES] ...]
//
// Without --udp, --tcp and --pty it listens on UDP and TCP 5000 (the console's default
// controller port) with the forward port 5001. Once listening it prints one line:
//   controller-emulator ready udp=127.0.0.1:5000 tcp=127.0.0.1:5000 forward=127.0.0.1:5001
//   pty=/dev/pts/N id=12-34-56-78
// (only the parts that were asked for), then serves until it is stopped, writing one line
// for every frame it receives and sends ("rx udp 127.0.0.1:40000 <open,...>", "tx udp ...").
// Each --fault makes the controller misbehave for one command word ("*" for every word):
// silent, refused, unanswered, split, merge, partial, delay:MS, burst:N, flood:N, stranger:MS, huge
// or malformed:cut|oversized|garbled|junk|flood, optionally only for the next TIMES frames.

#include "codec_emulator/codec_forward.h"
#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "tool_options/tool_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace {

constexpr quint16 kControllerPort = 5000;
constexpr quint16 kForwardPort = 5001;

// An empty result means either that the option was not given or that its value was bad; only the
// bad case writes error. The caller therefore has to look at error afterwards, and error must not
// be null.
std::optional<quint16> portOption(const QCommandLineParser& p, const QString& name,
                                  QString* error) {
    if (!p.isSet(name))
        return std::nullopt;
    bool ok = false;
    const uint port = p.value(name).toUInt(&ok);
    // "70000" parses as a number but fails the range test. 0 passes and asks for any free port.
    if (!ok || port > 65535) {
        *error = QStringLiteral("--%1 needs a port number 0..65535").arg(name);
        return std::nullopt;
    }
    return quint16(port);
}

// Reports like portOption: empty without an error when the option is absent, empty with one when
// the text is no number. The range is not checked here, so "-3" comes back as -3.
std::optional<int> intOption(const QCommandLineParser& p, const QString& name, QString* error) {
    if (!p.isSet(name))
        return std::nullopt;
    bool ok = false;
    const int v = p.value(name).toInt(&ok);
    if (!ok)
        *error = QStringLiteral("--%1 needs a number").arg(name);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Writes to stderr, which keeps stdout for the ready line and the frame lines. The returned 2
// becomes the exit code, as callers write "return failWith(...)".
int failWith(const QString& text) {
    std::fprintf(stderr, "controller-emulator: %s\n", qPrintable(text));
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("controller-emulator"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Wall-controller emulator speaking the controller's text protocol."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("udp"), QStringLiteral("Controller UDP port (0: any free one)."),
         QStringLiteral("port")},
        {QStringLiteral("tcp"), QStringLiteral("Controller TCP port (0: any free one)."),
         QStringLiteral("port")},
        {QStringLiteral("forward"),
         QStringLiteral("UDP and TCP port for devices behind the controller."),
         QStringLiteral("port")},
        {QStringLiteral("pty"), QStringLiteral("Open a pseudo-terminal as the serial port.")},
        {QStringLiteral("bind"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
         QStringLiteral("address"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("state"), QStringLiteral("INI file presetting walls, cards and more."),
         QStringLiteral("file")},
        {QStringLiteral("walls"), QStringLiteral("Number of walls (1..4)."), QStringLiteral("n")},
        {QStringLiteral("rows"), QStringLiteral("Screens down per wall."), QStringLiteral("n")},
        {QStringLiteral("cols"), QStringLiteral("Screens across per wall."), QStringLiteral("n")},
        {QStringLiteral("cards"),
         QStringLiteral("Input cards per slot, e.g. VGA,DVI,,HDMI (empty item: empty slot)."),
         QStringLiteral("list")},
        {QStringLiteral("id"), QStringLiteral("Controller id, four numbers: 12-34-56-78."),
         QStringLiteral("id")},
        {QStringLiteral("codec-forward"),
         QStringLiteral("Pass codec messages for the card at a controller channel on to a "
                        "codec emulator: CHANNEL=HOST:PORT, * for every other channel. May be "
                        "given more than once."),
         QStringLiteral("target")},
        {QStringLiteral("preview-card"),
         QStringLiteral("A preview card streaming from ADDRESS in an odd slot of the codec card "
                        "list: SLOT=ADDRESS. May be given more than once."),
         QStringLiteral("card")},
        {QStringLiteral("encoder-card"),
         QStringLiteral("An encoder card output in the codec card list, by its first channel "
                        "(1, 5, 9, ...). May be given more than once."),
         QStringLiteral("channel")},
        {QStringLiteral("fault"),
         QStringLiteral("Inject a fault: WORD=silent|refused|unanswered|split|merge|partial|"
                        "delay:MS|burst:N|flood:N|stranger:MS|huge|malformed:cut|oversized|"
                        "garbled|junk|flood[/TIMES], WORD * for every "
                        "word. "
                        "May be given more than once."),
         QStringLiteral("fault")},
    });
    // Options have to be added above this call; their values are read only below it.
    vx::tools::readToolOptions(parser, app);

    QString error;
    // The state is built in layers: defaults first, then the file, then the single options. Each
    // later layer works on the result of the one before, so --walls is applied over what --state
    // loaded.
    vx::emu::ControllerState state = vx::emu::defaultState();
    if (parser.isSet(QStringLiteral("state")) &&
        !vx::emu::loadStateFile(parser.value(QStringLiteral("state")), state, &error))
        return failWith(error);

    // Options that were not given stay empty here, which is how applyOverrides can tell them from
    // given values.
    vx::emu::PresetOverrides overrides;
    overrides.walls = intOption(parser, QStringLiteral("walls"), &error);
    overrides.rows = intOption(parser, QStringLiteral("rows"), &error);
    overrides.cols = intOption(parser, QStringLiteral("cols"), &error);
    if (parser.isSet(QStringLiteral("id")))
        overrides.id = parser.value(QStringLiteral("id"));
    if (parser.isSet(QStringLiteral("cards"))) {
        overrides.cards = vx::emu::parseCardList(parser.value(QStringLiteral("cards")), &error);
        if (!overrides.cards)
            return failWith(error);
    }
    // The three intOption calls above are checked here together. A bad number ends the program
    // before applyOverrides touches the state.
    if (!error.isEmpty() || !vx::emu::applyOverrides(overrides, state, &error))
        return failWith(error);

    vx::emu::EmulatorOptions options;
    options.bindAddress = QHostAddress(parser.value(QStringLiteral("bind")));
    // QHostAddress parses numeric addresses and looks up no names, so "--bind localhost" ends
    // here.
    if (options.bindAddress.isNull())
        return failWith(QStringLiteral("--bind needs an IP address"));
    options.udpPort = portOption(parser, QStringLiteral("udp"), &error);
    options.tcpPort = portOption(parser, QStringLiteral("tcp"), &error);
    options.forwardPort = portOption(parser, QStringLiteral("forward"), &error);
    options.pty = parser.isSet(QStringLiteral("pty"));
    // One check is enough for the three ports, because a good or absent option leaves an earlier
    // message in place.
    if (!error.isEmpty())
        return failWith(error);
    // Tests whether the options were given, not whether they are nonzero: "--udp 0" alone opens a
    // free UDP port and no TCP or forward port. "--forward 6000" alone still gets UDP and TCP
    // 5000, and keeps 6000 as its forward port.
    if (!options.udpPort && !options.tcpPort && !options.pty) {
        options.udpPort = kControllerPort;
        options.tcpPort = kControllerPort;
        if (!options.forwardPort)
            options.forwardPort = kForwardPort;
    }

    // Faults are parsed before the emulator exists, so a bad text ends the program before any port
    // is opened. They are held here until there is a plan to put them in.
    QList<vx::emu::NamedFault> faults;
    for (const QString& text : parser.values(QStringLiteral("fault"))) {
        const std::optional<vx::emu::NamedFault> fault = vx::emu::parseFault(text, &error);
        if (!fault)
            return failWith(error);
        faults.append(*fault);
    }

    // These cards are added after the file and the overrides have shaped the state, and before the
    // state is moved into the emulator.
    for (const QString& item : parser.values(QStringLiteral("preview-card"))) {
        if (!vx::emu::addPreviewCard(state, item, &error))
            return failWith(error);
    }
    for (const QString& item : parser.values(QStringLiteral("encoder-card"))) {
        if (!vx::emu::addEncoderOutput(state, item, &error))
            return failWith(error);
    }

    // Without this option state.codecForward is left as it was.
    if (parser.isSet(QStringLiteral("codec-forward"))) {
        vx::codecemu::CodecForwardTargets targets;
        for (const QString& item : parser.values(QStringLiteral("codec-forward"))) {
            if (!targets.add(item, &error))
                return failWith(error);
            vx::emu::takeCodecAddress(state, item);
        }
        // Gives the collected targets away, so it has to follow the loop that adds them.
        state.codecForward = vx::codecemu::makeCodecForward(std::move(targets));
    }

    // Takes the state over; nothing below may read the local variable any more.
    vx::emu::ControllerEmulator emulator(std::move(state));
    emulator.setFrameLog([](const QString& line) {
        std::printf("%s\n", line.toUtf8().constData());
        // Stdout is buffered in blocks when it goes to a pipe. Without the flush a program reading
        // the lines would get them late.
        std::fflush(stdout);
    });
    // Set before start so that the first frame received already meets them. The plan holds one
    // rule per word, so with "winc=silent" followed by "WINC=huge" only huge remains.
    for (const vx::emu::NamedFault& fault : faults)
        emulator.faults().set(fault);
    if (!emulator.start(options, &error))
        return failWith(error);
    // Printed only after start has succeeded, so a program that waits for this line can connect as
    // soon as it reads it.
    std::printf("%s\n", qPrintable(emulator.readyLine()));
    std::fflush(stdout);
    return app.exec();
}
