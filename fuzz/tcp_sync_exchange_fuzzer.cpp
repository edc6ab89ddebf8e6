// Feeds arbitrary lines to the server's side of the TCP data sync as a peer would send them:
// the input is cut into lines of at most the protocol's length, at most a few thousand of
// them. A line "-proof:!" stands for the right proof of the shared secret (computed from the
// server's last "auth:" answer), so the passes after the proof are reached too. Any crash,
// address fault or signed integer overflow ends the run.

#include "backup/sync_auth.h"
#include "backup/tcp_sync_exchange.h"
#include "fuzz_support.h"

#include <QByteArrayList>

#include <cstdint>

namespace {

using namespace vx::backup;

constexpr int kMaxLines = 4096;
const QString kSecret = QStringLiteral("k");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    SyncServerExchange exchange(kSecret, QStringLiteral("/data/syncdata.dat"),
                                [] { return std::optional<QByteArray>(QByteArray(64, 'p')); });
    QByteArray clientNonce, serverNonce;
    vx::fuzz::forEachLine(input, kMaxSyncLine, kMaxLines, [&](QByteArray line) {
        if (line.startsWith("-auth:"))
            clientNonce = line.mid(6);
        if (line == "-proof:!")
            line = "-proof:" + syncMac(kSecret, "client", clientNonce, serverNonce);
        const SyncServerStep step = exchange.onLine(line);
        if (step.write.startsWith("auth:")) {
            const QList<QByteArray> parts = step.write.trimmed().split(':');
            if (parts.size() == 3)
                serverNonce = parts[1];
        }
        if (step.sendPackage && exchange.package().size() != 64)
            __builtin_trap();
    });
    return 0;
}
