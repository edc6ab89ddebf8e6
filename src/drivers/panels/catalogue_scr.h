#pragma once
// The common shape of the catalogue's panel protocols: identity, timing, capabilities and
// the channel table are data set in the constructor; a class adds only the frames it builds.
// Also declares the classes that other makes build on (the MV, FXD, ChangRui and BBC
// frames) and the lists of classes each catalogue file contributes to the registry.

#include "drivers/panels/follow_up_timer.h"
#include "drivers/panels/large_scr.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace vx {

// One row of a protocol's channel table: the code, what the panel receives for it (a byte
// value or a text) and the display name where the protocol has its own.
struct ChannelRow {
    LargeChannel code;
    int value = 0;
    const char* name = nullptr;
    const char* text = nullptr;
};

struct ScrIdentity {
    const char* className;
    const char* id;
    const char* name;
    const char* remark;
};

class CatalogueScr : public BaseLargeScr {
public:
    QString className() const override { return QString::fromUtf8(ident_.className); }
    LargeScrInfo getInfo() const override;
    int getCmdDelay() const override { return delay_; }
    int getMinOffSeconds() const override { return minOff_; }
    LargeScrCaps getOpenCloseCaps() const override { return power_; }
    LargeScrCaps getLampCaps() const override { return lamp_; }
    LargeScrCaps getAutoAdjustCaps() const override { return adjust_; }
    LargeScrCaps getAutoColorCaps() const override { return color_; }
    std::uint8_t getLampModes() const override { return lampModes_; }
    LargeChannelArray getChannels() const override { return channels_; }
    MergeMode getMergeMode() const override { return merge_; }
    QString getChannelName(std::uint8_t channel) const override;
    bool powerIsToggle() const override { return toggle_; }
    QString addressProblem(int rows, int cols) const override;

    // Commands for panels the frames cannot address are refused: one empty command.
    void addOpenCmds(const Rect& rect, bool all, CmdList& list) override;
    void addCloseCmds(const Rect& rect, bool all, CmdList& list) override;
    void addLampCmds(const Rect& rect, bool all, std::uint8_t lampId, CmdList& list) override;
    void addAutoAdjustCmds(const Rect& rect, bool all, CmdList& list) override;
    void addAutoColorCmds(const Rect& rect, bool all, CmdList& list) override;
    void addChannelCmds(int row, int col, const Rect& region, std::uint8_t channel, bool regionFlag,
                        CmdList& list) override;

protected:
    explicit CatalogueScr(ScrIdentity ident) : ident_(ident) {}

    // The row of a channel code; nullptr when the table does not list it.
    const ChannelRow* row(std::uint8_t channel) const;
    // The value of a channel, or the table's value for every other code.
    int source(std::uint8_t channel) const {
        const ChannelRow* r = row(channel);
        return r ? r->value : other_;
    }
    // The channel list in the table's order.
    void channelsFromTable();

    ScrIdentity ident_;
    int delay_ = 200;
    int minOff_ = 0;
    LargeScrCaps power_ = 0;
    LargeScrCaps lamp_ = 0;
    LargeScrCaps adjust_ = 0;
    LargeScrCaps color_ = 0;
    std::uint8_t lampModes_ = 0;
    MergeMode merge_ = MergeMode::None;
    bool toggle_ = false;
    LargeChannelArray channels_;
    std::vector<ChannelRow> table_;
    int other_ = 0;
    // Names of codes the table does not list: empty, not the base name.
    bool unlistedNamesEmpty_ = false;
    // The largest row or column the frames can write (a nibble: 15; 0: no limit) and the
    // largest panel number (a byte: 255; 0: no limit).
    int maxCoord_ = 0;
    int maxId_ = 255;
    // A panel number the frames give to the whole wall (-1: none): no single panel has it.
    int reservedId_ = -1;

private:
    // Every panel of the rect can be addressed (the whole wall is addressed by its own form).
    bool addressable(const Rect& rect, bool all) const;
};

inline constexpr LargeScrCaps kCapCellAll = kCapCell | kCapAll;
inline constexpr LargeScrCaps kCapAny = kCapCell | kCapRegion | kCapAll;
inline constexpr std::uint8_t kLampModesBothAB = (1 << kLampBoth) | (1 << kLampA) | (1 << kLampB);

// A power-on re-sent once by a timer; a later power command for the wall cancels it.
class FollowUpSend {
public:
    explicit FollowUpSend(int delayMs) : delayMs_(delayMs) {}
    // Starts (or restarts) the wait; when it ends, `send` runs once.
    void arm(std::function<void()> send);
    void cancel();
    bool pending() const { return timer_ && timer_->isActive(); }

private:
    int delayMs_;
    std::unique_ptr<FollowUpTimer> timer_;
};

// A make whose only commands are fixed whole-wall power frames.
class FixedPowerScr : public CatalogueScr {
public:
    FixedPowerScr(ScrIdentity ident, QByteArray on, QByteArray off)
        : CatalogueScr(ident), on_(std::move(on)), off_(std::move(off)) {
        power_ = kCapAll;
    }
    QByteArray getOpenCmd(const Rect&, bool, int, int&) override { return on_; }
    QByteArray getCloseCmd(const Rect&, bool, int, int&) override { return off_; }

private:
    QByteArray on_;
    QByteArray off_;
};

// --- Frames other makes build on -----------------------------------------------------------

// MV LCD driver board: F5 B0 A B CM VL [00] AE, rect pair row high.
class MvLargeScr : public CatalogueScr {
public:
    MvLargeScr();
    QByteArray getOpenCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getCloseCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getAutoAdjustCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                             bool regionFlag, int index, int& count) override;

protected:
    explicit MvLargeScr(ScrIdentity ident);
    virtual bool hasReservedByte() const { return false; }
    QByteArray frame(const Rect& rect, bool all, int command, int value) const;
};

// FXD 1: 02 14 AD LN 00 34 data CK.
class FxdLargeScr : public CatalogueScr {
public:
    FxdLargeScr();
    QByteArray getOpenCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getCloseCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getLampCmd(const Rect& rect, bool all, std::uint8_t lampId) override;
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                             bool regionFlag, int index, int& count) override;

protected:
    explicit FxdLargeScr(ScrIdentity ident);
    int address(const Rect& rect, bool all) const {
        return all ? 0 : getCellId(rect.top, rect.left);
    }
    // The close command's data: 02 01 00 for FXD.
    virtual QByteArray closeData() const;
};

// ChangRui LCD driver: D5 A B CM VL AA, rect pair column high; stores panel scenes.
class ChangRuiLargeScr : public CatalogueScr {
public:
    ChangRuiLargeScr();
    bool supportsSaveScene() const override { return true; }
    bool supportsLoadScene() const override { return true; }
    QByteArray getOpenCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getCloseCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                             bool regionFlag, int index, int& count) override;
    void addSaveSceneCmds(int scene, CmdList& list) override;
    void addLoadSceneCmds(int scene, CmdList& list) override;

protected:
    explicit ChangRuiLargeScr(ScrIdentity ident);
};

// BBC board: D8 A B CM VL EE, rect pair column high.
class BbcLargeScr : public CatalogueScr {
public:
    BbcLargeScr();
    QByteArray getOpenCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getCloseCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                             bool regionFlag, int index, int& count) override;

protected:
    explicit BbcLargeScr(ScrIdentity ident);
    static QByteArray frame(const Rect& rect, bool all, int command, int value);
};

// --- What each catalogue file contributes to the registry -----------------------------------

struct CatalogueClass {
    QString className;
    std::function<std::unique_ptr<BaseLargeScr>()> create;
};
using CatalogueList = std::vector<CatalogueClass>;

template <class T>
CatalogueClass catalogueClass() {
    return {T().className(), [] { return std::make_unique<T>(); }};
}

CatalogueList displayPanelProtocols();  // Samsung, NEC, LG, WP, ChangRui
CatalogueList projectionProtocols();    // Delta, Lumens
CatalogueList cubeProtocols();          // MV, SVA, C-DLP, FXD
CatalogueList detProtocols();           // DET, BBC, Twinflag
CatalogueList rectFrameProtocols();     // Geniusun, Rayborn, XK, MT7200, ODIN, Flowvia
CatalogueList cellFrameProtocols();     // Hisense, Twinflag2, VTRON, QXHA
CatalogueList e5FrameProtocols();       // KTC, GoodView, VisView, Shengxian
CatalogueList mixedFrameProtocols();    // Philips, TCL, CR-LVD, GFGD, COET and others
CatalogueList textProtocols();          // DT, Orion, Mitsubishi, Konze, EyeVis, Christie
CatalogueList actionProtocols();        // BARCO, Mitsubishi 70, VTRON DLP

}  // namespace vx
