#pragma once
// One display wall's link configuration: how the wall is reached (the controller's serial
// loop-out, UDP, a serial port of the console or TCP), the panel protocol, panel numbering,
// the panels' channel sets, the open and close command lines and the timing rules for
// automatic opening, closing and lamp switching. One object per wall position (0 main,
// 1 left, 2 right, 3 top, 4 bottom) and wall group 0..3, kept in the device folder as an
// XOR-wrapped component file.

#include "foundation/config/data_component.h"
#include "foundation/settings/large_channel.h"

#include <QString>
#include <QStringList>
#include <array>
#include <memory>

namespace vx {

enum class ConnMode : quint8 { cmCtrl, cmUDP, cmCOM, cmTCP };
inline constexpr const char* kConnModeNames[] = {"cmCtrl", "cmUDP", "cmCOM", "cmTCP"};

enum class OpenCloseType : quint8 { octDefault, octStep, octStepRow, octStepCol, octAll };
inline constexpr const char* kOpenCloseTypeNames[] = {"octDefault", "octStep", "octStepRow",
                                                      "octStepCol", "octAll"};

enum class LargeScreenIdMode : quint8 { lmRCS, lmCRS, lmRCM, lmCRM, lmCustom };
inline constexpr const char* kLargeScreenIdModeNames[] = {"lmRCS", "lmCRS", "lmRCM", "lmCRM",
                                                          "lmCustom"};

// Days of a TWeekSet: 1 Sunday .. 7 Saturday, as bits of a mask.
using WeekSet = quint64;
constexpr WeekSet weekDay(int day) {
    return WeekSet{1} << day;
}

class LargeConfig : public DataComponent {
public:
    static constexpr int kLinkKindCount = 5;
    static constexpr int kGroupCount = 4;

    LargeConfig();

    QString streamClassName() const override { return QStringLiteral("TLargeConfig"); }
    void declareProperties(PropertyTable& table) override;
    void loaded() override;

    // Published properties, with their defaults.
    QStringList channelsData;  // carries the three channel sets as key=value lines
    QString factory;           // panel protocol id
    QStringList channelMaps;   // "<display name>=<comma text of key=value>"
    QStringList channelNames;  // "<display name>=<operator's name>"
    ConnMode connMode = ConnMode::cmCtrl;
    QString remoteIP = QStringLiteral("0.0.0.0");
    int remotePort = 7600;
    int localPort = 7601;
    int baundRate = 9600;
    bool useCmdDelay = false;
    int cmdDelay = 200;  // ms between panel commands, when useCmdDelay
    OpenCloseType openCloseType = OpenCloseType::octDefault;
    int openCloseInterval = 0;
    bool allowOpenClose = true;
    bool allowOpenCloseCell = false;
    bool openCloseDelay = false;
    int openCloseDelaySeconds = 90;
    bool allowChangeLamp = false;
    bool allowAutoAdjust = false;
    bool allowAutoColor = false;
    LargeScreenIdMode idMode = LargeScreenIdMode::lmRCS;
    bool autoOpen = false;
    bool autoClose = false;
    bool autoCloseWhenShutdown = false;
    double openTime = 8.0 / 24.0;  // time of day (fraction of a day)
    double closeTime = 20.0 / 24.0;
    WeekSet openCloseWeekDays = weekDay(2) | weekDay(3) | weekDay(4) | weekDay(5) | weekDay(6);
    bool autoSwitchLamp = false;
    int autoSwitchLampMinutes = 0;
    QString scrIPs;                                 // comma text of name=address
    QString ctrlChannel = QStringLiteral("lcDVI");  // enumeration name

    // Lists that are trimmed when assigned: every line trimmed, empty lines dropped.
    const QStringList& comPorts() const { return comPorts_; }
    void setComPorts(const QStringList& lines) { comPorts_ = trimmedLines(lines); }
    const QStringList& cmdOpen() const { return cmdOpen_; }
    void setCmdOpen(const QStringList& lines) { cmdOpen_ = trimmedLines(lines); }
    const QStringList& cmdClose() const { return cmdClose_; }
    void setCmdClose(const QStringList& lines) { cmdClose_ = trimmedLines(lines); }
    const QStringList& idCustom() const { return idCustom_; }  // "row.col=panel number"
    void setIdCustom(const QStringList& lines) { idCustom_ = trimmedLines(lines); }

    // Not published.
    quint8 linkKind = 0;            // 0 main wall, 1 left, 2 right, 3 top, 4 bottom
    int groupIndex = 0;             // wall group 0..3
    LargeChannelSet channels;       // key "Channels" of channelsData
    LargeChannelSet channelMerges;  // key "ChannelMerges"
    LargeChannelSet channelMatrix;  // key "ChannelMatrix"

    // The file in the device folder: "Veltrix%s.ldt", "VeltrixL%s.ldt", "VeltrixR%s.ldt",
    // "VeltrixT%s.ldt", "VeltrixB%s.ldt" by linkKind, %s being the group number (nothing
    // for group 0).
    QString getFileName() const;
    // Loads the file (a missing or unreadable file keeps what the object holds) and then,
    // whatever the outcome, takes the channel sets from channelsData.
    bool load();
    bool save() const;

    // The panel number of the panel at row, col (from 1) of a wall of rowCount x colCount.
    int getScreenId(int row, int col, int rowCount, int colCount) const;
    // The value of key in the channelMaps line of the channel's display name.
    QString getChannelMap(LargeChannel channel, const QString& key) const;
    // The value of name in the scrIPs comma text.
    QString getScreenIP(const QString& name) const;

    // The lines of channelsData with the three channel sets written in.
    QStringList channelsDataWithSets() const;

    static QStringList trimmedLines(const QStringList& lines);

private:
    void takeChannelSetsFromData();

    QStringList comPorts_;
    QStringList cmdOpen_;
    QStringList cmdClose_;
    QStringList idCustom_;

protected:
    std::unique_ptr<DataComponent> makeBlank() const override {
        return std::make_unique<LargeConfig>();
    }
};

// The configuration of a wall position and group, created and loaded on first use; nullptr
// for a position or group outside 0..4 / 0..3.
LargeConfig* getLargeConfig(int linkKind, int groupIndex);
bool largeConfigExists(int linkKind, int groupIndex);
// Frees every configuration (the next getLargeConfig loads again, from the then current
// device folder).
void freeLargeConfigs();

}  // namespace vx
