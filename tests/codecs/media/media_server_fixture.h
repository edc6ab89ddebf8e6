#pragma once
// The media server emulator on a thread of its own on loopback, so the blocking clients can
// talk to it from the test's thread.

#include "media_server_emulator/media_server_emulator.h"

#include <gtest/gtest.h>
#include <QThread>

#include <memory>

namespace vx::codecs::test {

class MediaServerOnThread {
public:
    MediaServerOnThread() {
        emu_ = new mediaemu::MediaServerEmulator;
        emu_->moveToThread(&thread_);
        thread_.start();
        bool ok = false;
        QMetaObject::invokeMethod(
            emu_, [&] { ok = emu_->listen(QHostAddress(QStringLiteral("127.0.0.1")), 0, 0); },
            Qt::BlockingQueuedConnection);
        EXPECT_TRUE(ok);
    }
    ~MediaServerOnThread() {
        QMetaObject::invokeMethod(
            emu_, [this] { delete emu_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait(5000);
    }
    mediaemu::MediaServerEmulator& emu() { return *emu_; }

private:
    QThread thread_;
    mediaemu::MediaServerEmulator* emu_ = nullptr;
};

}  // namespace vx::codecs::test
