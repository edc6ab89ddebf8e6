#pragma once
// The sequential power controller's four buttons: whether they are shown, their captions
// and the command texts they send. Kept per device as "TSCtr.ldt" in the device folder,
// XOR-wrapped (a plain file still loads). One process-wide instance.

#include "foundation/config/data_component.h"

#include <QString>
#include <memory>

namespace vx {

class TimeSheduleConfig : public DataComponent {
public:
    TimeSheduleConfig() : DataComponent(FileWrapping::Xor) {}

    bool showScheduler = false;  // the four buttons are shown
    QString openDev1Cap, closeDev1Cap, openDev2Cap, closeDev2Cap;
    QString openDev1Cmds, closeDev1Cmds, openDev2Cmds, closeDev2Cmds;

    QString streamClassName() const override { return QStringLiteral("TTimeSheduleConfig"); }
    void declareProperties(PropertyTable& table) override;

    // The command text of a button: 0 power on, 1 power off, 2 lamps on, 3 lamps off; empty
    // for any other number.
    QString command(int button) const;

    // The current device folder followed by "TSCtr.ldt".
    static QString getFileName();
    // Reads the current device's file; without one every property is reset to its default.
    bool loadConfig();
    bool saveConfig() const { return saveToFile(getFileName()); }

protected:
    std::unique_ptr<DataComponent> makeBlank() const override {
        return std::make_unique<TimeSheduleConfig>();
    }
};

// The instance, created empty on first use (callers load it when they need the file's
// content).
TimeSheduleConfig& getTimeSheduleConfig();
void freeTimeSheduleConfig();

}  // namespace vx
