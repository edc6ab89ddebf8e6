// Feeds arbitrary lines to the server's side of the TCP data sync as a peer would send them:
// the input is cut into lines of at most the protocol's length, at most a few thousand of
// them. A line "-proof:!" stands for the right proof of the shared secret (computed from the
// server's last "challenge:" answer), so the passes after the proof are reached too; a line
// "!held" switches the peer's address between held off and not. The service must never send
// anything computed from the secret (its proof, a digest) in a pass whose caller has not
// proved it, nor the package, and it neither gives a held-off peer a challenge nor checks its
// proof. Any crash, address fault, signed integer overflow or such an answer ends the run.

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
    bool held = false;
    SyncServerExchange exchange(
        kSecret, QStringLiteral("/data/syncdata.dat"),
        [] { return std::optional<QByteArray>(QByteArray(64, 'p')); },
        [&held] { return vx::net::FailureThrottle::Hold{held ? qint64(1500) : qint64(0), held}; });
    QByteArray clientNonce, serverNonce;
    bool proved = false;  // the caller proved the secret in this pass
    vx::fuzz::forEachLine(input, kMaxSyncLine, kMaxLines, [&](QByteArray line) {
        if (line == "!held") {
            held = !held;
            return;
        }
        if (line.startsWith("-auth:"))
            clientNonce = line.mid(6);
        if (line == "-proof:!")
            line = "-proof:" + syncMac(kSecret, "client", clientNonce, serverNonce);
        const SyncServerStep step = exchange.onLine(line);
        if (step.write.startsWith(kSyncChallenge)) {
            serverNonce = step.write.trimmed().mid(qsizetype(sizeof kSyncChallenge) - 1);
            proved = false;
        }
        if (step.write == "file\r\n" || step.close)
            proved = false;
        if (step.proved)
            proved = true;
        if (step.proved && step.failed)
            __builtin_trap();
        // Nothing computed from the secret reaches a caller that did not prove it.
        if (!proved && (step.write.startsWith(kSyncServerProof) || step.write.startsWith("digest:") ||
                        step.write.startsWith(kSyncOlderAuth) || step.sendPackage))
            __builtin_trap();
        // A held-off peer gets no challenge, and its proofs are not checked.
        if (held && (step.write.startsWith(kSyncChallenge) || step.proved || step.failed))
            __builtin_trap();
        if (step.sendPackage && exchange.package().size() != 64)
            __builtin_trap();
    });
    return 0;
}
