/*
 * Turns polled joystick bytes into frame signals. Each timer turn calls the read function once,
 * feeds what came to the decoder and emits one signal per completed frame, in order. Bytes of an
 * unfinished frame stay in the decoder for a later turn.
 */
#include "main/joystick/joystick_reader.h"

#include "foundation/device/device_magr.h"

#include <QPointer>

namespace vx {

std::function<std::optional<QByteArray>()> joystickLinkRead(DeviceMagr& magr) {
    // The guarded pointer lets the returned function outlive the device manager; it then gives
    // nullopt.
    QPointer<DeviceMagr> link(&magr);
    return [link]() -> std::optional<QByteArray> {
        return link ? link->takeRawReply(ComType::ctJoystick) : std::nullopt;
    };
}

std::vector<JoystickFrame> JoystickDecoder::feed(QByteArrayView bytes) {
    buffer_.append(bytes);
    // Trimming comes before the search: 5000 pending bytes lose their oldest 904.
    if (buffer_.size() > kMaxPending)
        buffer_.remove(0, buffer_.size() - kMaxPending);
    std::vector<JoystickFrame> frames;
    qsizetype pos = 0;
    while (true) {
        const qsizetype start = buffer_.indexOf(char(kPelcoDSync), pos);
        if (start < 0) {
            pos = buffer_.size();  // nothing but junk
            break;
        }
        pos = start;
        if (buffer_.size() - start < kPelcoDFrameSize)
            break;  // wait for the rest of the frame
        const std::optional<JoystickFrame> f =
            decodePelcoD(QByteArrayView(buffer_).sliced(start, kPelcoDFrameSize));
        if (!f) {
            // Only one byte is skipped, since the real frame may begin inside these seven.
            pos = start + 1;  // look for the next sync byte
            continue;
        }
        JoystickFrame frame = *f;
        // A left frame and then a stop frame give action 9 twice; a stop before any other frame
        // gives 0.
        if (frame.stopFrame && frame.action == 0)
            frame.action = lastAction_;
        lastAction_ = frame.action;
        frames.push_back(frame);
        pos = start + kPelcoDFrameSize;
    }
    buffer_.remove(0, pos);
    return frames;
}

JoystickReader::JoystickReader(std::function<std::optional<QByteArray>()> read, QObject* parent)
    : QObject(parent), read_(std::move(read)) {
    timer_.setInterval(kPollIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &JoystickReader::poll);
}

void JoystickReader::start() {
    timer_.start();
}

void JoystickReader::stop() {
    timer_.stop();
}

void JoystickReader::poll() {
    if (!read_)
        return;
    const std::optional<QByteArray> bytes = read_();
    if (!bytes || bytes->isEmpty())
        return;
    for (const JoystickFrame& f : decoder_.feed(*bytes))
        Q_EMIT frameReceived(f);
}

}  // namespace vx
