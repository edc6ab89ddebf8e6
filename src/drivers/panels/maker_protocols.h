#pragma once
// The panel protocols of the wall controller's own maker (Korvane LCD driver board) and of
// the Orvask boards (LCD, ORB-1100, N series, DLP ORB-2200 and ORB-2300).

#include "drivers/panels/catalogue_scr.h"

#include <QString>

namespace vx {

class KorvaneLargeScr : public CatalogueScr {
public:
    KorvaneLargeScr();
    QByteArray getOpenCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getCloseCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getAutoAdjustCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                             bool regionFlag, int index, int& count) override;

private:
    int address(const Rect& rect, bool all) const {
        return all ? 0 : getCellId(rect.top, rect.left);
    }
};

// The Orvask LCD boards: a lead, the rect pair (column high), CM VL and a trailer byte; the
// channel command carries the region passed with it.
class OrvaskRectScr : public CatalogueScr {
public:
    QByteArray getOpenCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getCloseCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getAutoAdjustCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                             bool regionFlag, int index, int& count) override;

protected:
    OrvaskRectScr(ScrIdentity ident, QByteArray lead, int trailer, int adjustCommand,
                  int channelCommand);
    QByteArray frame(const Rect& rect, bool all, int command, int value) const;

private:
    QByteArray lead_;
    int trailer_;
    int adjustCommand_;
    int channelCommand_;
};

class OrvaskLcdLargeScr : public OrvaskRectScr {
public:
    OrvaskLcdLargeScr();
};

class OrvaskLcd2LargeScr : public OrvaskRectScr {
public:
    OrvaskLcd2LargeScr();
    QByteArray getLampCmd(const Rect& rect, bool all, std::uint8_t lampId) override;
};

class OrvaskNsLargeScr : public CatalogueScr {
public:
    OrvaskNsLargeScr();
    QByteArray getOpenCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getCloseCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getLampCmd(const Rect& rect, bool all, std::uint8_t lampId) override;
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                             bool regionFlag, int index, int& count) override;

private:
    QByteArray frame(const QByteArray& address, QByteArrayView command) const;
};

// Both DLP models: the same operations over a short frame (power, lamp) and a long frame
// (adjustments, channel) of each model's own shape.
class OrvaskDlpBase : public CatalogueScr {
public:
    QByteArray getOpenCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getCloseCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getLampCmd(const Rect& rect, bool all, std::uint8_t lampId) override;
    QByteArray getAutoAdjustCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getAutoColorCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                             bool regionFlag, int index, int& count) override;

protected:
    explicit OrvaskDlpBase(ScrIdentity ident);
    int address(const Rect& rect, bool all) const {
        return all ? 0xFF : (getCellId(rect.top, rect.left) & 0xFF);
    }
    virtual QByteArray powerFrame(int address, bool on) const = 0;
    virtual QByteArray lampFrame(int address, int lamp) const = 0;
    virtual QByteArray longFrame(int address, const QByteArray& position, int command,
                                 int value) const = 0;
};

class OrvaskDlpLargeScr : public OrvaskDlpBase {
public:
    OrvaskDlpLargeScr();
    bool checkReply(const QByteArray& reply, bool& complete) override;
    // Starts the board's control program when one is configured (off by default).
    void attached() override;

    // The settings key naming the control program; empty or missing: none is started.
    static QString controlProgramKey() { return QStringLiteral("Large/OCS900 PATH"); }

protected:
    QByteArray powerFrame(int address, bool on) const override;
    QByteArray lampFrame(int address, int lamp) const override;
    QByteArray longFrame(int address, const QByteArray& position, int command,
                         int value) const override;
};

class OrvaskDlp2LargeScr : public OrvaskDlpBase {
public:
    OrvaskDlp2LargeScr();

protected:
    QByteArray powerFrame(int address, bool on) const override;
    QByteArray lampFrame(int address, int lamp) const override;
    QByteArray longFrame(int address, const QByteArray& position, int command,
                         int value) const override;
};

}  // namespace vx
