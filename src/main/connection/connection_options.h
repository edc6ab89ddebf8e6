#pragma once
// The edition switches and command-line choices the controller connection follows.

#include <QString>

namespace vx {

class OEMConfig;

struct ConnectionOptions {
    bool channelVersion = false;  // an edition without wall controller
    // Demo mode may be offered when the controller does not answer: the edition's switch or
    // the command-line switch "demo".
    bool supportDemo = false;
    bool demoSwitch = false;
    bool noHintIfConnectFailed = false;
    bool supportLargeScrModeOnly = false;
    bool supportChlFlag = true;
    bool supportInputStatus = true;
    bool supportGroupPermit = false;
    bool supportVNC = true;
    bool supportDecoder = true;
    bool supportLocPlay = false;
    bool supportInputSrc = true;
    bool supportProject = true;

    bool demoAllowed() const { return supportDemo || demoSwitch; }
};

// The switches of an edition; `demoSwitch` is the command line's "demo".
ConnectionOptions connectionOptions(const OEMConfig& edition, bool demoSwitch);

}  // namespace vx
