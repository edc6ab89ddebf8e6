#include "main/connection/connection_options.h"

#include "foundation/config/oem_config.h"

namespace vx {

ConnectionOptions connectionOptions(const OEMConfig& edition, bool demoSwitch) {
    ConnectionOptions o;
    o.channelVersion = edition.channelVersion;
    // Every edition of this console offers demo mode when no controller answers: a first
    // start without a controller asks for the communication settings or demo mode.
    o.supportDemo = true;
    o.demoSwitch = demoSwitch;
    o.noHintIfConnectFailed = edition.noHintIfConnectFailed;
    o.supportLargeScrModeOnly = edition.supportLargeScrModeOnly;
    o.supportChlFlag = edition.supportChlFlag;
    o.supportInputStatus = edition.supportInputStatus;
    o.supportGroupPermit = edition.supportGroupPermit;
    o.supportVNC = edition.supportVNC;
    o.supportDecoder = edition.supportDecoder;
    o.supportLocPlay = edition.supportLocPlay;
    o.supportInputSrc = edition.supportInputSrc;
    o.supportProject = edition.supportProject;
    return o;
}

}  // namespace vx
