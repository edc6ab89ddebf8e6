#pragma once
// The panel protocols of the wall controller's own maker (Korvane LCD driver board) and of
// the Orvask boards (LCD, ORB-1100, N series, DLP ORB-2200 and ORB-2300).

#include "drivers/panels/large_scr.h"

#include <QString>

namespace vx {

class KorvaneLargeScr : public BaseLargeScr {
public:
    QString className() const override { return QStringLiteral("TKorvane_LargeScr"); }
    LargeScrInfo getInfo() const override;
    LargeScrCaps getOpenCloseCaps() const override { return kCapCell | kCapAll; }
    LargeScrCaps getAutoAdjustCaps() const override { return kCapCell | kCapAll; }
    LargeChannelArray getChannels() const override;
    MergeMode getMergeMode() const override { return MergeMode::PerCell; }
    QByteArray getOpenCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getCloseCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getAutoAdjustCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                             bool regionFlag, int index, int& count) override;

private:
    QByteArray frame(int address, std::uint8_t command, QByteArrayView params) const;
    int address(const Rect& rect, bool all) const {
        return all ? 0 : getCellId(rect.top, rect.left);
    }
};

class OrvaskLcdLargeScr : public BaseLargeScr {
public:
    QString className() const override { return QStringLiteral("TOrvaskLCD_LargeScr"); }
    LargeScrInfo getInfo() const override;
    int getCmdDelay() const override { return 700; }
    LargeScrCaps getOpenCloseCaps() const override { return kCapCell | kCapRegion | kCapAll; }
    LargeScrCaps getAutoAdjustCaps() const override { return kCapCell | kCapRegion | kCapAll; }
    LargeChannelArray getChannels() const override;
    MergeMode getMergeMode() const override { return MergeMode::Region; }
    QByteArray getOpenCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getCloseCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getAutoAdjustCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                             bool regionFlag, int index, int& count) override;

private:
    static QByteArray frame(const Rect& rect, bool all, std::uint8_t command, std::uint8_t value);
};

class OrvaskLcd2LargeScr : public BaseLargeScr {
public:
    QString className() const override { return QStringLiteral("TOrvaskLCD2_LargeScr"); }
    LargeScrInfo getInfo() const override;
    int getCmdDelay() const override { return 700; }
    LargeScrCaps getOpenCloseCaps() const override { return kCapCell | kCapRegion | kCapAll; }
    LargeScrCaps getLampCaps() const override { return kCapCell | kCapRegion | kCapAll; }
    LargeScrCaps getAutoAdjustCaps() const override { return kCapCell | kCapRegion | kCapAll; }
    std::uint8_t getLampModes() const override;
    LargeChannelArray getChannels() const override;
    QString getChannelName(std::uint8_t channel) const override;
    MergeMode getMergeMode() const override { return MergeMode::Region; }
    QByteArray getOpenCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getCloseCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getLampCmd(const Rect& rect, bool all, std::uint8_t lampId) override;
    QByteArray getAutoAdjustCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                             bool regionFlag, int index, int& count) override;

private:
    static QByteArray frame(const Rect& rect, bool all, std::uint8_t command, std::uint8_t value);
};

class OrvaskNsLargeScr : public BaseLargeScr {
public:
    QString className() const override { return QStringLiteral("TOrvaskNS_LargeScr"); }
    LargeScrInfo getInfo() const override;
    int getCmdDelay() const override { return 700; }
    int getMinOffSeconds() const override { return 300; }
    LargeScrCaps getOpenCloseCaps() const override { return kCapCell | kCapAll; }
    LargeScrCaps getLampCaps() const override { return kCapCell | kCapAll; }
    std::uint8_t getLampModes() const override;
    LargeChannelArray getChannels() const override;
    QString getChannelName(std::uint8_t channel) const override;
    QByteArray getOpenCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getCloseCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getLampCmd(const Rect& rect, bool all, std::uint8_t lampId) override;
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                             bool regionFlag, int index, int& count) override;

private:
    QByteArray frame(const QByteArray& address, QByteArrayView command) const;
};

// Shared by both DLP models: capabilities, timing and lamp modes.
class OrvaskDlpBase : public BaseLargeScr {
public:
    int getCmdDelay() const override { return 700; }
    int getMinOffSeconds() const override { return 180; }
    LargeScrCaps getOpenCloseCaps() const override { return kCapCell | kCapAll; }
    LargeScrCaps getLampCaps() const override { return kCapCell | kCapAll; }
    LargeScrCaps getAutoAdjustCaps() const override { return kCapCell | kCapAll; }
    LargeScrCaps getAutoColorCaps() const override { return kCapCell | kCapAll; }
    std::uint8_t getLampModes() const override;
    MergeMode getMergeMode() const override { return MergeMode::PerCell; }

protected:
    int address(const Rect& rect, bool all) const {
        return all ? 0xFF : (getCellId(rect.top, rect.left) & 0xFF);
    }
    static std::uint8_t lampByte(std::uint8_t lampId);
};

class OrvaskDlpLargeScr : public OrvaskDlpBase {
public:
    QString className() const override { return QStringLiteral("TOrvaskDLP_LargeScr"); }
    LargeScrInfo getInfo() const override;
    LargeChannelArray getChannels() const override;
    QByteArray getOpenCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getCloseCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getLampCmd(const Rect& rect, bool all, std::uint8_t lampId) override;
    QByteArray getAutoAdjustCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getAutoColorCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                             bool regionFlag, int index, int& count) override;
    bool checkReply(const QByteArray& reply, bool& complete) override;
    // Starts the board's control program when one is configured (off by default).
    void attached() override;

    // The settings key naming the control program; empty or missing: none is started.
    static QString controlProgramKey() { return QStringLiteral("Large/OCS900 PATH"); }

private:
    static QByteArray shortFrame(int address, std::uint8_t command, std::uint8_t value);
    static QByteArray longFrame(int address, const QByteArray& position, std::uint8_t command,
                                std::uint8_t value);
};

class OrvaskDlp2LargeScr : public OrvaskDlpBase {
public:
    QString className() const override { return QStringLiteral("TOrvaskDLP2_LargeScr"); }
    LargeScrInfo getInfo() const override;
    LargeChannelArray getChannels() const override;
    QByteArray getOpenCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getCloseCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getLampCmd(const Rect& rect, bool all, std::uint8_t lampId) override;
    QByteArray getAutoAdjustCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getAutoColorCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                             bool regionFlag, int index, int& count) override;

private:
    static QByteArray shortFrame(int address, std::uint8_t command, std::uint8_t sub,
                                 std::uint8_t value);
    static QByteArray longFrame(int address, const QByteArray& position, std::uint8_t command,
                                std::uint8_t value);
};

}  // namespace vx
