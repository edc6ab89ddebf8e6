/*
 * Turns signals into ordinary calls from the event loop. The constructor opens a socket pair, puts
 * a notifier on the read end and only then installs the handlers, so none can run before there is
 * a socket to write to. The pair sits at file scope because a signal handler gets no object
 * pointer; a write end that is set also marks that an object is already in charge.
 */
#include "main/startup/stop_signals.h"

#include "foundation/app/debug_log.h"

#include <QSocketNotifier>
#include <QString>

#include <array>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace vx {
namespace {

constexpr std::array<int, 3> kStopSignals{SIGTERM, SIGINT, SIGHUP};

// The socket pair: the handler writes to [0], the notifier reads [1]. -1 when none.
int gStopSocket[2] = {-1, -1};

extern "C" void onStopSignal(int signal) {
    // Only what is safe in a signal handler: a write, errno kept.
    const int saved = errno;
    // One byte holds the number (SIGTERM is 15), so a record can never arrive in halves.
    const char number = char(signal);
    (void)!::write(gStopSocket[0], &number, 1);
    errno = saved;
}

}  // namespace

StopSignals::StopSignals(std::function<void(int signal)> onStop, QObject* parent)
    : QObject(parent), onStop_(std::move(onStop)) {
    // A second object stops here with notifier_ null, so its destructor leaves the first one's
    // handlers and sockets alone.
    if (gStopSocket[0] >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gStopSocket) != 0) {
        debugLog(QStringLiteral("Signals"), QStringLiteral("stop signals are not handled"));
        return;
    }
    notifier_ = new QSocketNotifier(gStopSocket[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kStopSignals)
        ::sigaction(signal, &action, nullptr);
}

StopSignals::~StopSignals() {
    if (!notifier_)
        return;
    // Default handling returns before the sockets close, so no handler writes to a closed
    // descriptor.
    for (const int signal : kStopSignals)
        ::signal(signal, SIG_DFL);
    delete notifier_;
    notifier_ = nullptr;
    ::close(gStopSocket[0]);
    ::close(gStopSocket[1]);
    gStopSocket[0] = gStopSocket[1] = -1;
}

void StopSignals::drain() {
    char numbers[16];
    for (int round = 0; round < 64; ++round) {  // bounded: at most a burst of signals
        // The socket is non-blocking: once it is empty, read gives -1 and the drain ends.
        const ssize_t n = ::read(gStopSocket[1], numbers, sizeof numbers);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i) {
            debugLog(QStringLiteral("Signals"),
                     QStringLiteral("stop signal %1 received").arg(int(numbers[i])));
            if (onStop_)
                onStop_(int(numbers[i]));
        }
    }
}

}  // namespace vx
