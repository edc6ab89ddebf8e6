// Feeds arbitrary lines to the client's side of the TCP data sync as a server would send
// them: the input is cut into lines of at most the protocol's length, at most a few thousand
// of them. A line "challenge:!" stands for a challenge and "proof:!" for the right proof of a
// server with the shared secret that answers it, "auth:!" for the right answer of a server of
// an older console (computed from the client's last "-auth:" line), so the steps after the
// proofs are reached too; a line "digest:!" stands for the right digest of an empty package.
// Any crash, address fault or signed integer overflow ends the run.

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
    SyncClientExchange exchange(kSecret);
    QByteArray clientNonce;
    const QByteArray serverNonce = "0123456789abcdef0123456789abcdef";
    exchange.start();
    vx::fuzz::forEachLine(input, kMaxSyncLine, kMaxLines, [&](QByteArray line) {
        if (line == "challenge:!")
            line = kSyncChallenge + serverNonce;
        if (line == "proof:!")
            line = kSyncServerProof + syncMac(kSecret, "server", clientNonce, serverNonce);
        if (line == "auth:!")
            line = "auth:" + serverNonce + ':' +
                   syncMac(kSecret, "server", clientNonce, serverNonce);
        if (line == "digest:!")
            line = "digest:" + syncMac(kSecret, "data", clientNonce, serverNonce, QByteArray());
        const SyncClientStep step = exchange.onLine(line);
        if (step.write.startsWith("-auth:"))
            clientNonce = step.write.mid(6).trimmed();
        if (step.packageBytes < 0 || step.packageBytes > kMaxSyncBytes)
            __builtin_trap();
        if (step.packageBytes > 0)
            exchange.packageReceived();  // the bytes are the reader's; the digest comes next
        if (step.checkDigest)
            (void)exchange.matches(QByteArray());
        if (step.failed && step.error.isEmpty())
            __builtin_trap();
    });
    return 0;
}
