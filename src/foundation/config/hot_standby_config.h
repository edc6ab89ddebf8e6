#pragma once
// Hot standby of two wall controllers, each powered through a port of a network power relay:
// "Config/HSCtr.ldt" beside the executable, XOR-wrapped. One process-wide instance.

#include "foundation/config/data_component.h"

#include <QString>
#include <memory>

namespace vx {

class HotStandbyConfig : public DataComponent {
public:
    HotStandbyConfig() : DataComponent(FileWrapping::Xor) {}

    bool enabled = false;  // while set, the device folder is "hotstandby"
    QString masterIP;
    QString slaveIP;
    QString relayIP;
    int relayPort = 5000;
    int masterLinkNo = 1;  // relay port (1-based) powering the master
    int slaveLinkNo = 2;
    int runDeviceNo = 1;  // the controller in service: 1 master, 2 slave
    bool masterState = true;
    bool slaveState = true;

    QString streamClassName() const override { return QStringLiteral("THotStandbyConfig"); }
    void declareProperties(PropertyTable& table) override;

    // appFile("Config/HSCtr.ldt").
    static QString getFileName();
    bool load() { return loadFileOrKeepDamaged(getFileName()) == FileLoad::Loaded; }
    bool save() const { return saveToFile(getFileName()); }

    // The power relay's ports, numbered from 1.
    static constexpr int kRelayPortCount = 8;
    // The controller in service is 1 or 2, the relay's port a network port and the relays
    // powering the two controllers ports of the relay.
    bool holdsUsableValues() const override;

protected:
    std::unique_ptr<DataComponent> makeBlank() const override {
        return std::make_unique<HotStandbyConfig>();
    }
};

// The instance, created with the defaults and loaded from its file on first use.
HotStandbyConfig& getHotStandbyConfig();
// Frees the instance; the next request creates and loads it again.
void freeHotStandbyConfig();

}  // namespace vx
