#pragma once
// The runtime of one display wall: its protocol object, the link to the panels (the wall
// controller's loop-out serial port, a serial port of the console, UDP or TCP), the command
// gap, replies, the relay through which other programs on this machine reach the panels,
// the cell state file and the operations on cells.
//
// Everything runs on the user-interface thread. Waits (the command gap, reply waits) pump
// pending events, so a request may arrive during an operation; the operations refuse it
// while one runs (busy), the plain send routines do not look at it.

#include "drivers/panels/large_scr.h"
#include "foundation/net/datagram_drain.h"
#include "foundation/services/large_control.h"
#include "foundation/settings/com_type.h"
#include "foundation/settings/large_config.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpSocket;
class QUdpSocket;

namespace vx {

class EncryptIniFile;

class LargeRuntime final : public QObject, public LargeControl {
    Q_OBJECT
public:
    struct Options {
        // Date and time for power records and the cooling check (none: the clock).
        std::function<QDateTime()> now;
        // The links behind the wall controller and on local serial ports (none: the
        // process-wide device manager). send returns true when the bytes went out.
        std::function<bool(const QByteArray& bytes, ComType port)> deviceSend;
        std::function<std::optional<QByteArray>(ComType port, int timeoutMs)> deviceRead;
        // Where the status readouts write "Screen_Data.txt" (none: the documents folder)
        // and how the file is shown (none: the desktop's handler).
        QString statusFolder;
        std::function<void(const QString& file)> openFile;
        // First relay port; the relay binds the first free one of 101 ports from here.
        int relayBasePort = 7788;
    };

    static constexpr int kDefaultReplyTimeoutMs = 2000;
    static constexpr int kTcpReplyBufferSize = 10241;
    static constexpr int kPortCandidates = 101;

    LargeRuntime(int wallIndex, int groupIndex);
    LargeRuntime(int wallIndex, int groupIndex, Options options);
    ~LargeRuntime() override;

    // --- LargeControl --------------------------------------------------------------------
    int kind() const override { return wallIndex_; }
    int group() const override { return groupIndex_; }
    int rows() const override { return rows_; }
    int cols() const override { return cols_; }
    bool isBusy() const override { return busy_; }
    const LargeScrProtocol* protocol() const override;
    bool hasLink() const override;
    void setMinOffTimeCheck(bool on) override { trackPowerState_ = on; }
    void setProgressHandler(std::function<void(int percent)> handler) override {
        onProgress_ = std::move(handler);
    }

    void openCellFile() override;
    void setRows(int rows) override;
    void setCols(int cols) override;
    void setCellWidth(int width) override;
    void setCellHeight(int height) override;
    void updateProtocol() override;
    void freeProtocol() override;
    void updateConnection() override { updateConnectionOk(); }

    CellCommandResult openScreen(const Rect& cells, bool wholeWallAllowed) override {
        return openClose(cells, wholeWallAllowed, true);
    }
    CellCommandResult closeScreen(const Rect& cells, bool wholeWallAllowed) override {
        return openClose(cells, wholeWallAllowed, false);
    }
    CellCommandResult switchLamp(const Rect& cells, int lampCode, bool wholeWallAllowed) override;
    CellCommandResult autoAdjust(const Rect& cells, bool wholeWallAllowed) override;
    CellCommandResult autoColor(const Rect& cells, bool wholeWallAllowed) override;
    CellCommandResult switchChannel(const Rect& cells, int channel, bool asOneRegion) override;

    void enterChannelMode() override;
    void enterCtrlMode() override;
    void setChannelMode(bool on) override;
    bool isChannelMode() const override;

    LargeCellInfo readCellInfo(int row, int col) const override;
    void writeCellInfo(int row, int col, const LargeCellInfo& info) override;
    QString getChannelName(int channel) const override;
    void debugCells(const Rect& cells) override { readStatus(cells, false); }
    void logCells(const Rect& cells) override { readStatus(cells, true); }

    bool sendCmdList(const Rect& cells, bool wholeWall, const CmdList& commands) override;
    int sendRaw(const Rect& cells, bool allCells, QByteArrayView bytes) override {
        return sendBuffer(cells, allCells, bytes, false, nullptr) ? 1 : 0;
    }
    bool sendCmdLines(const QStringList& lines) override;

    bool canOpenClose() const override;
    bool canOpenCloseCell() const override;
    bool canChangeLamp() const override;
    bool canChangeLampCell() const override;
    bool canAutoAdjust() const override;
    bool canAutoAdjustCell() const override;
    bool canAutoColor() const override;
    bool canAutoColorCell() const override;
    bool canSwitchChannel() const override;
    bool hasPanelCtrl() const override;
    bool canLoadScene() const override;
    bool canSaveScene() const override;
    bool saveScene(int scene) override;
    bool loadScene(int scene) override;

    // --- Beyond the main window's view ---------------------------------------------------
    BaseLargeScr* protocolObject() const { return protocol_.get(); }
    LargeConfig* config() const { return getLargeConfig(wallIndex_, groupIndex_); }
    // (Re)creates the link; false when creating it failed (a UDP link that found no free
    // local port, for example).
    bool updateConnectionOk();
    // The one send path: spaces the command by the gap, sends it over the wall's link and,
    // with reply, waits for the answer (the last one when it went to several addresses).
    bool sendBuffer(const Rect& cells, bool all, QByteArrayView data, bool wantReply,
                    QByteArray* reply);
    bool sendCmd(const Rect& cells, bool all, const QByteArray& cmd);
    int cmdDelay() const;
    ComType devicePort() const;
    static int replyTimeoutMs();
    // The local UDP port of the link (0 without one) and of the relay (0 without one).
    int udpLocalPort() const;
    int relayPort() const;
    void setReplyHandler(std::function<void()> handler) { onReply_ = std::move(handler); }
    QByteArray lastReply() const { return lastReply_; }
    void saveCellFile();
    QString cellIdText(int col, int row) const;
    bool isMergeChannel(int channel) const;
    bool isCoolingDown(const LargeCellInfo& info) const;
    // Sequencing of power commands: 1 cell by cell, 2 by rows, 3 by columns, 4 whole wall.
    int openCloseMode() const;

private:
    class ProtocolView;
    class BusyScope;

    CellCommandResult openClose(const Rect& cells, bool allowWhole, bool open);
    CellCommandResult adjust(const Rect& cells, bool allowWhole, bool color);
    bool doSwitchChannel(int row, int col, const Rect& rect, bool record, bool progress,
                         int channel, bool merge, QStringList& failed);
    void recordPower(int row, int col, bool open);
    bool sendList(const Rect& cells, bool all, const std::function<void(CmdList&)>& build);
    void readStatus(const Rect& cells, bool log);
    void updateStatusLine(const QString& file, const QString& key, const QString& text);

    void waitTicks(int ms);
    void beginBusy();
    void endBusy();
    void doProgress(int percent) {
        if (onProgress_)
            onProgress_(percent);
    }
    QDateTime now() const { return options_.now ? options_.now() : QDateTime::currentDateTime(); }

    bool sendUdp(const QString& address, QByteArrayView data, bool wantReply, QByteArray* reply);
    bool sendTcp(const QString& host, int port, QByteArrayView data, bool wantReply,
                 QByteArray* reply);
    bool sendDevice(QByteArrayView data, bool wantReply, QByteArray* reply);
    void drainUdp();
    void onUdpDatagram(const QNetworkDatagram& d);
    void onRelayDatagram(const QNetworkDatagram& d);
    void createRelay();
    bool relaySenderAllowed(const QHostAddress& sender) const;

    int wallIndex_;
    int groupIndex_;
    Options options_;
    int rows_ = 0;
    int cols_ = 0;
    int cellWidth_ = 0;
    int cellHeight_ = 0;
    bool busy_ = false;
    bool trackPowerState_ = false;
    qint64 lastSendMs_ = 0;
    std::function<void(int)> onProgress_;
    std::function<void()> onReply_;
    QByteArray lastReply_;
    QString expectedReplyHost_;  // the address the command awaiting its reply went to
    std::unique_ptr<BaseLargeScr> protocol_;
    std::unique_ptr<ProtocolView> view_;
    std::unique_ptr<EncryptIniFile> cellFile_;
    std::unique_ptr<QUdpSocket> udp_;
    bool tcpLink_ = false;
    std::vector<std::unique_ptr<QTcpSocket>> tcpClients_;
    std::unique_ptr<QUdpSocket> relay_;
    QStringList relayAllowList_;
    DatagramDrain udpDrain_;  // reads udp_
    DatagramDrain relayDrain_;  // reads relay_
};

// Installs the display-wall runtime as the factory of every wall's LargeControl, and the
// panel protocol registry as the one the foundation lists.
void installLargeRuntimeFactory();

}  // namespace vx
