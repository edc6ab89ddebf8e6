#pragma once
// Cuts a byte stream (a TCP connection, a serial line, one datagram) into controller
// frames: "<" starts a frame (a second "<" starts it again), ">" ends it. Bytes outside
// frames are handed back apart: on a serial link they are meant for the devices behind
// the controller.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace vx::emu {

class FrameSplitter {
public:
    // A frame that grows beyond this without its ">" is dropped.
    static constexpr qsizetype kMaxFrame = 1 << 20;

    struct Result {
        QList<QByteArray> frames;  // bodies, without the brackets
        QByteArray stray;          // bytes outside frames, in arrival order
    };

    Result feed(QByteArrayView bytes);
    // Drops a started frame.
    void reset();
    bool inFrame() const { return inFrame_; }

private:
    QByteArray body_;
    bool inFrame_ = false;
};

}  // namespace vx::emu
