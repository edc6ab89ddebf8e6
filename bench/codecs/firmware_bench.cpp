// Firmware upload of 64 MiB to the codec emulator's receiver on loopback, as a ratio to a bare
// TCP copy of the same bytes to a sink that only counts them, measured in the same run.

#include "codec_emulator/firmware_receiver.h"
#include "codecs/boxes/firmware_upload.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>

namespace {

using namespace vx;

constexpr qint64 kFileBytes = qint64(64) * 1024 * 1024;
const QString kBox = QStringLiteral("127.0.0.41");

// Counts what arrives; runs in a thread of its own.
class Sink : public QObject {
public:
    // Has to run in the sink's own thread: the server made here belongs to the thread that creates
    // it, and its signals need that thread's event loop.
    bool listen() {
        server_ = new QTcpServer(this);
        connect(server_, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* s = server_->nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this,
                        [this, s] { received += s->readAll().size(); });
            }
        });
        return server_->listen(QHostAddress(kBox), 0);
    }
    quint16 port() const { return server_->serverPort(); }
    // Atomic because the sink's thread adds to it while the timing thread polls it.
    std::atomic<qint64> received{0};

private:
    QTcpServer* server_ = nullptr;
};

// Seconds for a bare copy of `bytes` in packets of 512 KiB.
double bareCopySeconds(const QByteArray& packet, qint64 bytes) {
    QThread thread;
    thread.start();
    // Made without a parent, since Qt refuses to move an object that has one to another thread.
    auto* sink = new Sink;
    sink->moveToThread(&thread);
    bool ok = false;
    // Blocks until listen() has returned, so `ok` is set and port() can be read afterwards.
    QMetaObject::invokeMethod(sink, [&] { ok = sink->listen(); }, Qt::BlockingQueuedConnection);
    double seconds = -1;
    if (ok) {
        QTcpSocket s;
        s.connectToHost(kBox, sink->port());
        if (s.waitForConnected(5000)) {
            QElapsedTimer t;
            t.start();
            for (qint64 sent = 0; sent < bytes; sent += packet.size()) {
                s.write(packet);
                // No event loop runs in this thread, so the waiting itself pushes the bytes out;
                // draining after each packet keeps the socket's buffer from growing to the whole
                // file.
                while (s.bytesToWrite() > 0 && s.waitForBytesWritten(1000)) {
                }
            }
            // The clock stops when the sink has counted the bytes, not when the last write left
            // this side.
            while (sink->received.load() < bytes && t.elapsed() < 60000)
                QThread::usleep(200);
            seconds = double(t.nsecsElapsed()) / 1e9;
        }
    }
    // The server and its sockets are children of the sink and must go in their own thread, before
    // quit() ends the loop that runs this call.
    QMetaObject::invokeMethod(sink, [sink] { delete sink; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    return seconds;
}

void BM_FirmwareUpload64MiB(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.bin"));
    QByteArray packet(int(codecs::kFirmwarePacketBytes), '\0');
    // The cast keeps the low eight bits: i = 20 gives 260, stored as 4.
    for (int i = 0; i < packet.size(); ++i)
        packet[i] = char(i * 13);
    {
        // The inner scope closes the file, flushing it before the upload reads it.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("no file");
            return;
        }
        for (qint64 n = 0; n < kFileBytes; n += packet.size())
            f.write(packet);
    }
    codecemu::RunningFirmwareReceiver box({QHostAddress(kBox)}, 0);
    if (!box.started()) {
        state.SkipWithError("no receiver");
        return;
    }
    const double floor = bareCopySeconds(packet, kFileBytes);
    codecs::FirmwareUploadOptions o;
    o.host = kBox;
    o.port = box.port();
    o.file = path;
    std::atomic<bool> abort{false};
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const codecs::FirmwareResult r = codecs::uploadFirmware(o, abort);
        total += double(t.nsecsElapsed()) / 1e9;
        if (r.outcome != codecs::FirmwareOutcome::Done) {
            state.SkipWithError("upload failed");
            return;
        }
    }
    const double perUpload = total / double(state.iterations());
    // The 64.0 is kFileBytes in MiB and must change with it: 0.5 s per upload gives 128 MiB/s, and
    // a floor of 0.25 s makes the ratio 2.
    state.counters["MiB_per_s"] = 64.0 / perUpload;
    state.counters["bare_copy_MiB_per_s"] = 64.0 / floor;
    state.counters["ratio_to_bare_copy"] = perUpload / floor;
}
BENCHMARK(BM_FirmwareUpload64MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
