#pragma once
// The custom commands' port: lines for the main display wall go over the link its runtime
// keeps (UDP, TCP, or the device manager for serial and controller-forwarded walls); without
// a runtime that has a protocol they go to the device manager's display-wall link.

#include "drivers/matrix/matrix_console.h"
#include "foundation/link/frame_text.h"
#include "foundation/services/large_control.h"
#include "foundation/text/hex_digits.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace vx {

class WallLinkPort final : public matrix::MatrixPort {
public:
    WallLinkPort(matrix::MatrixPort& inner, std::function<LargeControl*()> mainWall)
        : inner_(inner), mainWall_(std::move(mainWall)) {}
    bool switchMatrix(ComType kind, quint8 code, const MatrixRoute& route, QObject* receiver,
                      std::function<void(int)> done, QString* why) override {
        return inner_.switchMatrix(kind, code, route, receiver, std::move(done), why);
    }
    void sendDeviceCommands(const QByteArrayList& commands, ComType kind, QObject* receiver,
                            std::function<void(int)> done) override {
        inner_.sendDeviceCommands(commands, kind, receiver, std::move(done));
    }
    void sendHex(const QByteArray& hexText, ComType device, QObject* receiver,
                 std::function<void(int)> done) override {
        LargeControl* wall = device == ComType::ctLargeScr && mainWall_ ? mainWall_() : nullptr;
        if (!wall || !wall->hasLink()) {
            inner_.sendHex(hexText, device, receiver, std::move(done));
            return;
        }
        // The wall's own link writes without waiting for an answer: the line counts as sent
        // once its bytes went out (a TCP wall refusing the connection, a serial line that is
        // gone: not sent). Nothing is told once the receiver is gone.
        QPointer<QObject> alive(receiver);
        const bool hasReceiver = receiver != nullptr;
        auto shared = std::make_shared<std::function<void(int)>>(std::move(done));
        const int r = sendToWallPanels(wall, hexPairsToBytes(filterHexText(hexText, true)),
                                       [alive, hasReceiver, shared](bool sent) {
                                           if ((hasReceiver && !alive) || !*shared)
                                               return;
                                           (*shared)(sent ? 0 : -1);
                                       });
        if (r != 0 && *shared)
            (*shared)(r);
    }
    void pause(int ms, QObject* receiver, std::function<void()> done) override {
        inner_.pause(ms, receiver, std::move(done));
    }
    bool isBusy() const override { return inner_.isBusy(); }
    int sendLimit(ComType device) const override {
        LargeControl* wall = device == ComType::ctLargeScr && mainWall_ ? mainWall_() : nullptr;
        return wall && wall->hasLink() ? wall->sendLimit() : inner_.sendLimit(device);
    }

private:
    matrix::MatrixPort& inner_;
    std::function<LargeControl*()> mainWall_;
};

}  // namespace vx
