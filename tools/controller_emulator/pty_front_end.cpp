#include "controller_emulator/pty_front_end.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace vx::emu {

PtyFrontEnd::PtyFrontEnd(EmulatorCore& core, QObject* parent) : QObject(parent), core_(core) {
    writer_ = new ReplyWriter(
        [this](const QByteArray& bytes) {
            core_.logFrame(u"tx", u"serial", slavePath_, bytes);
            writeMaster(bytes);
        },
        this);
}

PtyFrontEnd::~PtyFrontEnd() {
    close();
}

bool PtyFrontEnd::open(QString* error) {
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
        if (error)
            *error = QStringLiteral("pseudo-terminal: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
        master_ = slave_ = -1;
        return false;
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    slavePath_ = QString::fromLocal8Bit(name);
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &PtyFrontEnd::readMaster);
    return true;
}

void PtyFrontEnd::sendToPeers(const QByteArray& bytes) {
    writer_->sendNow(bytes);
}

void PtyFrontEnd::readMaster() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            const auto parts = splitter_.feed(QByteArrayView(buffer, n));
            if (!parts.stray.isEmpty()) {
                core_.recordLoopOut(QStringLiteral("serial"), parts.stray);
                core_.logFrame(u"rx", u"serial-loop-out", slavePath_, parts.stray);
                if (const auto answer = core_.loopOutAnswer(parts.stray)) {
                    core_.logFrame(u"tx", u"serial-loop-out", slavePath_, *answer);
                    writeMaster(*answer);
                }
            }
            for (const QByteArray& body : parts.frames) {
                core_.logFrame(u"rx", u"serial", slavePath_, QByteArray('<' + body + '>'));
                const ReplyPlan plan = core_.handleFrame(body, Transport::Serial);
                if (plan.strangerEveryMs < 0)  // no stranger can answer on this line
                    writer_->send(plan);
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return;  // EAGAIN: all read; EIO or 0: no reader right now
    }
}

void PtyFrontEnd::writeMaster(const QByteArray& bytes) {
    qsizetype done = 0;
    for (int tries = 0; done < bytes.size() && tries < 100; ++tries) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR && errno != EAGAIN)
            return;
        else if (n < 0 && errno == EAGAIN)
            ::usleep(1000);
    }
}

void PtyFrontEnd::close() {
    notifier_.reset();
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    master_ = slave_ = -1;
}

}  // namespace vx::emu
