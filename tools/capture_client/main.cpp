// capture-client: announces itself to the console's screen-capture messenger, ticks, and
// says goodbye. See README.md.

#include "foundation/net/net_messenger.h"
#include "tool_options/tool_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

// The signal handler writes this and the stopPoll timer in main reads it; it is the only thing the
// two share.
std::atomic<bool> stopRequested{false};

// Only the flag is set here, because a signal handler may not safely call into Qt or stdio. The
// goodbye follows from the event loop, up to 50 ms later.
void onSignal(int) {
    stopRequested = true;
}

void logLine(const QString& line) {
    // The flush after each line lets a reader behind a pipe see it at once, since stdout is
    // block-buffered there.
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "A screen-capture client: announces itself to the console's messenger, ticks, and says goodbye."));
    p.addHelpOption();
    const QCommandLineOption console(QStringLiteral("console"), "Messenger address", "host:port",
                                     "127.0.0.1:15520");
    const QCommandLineOption bindOpt(QStringLiteral("bind"), "Local address", "address",
                                     "127.0.0.1");
    const QCommandLineOption idOpt(QStringLiteral("id"), "Client id", "id",
                                   "{5C1E7A20-0000-4000-8000-CAFE0000C11E}");
    const QCommandLineOption nameOpt(QStringLiteral("name"), "Announced name", "name");
    const QCommandLineOption typeOpt(QStringLiteral("type"), "VNC or QXDE", "type", "VNC");
    const QCommandLineOption intervalOpt(QStringLiteral("interval"), "Milliseconds between ticks",
                                         "ms", "1000");
    const QCommandLineOption ticksOpt(QStringLiteral("ticks"),
                                      "Ticks before ending (0: until stopped)", "n", "0");
    const QCommandLineOption tick2Opt(QStringLiteral("tick2"), "Tick with ClientTick2");
    const QCommandLineOption silentOpt(QStringLiteral("silent-after"), "Stop ticking after n ticks",
                                       "n", "0");
    const QCommandLineOption noExitOpt(QStringLiteral("no-exit"), "End without ClientExit");
    const QCommandLineOption findOpt(QStringLiteral("find"), "Ask FindController first");
    p.addOptions({console, bindOpt, idOpt, nameOpt, typeOpt, intervalOpt, ticksOpt, tick2Opt,
                  silentOpt, noExitOpt, findOpt});
    vx::tools::readToolOptions(p, app);

    const QString target = p.value(console);
    const qsizetype colon = target.lastIndexOf(u':');
    bool portOk = false;
    // Without a colon, or with nothing before it, toUInt is not called and portOk stays false, so
    // the check below refuses the value. The upper bound there keeps the later cast to quint16
    // from wrapping, as 70000 would to 4464.
    const uint consolePort = colon > 0 ? target.mid(colon + 1).toUInt(&portOk) : 0;
    if (!portOk || consolePort == 0 || consolePort > 65535) {
        std::fprintf(stderr, "capture-client: --console wants host:port\n");
        return 2;
    }
    const QString id = p.value(idOpt);
    const QString name = p.isSet(nameOpt) ? p.value(nameOpt) : id;
    const QString type = p.value(typeOpt);
    // Text that is not a number converts to 0 and so becomes 10 ms, the shortest interval taken.
    const int interval = qBound(10, p.value(intervalOpt).toInt(), 600000);
    const int ticks = qMax(0, p.value(ticksOpt).toInt());
    const int silentAfter = qMax(0, p.value(silentOpt).toInt());
    const QString tickWord =
        p.isSet(tick2Opt) ? QStringLiteral("ClientTick2") : QStringLiteral("ClientTick");

    vx::NetMessenger messenger;
    // Port 0 lets the system pick a free local port; the "ready" line below tells which one it
    // was.
    if (!messenger.bind(QHostAddress(p.value(bindOpt)), 0)) {
        std::fprintf(stderr, "capture-client: cannot bind %s: %s\n", qPrintable(p.value(bindOpt)),
                     qPrintable(messenger.errorString()));
        return 1;
    }
    messenger.remoteHost = target.left(colon);
    messenger.remotePort = quint16(consolePort);
    QObject::connect(
        &messenger, &vx::NetMessenger::command, &app,
        [](const QString& host, quint16 port, const QString& command, const vx::NameValueList&) {
            logLine(QStringLiteral("<- %1 from %2:%3").arg(command, host).arg(port));
        });
    logLine(QStringLiteral("capture-client ready port=%1").arg(messenger.localPort()));

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    // Names and values are matched by position, so values needs at least as many entries as names.
    // A failed send is only logged, and the client carries on.
    auto send = [&messenger](const QString& command, const QStringList& names,
                             const QStringList& values) {
        const bool sent = messenger.sendCommand(command, names, values);
        QString line = QStringLiteral("-> ") + command;
        for (qsizetype i = 0; i < names.size(); ++i)
            line += u' ' + names[i] + u'=' + values[i];
        logLine(sent ? line : line + QStringLiteral(" (not sent)"));
    };
    const QStringList tickNames{QStringLiteral("IDStr"), QStringLiteral("DispName"),
                                QStringLiteral("Type")};
    const QStringList tickValues{id, name, type};

    bool finished = false;
    // Both timers can end the run, and stopPoll keeps firing during the 50 ms before quit takes
    // effect. The finished flag keeps ClientExit from being sent again and a second quit from
    // being scheduled.
    auto finish = [&] {
        if (finished)
            return;
        finished = true;
        if (!p.isSet(noExitOpt))
            send(QStringLiteral("ClientExit"), {QStringLiteral("IDStr")}, {id});
        // Lets the last datagram leave before the socket closes.
        QTimer::singleShot(50, &app, &QCoreApplication::quit);
    };

    int sentTicks = 0;
    QTimer tickTimer;
    tickTimer.setInterval(interval);
    // The limit is checked before sending, so the run ends one full interval after the last
    // counted tick. With --ticks 3 the direct send below is tick 1, the first two timeouts send
    // ticks 2 and 3, and the third timeout says goodbye.
    QObject::connect(&tickTimer, &QTimer::timeout, &app, [&] {
        if (ticks > 0 && sentTicks >= ticks) {
            tickTimer.stop();
            finish();
            return;
        }
        if (silentAfter == 0 || sentTicks < silentAfter)
            send(tickWord, tickNames, tickValues);
        // Ticks held back by --silent-after count too, so --ticks still ends a client that has
        // gone silent. With --silent-after 2 --ticks 5, two ticks go out and three intervals pass
        // in silence before the goodbye.
        ++sentTicks;
    });
    QTimer stopPoll;
    stopPoll.setInterval(50);
    QObject::connect(&stopPoll, &QTimer::timeout, &app, [&] {
        if (stopRequested) {
            tickTimer.stop();
            finish();
        }
    });
    stopPoll.start();

    if (p.isSet(findOpt))
        send(QStringLiteral("FindController"), {}, {});
    // A QTimer first fires after a whole interval, so the first tick is sent by hand to announce
    // the client at once. It goes out whatever --silent-after says, and must be counted for the
    // limits above to come out right.
    send(tickWord, tickNames, tickValues);
    ++sentTicks;
    tickTimer.start();
    return app.exec();
}
