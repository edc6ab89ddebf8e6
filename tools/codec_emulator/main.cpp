// codec-emulator: decoder cards and codec boxes on loopback, one per address, answering the
// codec JSON messages over HTTP/1.0 on one port (8088 unless told).
//
//   codec-emulator --address 127.0.0.11 --address 127.0.0.12 [--port 8088] [--fault ...]
//
// Prints "codec-emulator ready port=<port> addresses=<a,b,...>" once listening, then one line
// per request: arrival time, address, message type and body (account fields masked).

#include "codec_emulator.h"
#include "firmware_receiver.h"

#include "foundation/monitor/secret_masking.h"
#include "foundation/text/gbk_codec.h"
#include "tool_options/tool_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTime>
#include <QTimer>
#include <cstdio>

namespace {

// Returns the exit code as well as printing, so main can leave with "return failWith(...)".
int failWith(const QString& text) {
    std::fprintf(stderr, "codec-emulator: %s\n", qPrintable(text));
    return 2;
}

// False means either an unknown name or a count that is not a number. "fw-silent-after:3" sets
// silentAfter to 3, the text after the 16 characters of the prefix, while "fw-silent-after:x"
// fails and main reports it as unknown.
bool applyFirmwareFault(const QString& text, vx::codecemu::FirmwareFaults& f) {
    bool ok = true;
    if (text == u"fw-refuse")
        f.refuse = true;
    else if (text == u"fw-wrong-reply")
        f.wrongReply = true;
    else if (text.startsWith(u"fw-silent-after:"))
        f.silentAfter = text.mid(16).toInt(&ok);
    else
        return false;
    return ok;
}

// Changes just the field the text names, so repeated --fault options add up. A parameter is what
// follows the prefix: "delay:250" gives delayMs 250. False leaves f untouched and lets main try
// the firmware faults.
bool applyFault(const QString& text, vx::codecemu::CodecFaults& f) {
    if (text == u"silent")
        f.silent = true;
    else if (text == u"wrong-type")
        f.wrongMsgType = true;
    else if (text == u"no-param")
        f.noParam = true;
    else if (text == u"non-object")
        f.nonObject = true;
    else if (text == u"garbage")
        f.garbage = true;
    else if (text.startsWith(u"error:"))
        f.errorCode = text.mid(6).toInt();
    else if (text.startsWith(u"delay:"))
        f.delayMs = text.mid(6).toInt();
    else if (text.startsWith(u"trickle:"))
        f.trickleMs = text.mid(8).toInt();
    else if (text.startsWith(u"charset:"))
        f.charset = text.mid(8).toLatin1();
    else
        return false;
    return true;
}

// Blanks string values whose key contains "User" or "Pass", then passes the text on to the general
// masking. Group 1 keeps the key, the colon and the spacing, so "UserName": "bob" becomes
// "UserName": "***". The text is taken by value, so the caller's copy stays as it was.
QString maskAccounts(QString text) {
    static const QRegularExpression re(
        QStringLiteral(R"RE(("(?:\w*User\w*|\w*Pass\w*)"\s*:\s*)"[^"]*")RE"));
    return vx::maskJsonSecrets(text.replace(re, QStringLiteral("\\1\"***\"")));
}

}  // namespace

// Checks the options first and opens ports only when they are all valid, so a bad value ends the
// program with code 2 before anything listens. Both listeners and the log timer then run on this
// one thread, driven by the event loop at the end.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("codec-emulator"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Codec emulator speaking codec JSON over HTTP."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("address"), QStringLiteral("Loopback address of one codec (repeatable)."),
         QStringLiteral("address")},
        {QStringLiteral("encoder"),
         QStringLiteral("Loopback address of one encoder card (repeatable)."),
         QStringLiteral("address")},
        {QStringLiteral("port"), QStringLiteral("Web port (default 8088; 0: any free one)."),
         QStringLiteral("port"), QStringLiteral("8088")},
        {QStringLiteral("fault"),
         QStringLiteral("silent|wrong-type|no-param|non-object|garbage|error:CODE|delay:MS|trickle:MS|"
                       "charset:NAME|fw-refuse|fw-silent-after:N|fw-wrong-reply"),
         QStringLiteral("fault")},
        {QStringLiteral("firmware-port"),
         QStringLiteral("Firmware upload port (default 6000; 0: any free one; -1: none)."),
         QStringLiteral("port"), QStringLiteral("6000")},
        {QStringLiteral("reboot-silence"),
         QStringLiteral("How long a codec stays silent after a reboot, restore or upgrade (ms)."),
         QStringLiteral("ms"), QStringLiteral("5000")},
    });
    vx::tools::readToolOptions(parser, app);
    QList<QHostAddress> addresses;
    const QStringList encoders = parser.values(QStringLiteral("encoder"));
    // Encoder addresses join the same list, as they are served like the others; encoders is kept
    // to pick them out again when the states are set up.
    for (const QString& a : parser.values(QStringLiteral("address")) + encoders) {
        const QHostAddress h(a);
        if (h.isNull() || !h.isLoopback())
            return failWith(QStringLiteral("%1 is not a loopback address").arg(a));
        addresses << h;
    }
    if (addresses.isEmpty())
        addresses << QHostAddress(QStringLiteral("127.0.0.1"));
    bool ok = false;
    const int port = parser.value(QStringLiteral("port")).toInt(&ok);
    if (!ok || port < 0 || port > 65535)
        return failWith(QStringLiteral("--port needs 0..65535"));
    vx::codecemu::CodecFaults faults;
    vx::codecemu::FirmwareFaults firmwareFaults;
    for (const QString& f : parser.values(QStringLiteral("fault"))) {
        // The firmware names are tried only after applyFault has turned the text down, so an
        // option lands in one of the two structures and never in both.
        if (!applyFault(f, faults) && !applyFirmwareFault(f, firmwareFaults))
            return failWith(QStringLiteral("unknown fault %1").arg(f));
    }
    const int firmwarePort = parser.value(QStringLiteral("firmware-port")).toInt(&ok);
    // The lower limit is -1 rather than 0 because -1 turns the firmware listener off, while 0 asks
    // for a free port.
    if (!ok || firmwarePort < -1 || firmwarePort > 65535)
        return failWith(QStringLiteral("--firmware-port needs -1..65535"));
    const int silence = parser.value(QStringLiteral("reboot-silence")).toInt(&ok);
    if (!ok || silence < 0)
        return failWith(QStringLiteral("--reboot-silence needs a number of milliseconds"));
    vx::codecemu::CodecEmulator emulator;
    if (!emulator.listen(addresses, static_cast<quint16>(port)))
        return failWith(emulator.error());
    emulator.setFaults(QString(), faults);
    for (const QString& a : emulator.addresses())
        emulator.withState(a, [silence, encoder = encoders.contains(a)](vx::codecemu::CodecState& s) {
            s.rebootSilenceMs = silence;
            if (encoder)
                s.becomeEncoder();
        });
    // Declared after emulator and therefore destroyed before it, which keeps the reference
    // captured by onUpgraded valid for as long as the receiver exists. With firmware port -1 it
    // never listens and takeLines stays empty.
    vx::codecemu::FirmwareReceiver firmware;
    if (firmwarePort >= 0) {
        if (!firmware.listen(addresses, static_cast<quint16>(firmwarePort)))
            return failWith(firmware.error());
        firmware.setFaults(firmwareFaults);
        // Runs inside the receiver's handling of END, on this same thread, and restarts the codec
        // whose address took the upload.
        firmware.onUpgraded = [&emulator](const QString& address) {
            emulator.withState(address, [](vx::codecemu::CodecState& s) {
                ++s.upgradeCount;
                s.restart();
            });
        };
        std::printf("codec-emulator firmware port=%d\n", firmware.port());
    }    std::printf("codec-emulator ready port=%d addresses=%s\n", emulator.port(),
                qPrintable(emulator.addresses().join(u',')));
    // Output to a pipe is buffered in blocks, so without the flush a program waiting for the ready
    // line might not see it.
    std::fflush(stdout);
    std::size_t shown = 0;
    QTimer logTimer;
    QObject::connect(&logTimer, &QTimer::timeout, [&] {
        const auto log = emulator.requests();
        // shown counts the requests already printed and outlives the timer calls. With 5 in the
        // log and shown at 3, entries 3 and 4 are printed and shown ends at 5. This relies on the
        // log growing at its end.
        for (; shown < log.size(); ++shown) {
            const auto& r = log[shown];
            std::printf("%s %s %s %d %s\n",
                        qPrintable(r.arrival.toString(QStringLiteral("HH:mm:ss.zzz"))),
                        qPrintable(r.address), qPrintable(r.via), r.msgType,
                        qPrintable(maskAccounts(vx::gbk::decode(r.body))));
        }
        // These lines carry no time of their own; they get the time of printing, which trails the
        // event by roughly one timer interval at most.
        for (const QString& line : firmware.takeLines())
            std::printf("%s firmware %s\n",
                        qPrintable(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))),
                        qPrintable(line));
        std::fflush(stdout);
    });
    logTimer.start(100);
    return app.exec();
}
