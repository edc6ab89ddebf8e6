#include "extender/firmware_upgrade.h"

namespace vx::extender {

UpgradeResult runUpgrade(BoxClient& client, const UpgradeJob& job, const ExtenderSettings& settings,
                         const std::function<void(const QString&, int)>& progress) {
    client.setBox(job.address);
    UpgradeResult result;
    const QString date = upgradeDateText(job.date);
    QString token;
    result.rpc = client.getToken(job.deviceId, date, kUpgradeId, &token);
    if (!result.rpc.ok() || token.isEmpty()) {
        result.outcome = UpgradeResult::NoToken;
        return result;
    }
    BoxClient::UpgradeRequest u;
    u.upgradeName = job.firmware.name;
    u.fileCrc = job.firmware.crc;
    u.fileSize = job.firmware.size;
    u.serverIp.clear();  // the box fetches from the address the request came from
    u.serverPort = job.tftpPort;
    u.password = upgradePassword(token, settings.upgradeSalt);
    u.hardId = job.deviceId;
    u.appId = date;
    result.rpc = client.upgrade(u, kUpgradeId, progress);
    result.outcome = result.rpc.ok() ? UpgradeResult::Fetched : UpgradeResult::Failed;
    return result;
}

}  // namespace vx::extender
