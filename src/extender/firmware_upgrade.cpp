/*
 * Drives a box through an upgrade with two chained requests on one BoxCall: the token answer
 * starts the upgrade request, and that one's answer ends the chain. `done` is called from
 * whichever step ends it, and `progress` is handed on to the second request only.
 */
#include "extender/firmware_upgrade.h"

namespace vx::extender {

void runUpgrade(const std::shared_ptr<BoxCall>& call, const UpgradeJob& job,
                const ExtenderSettings& settings,
                std::function<void(const QString&, int)> progress,
                std::function<void(const UpgradeResult&)> done) {
    call->setBox(job.address);
    // Both requests carry this one text, for example "240305" for 5 March 2024.
    const QString date = upgradeDateText(job.date);
    // Copied because the callback may run after the caller's `settings` is gone.
    const QString salt = settings.upgradeSalt;
    call->getToken(job.deviceId, date, kUpgradeId,
                   [call, job, date, salt, progress = std::move(progress),
                    done = std::move(done)](const RpcOutcome& o, const QString& token) {
                       UpgradeResult result;
                       result.rpc = o;
                       // An answer without a token counts as NoToken even when the request itself
                       // succeeded, so `outcome` decides and not `rpc` alone.
                       if (!o.ok() || token.isEmpty()) {
                           result.outcome = UpgradeResult::NoToken;
                           return done(result);
                       }
                       BoxCall::UpgradeRequest u;
                       u.upgradeName = job.firmware.name;
                       u.fileCrc = job.firmware.crc;
                       u.fileSize = job.firmware.size;
                       u.serverIp.clear();  // the box fetches from the address the request came from
                       u.serverPort = job.tftpPort;
                       u.password = upgradePassword(token, salt);
                       u.hardId = job.deviceId;
                       u.appId = date;
                       call->upgrade(u, kUpgradeId, progress, [done](const RpcOutcome& rpc) {
                           UpgradeResult end;
                           end.rpc = rpc;
                           end.outcome = rpc.ok() ? UpgradeResult::Fetched : UpgradeResult::Failed;
                           done(end);
                       });
                   });
}

}  // namespace vx::extender
