#pragma once
// The media server emulator on a thread of its own on loopback, so the blocking clients can
// talk to it from the test's thread. It can be stopped as a stopped program is (its thread
// held: the system still takes connections and their bytes, nothing is read until it goes
// on) and made slow to accept (no backlog, taking no connection: a caller's connect
// waits).

#include "media_server_emulator/media_server_emulator.h"

#include <gtest/gtest.h>
#include <QSemaphore>
#include <QThread>

#include <memory>
#include <utility>

namespace vx::codecs::test {

class MediaServerOnThread {
public:
    explicit MediaServerOnThread(int listenBacklog = 50) {
        emu_ = new mediaemu::MediaServerEmulator;
        emu_->listenBacklog = listenBacklog;
        emu_->moveToThread(&thread_);
        thread_.start();
        bool ok = false;
        QMetaObject::invokeMethod(
            emu_, [&] { ok = emu_->listen(QHostAddress(QStringLiteral("127.0.0.1")), 0, 0); },
            Qt::BlockingQueuedConnection);
        EXPECT_TRUE(ok);
    }
    ~MediaServerOnThread() {
        goOn();
        QMetaObject::invokeMethod(
            emu_, [this] { delete emu_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait(5000);
    }
    mediaemu::MediaServerEmulator& emu() { return *emu_; }

    // Holds the server's thread until goOn().
    void stop() {
        if (stopped_)
            return;
        stopped_ = true;
        QSemaphore entered;
        QMetaObject::invokeMethod(
            emu_,
            [this, &entered] {
                entered.release();
                held_.acquire();
            },
            Qt::QueuedConnection);
        entered.acquire();
    }
    void goOn() {
        if (!std::exchange(stopped_, false))
            return;
        held_.release();
    }
    void setAccepting(bool accepting) {
        QMetaObject::invokeMethod(
            emu_, [this, accepting] { emu_->setAccepting(accepting); },
            Qt::BlockingQueuedConnection);
    }

private:
    QThread thread_;
    mediaemu::MediaServerEmulator* emu_ = nullptr;
    QSemaphore held_;
    bool stopped_ = false;
};

}  // namespace vx::codecs::test
