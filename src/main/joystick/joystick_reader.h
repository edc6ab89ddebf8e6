#pragma once
// Reads a joystick keyboard's link and reports every valid Pelco-D frame as an action for the
// camera of the selected source. Bytes are kept across reads, so a frame split over several
// reads is still found; the reader resynchronises on the next 0xFF after junk or a frame
// whose checksum does not match. A stop frame (both command bytes 0) reports the action of
// the frame before it.
//
// The reader polls a read function on the user-interface thread (the device manager's
// joystick link in the console, a pseudo-terminal in tests); a read never waits: one that
// returns nothing or only part of a frame just waits for the next turn.

#include "main/joystick/pelco_d.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

namespace vx {

class DeviceMagr;

// The read function over the device manager's joystick link: what has arrived since the last
// call, taken without waiting.
std::function<std::optional<QByteArray>()> joystickLinkRead(DeviceMagr& magr);

class JoystickDecoder {
public:
    // Bytes kept at most while no frame completes; older ones are dropped.
    static constexpr qsizetype kMaxPending = 4096;

    // Appends bytes and returns the frames they complete, in order.
    std::vector<JoystickFrame> feed(QByteArrayView bytes);
    int lastAction() const { return lastAction_; }
    qsizetype pending() const { return buffer_.size(); }

private:
    QByteArray buffer_;
    int lastAction_ = 0;
};

class JoystickReader : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 20;

    // `read` returns what the link delivered since the last call (nothing or empty: none).
    explicit JoystickReader(std::function<std::optional<QByteArray>()> read,
                            QObject* parent = nullptr);

    void start();
    void stop();
    bool isRunning() const { return timer_.isActive(); }
    // One poll (the timer's work).
    void poll();
    const JoystickDecoder& decoder() const { return decoder_; }

Q_SIGNALS:
    void frameReceived(const vx::JoystickFrame& frame);

private:
    std::function<std::optional<QByteArray>()> read_;
    JoystickDecoder decoder_;
    QTimer timer_;
};

}  // namespace vx
