/*
 * Joins the pseudo-terminal to the emulator core. Received bytes go through the core's whenRunning
 * to the splitter, which separates command frames from stray bytes. Stray bytes are recorded and
 * may bring a device answer; each frame goes to the core, and its reply plan leaves through the
 * writer, whose sink logs the bytes and writes them to the port.
 */
#include "controller_emulator/pty_front_end.h"

#include <QPointer>

namespace vx::emu {

PtyFrontEnd::PtyFrontEnd(EmulatorCore& core, QObject* parent)
    : QObject(parent), core_(core), port_(this) {
    writer_ = new ReplyWriter(
        [this](const QByteArray& bytes) {
            core_.logFrame(u"tx", u"serial", port_.slavePath(), bytes);
            port_.write(bytes);
        },
        this);
    port_.received = [this](const QByteArray& bytes) {
        // The guarded pointer drops the bytes if the front end is destroyed before the core runs
        // this callback.
        core_.whenRunning([self = QPointer(this), bytes] {
            if (self)
                self->read(bytes);
        });
    };
}

PtyFrontEnd::~PtyFrontEnd() = default;

void PtyFrontEnd::sendToPeers(const QByteArray& bytes) {
    writer_->sendNow(bytes);
}

void PtyFrontEnd::read(const QByteArray& bytes) {
    const QString slavePath = port_.slavePath();
    const auto parts = splitter_.feed(bytes);
    if (!parts.stray.isEmpty()) {
        core_.recordLoopOut(QStringLiteral("serial"), parts.stray);
        core_.logFrame(u"rx", u"serial-loop-out", slavePath, parts.stray);
        if (const auto answer = core_.loopOutAnswer(parts.stray)) {
            core_.logFrame(u"tx", u"serial-loop-out", slavePath, *answer);
            // This write bypasses the writer, so it neither waits for a held reply nor releases
            // one.
            port_.write(*answer);
        }
    }
    for (const QByteArray& body : parts.frames) {
        core_.logFrame(u"rx", u"serial", slavePath, QByteArray('<' + body + '>'));
        const ReplyPlan plan = core_.handleFrame(body, Transport::Serial);
        if (plan.strangerEveryMs < 0)  // no stranger can answer on this line
            writer_->send(plan);
    }
}

}  // namespace vx::emu
