#pragma once
// The alarm configuration and its database, created by the main window in editions with
// local playback. They come with the alarm feature; until then UnavailableAlarmConfig loads
// nothing and says so.

namespace vx {

class AlarmConfigService {
public:
    virtual ~AlarmConfigService() = default;
    virtual bool available() const = 0;
    // Reads the alarm parameters, hosts and linkage items; false when the database cannot
    // be opened.
    virtual bool loadConfig() = 0;
    // Applies the loaded configuration to the local video window and the alarm panel.
    virtual void applyConfig() = 0;
};

class UnavailableAlarmConfig final : public AlarmConfigService {
public:
    bool available() const override { return false; }
    bool loadConfig() override { return false; }
    void applyConfig() override {}
};

}  // namespace vx
