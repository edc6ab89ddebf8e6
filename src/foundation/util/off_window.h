#pragma once
// Slow work a window needs (reading files, decoding a large picture, hashing a password) run
// on a thread of the application's pool, so the window's thread never waits for it: the
// value comes back later, on the thread of the object that asked, through the event loop.

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <functional>
#include <memory>

namespace vx {

// Runs `job` on a pool thread; `done` gets its value on `receiver`'s thread. Nothing runs
// when `receiver` is destroyed first (the watcher of the result is its child). `job` touches
// nothing of the receiver.
template <typename T>
void runOffWindow(QObject* receiver, std::function<T()> job, std::function<void(T)> done) {
    auto promise = std::make_shared<QPromise<T>>();
    auto* watcher = new QFutureWatcher<T>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                     [watcher, done = std::move(done)] {
                         watcher->deleteLater();
                         if (watcher->future().resultCount() > 0)
                             done(watcher->future().takeResult());
                     });
    watcher->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, job = std::move(job)] {
        promise->addResult(job());
        promise->finish();
    });
}

}  // namespace vx
