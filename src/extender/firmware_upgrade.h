#pragma once
// The box side of a firmware upgrade, as a chain of requests of one call: a token for the box (the device id
// as "appid", the date as "hardid"), then the upgrade request (the date as "appid", the
// device id as "hardid") naming the published file, its size and CRC, the TFTP port and the
// password made from the token and the upgrade word; its progress answers go to `progress`.

#include "extender/box_client.h"
#include "extender/extender_settings.h"
#include "extender/firmware.h"

#include <QDate>
#include <functional>
#include <memory>

namespace vx::extender {

struct UpgradeJob {
    QString address, deviceId;
    PublishedFirmware firmware;
    QDate date;
    int tftpPort = 69;
};

struct UpgradeResult {
    enum Outcome { NoToken, Fetched, Failed } outcome = Failed;
    RpcOutcome rpc;
};

// `done` gets the result (not when the call is cancelled).
void runUpgrade(const std::shared_ptr<BoxCall>& call, const UpgradeJob& job,
                const ExtenderSettings& settings,
                std::function<void(const QString& hardId, int code)> progress,
                std::function<void(const UpgradeResult&)> done);

}  // namespace vx::extender
