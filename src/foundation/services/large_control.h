#pragma once
// What the main window uses of a display wall's runtime (panel power, lamps, adjustment,
// input switching and raw commands for one wall kind and group). The display-panel driver
// family provides the real runtime through setLargeControlFactory(); until then every
// runtime is a NullLargeControl, which has no protocol and no link and reports every
// operation as not done.

#include "foundation/commands/cmd_list.h"
#include "foundation/delphi/date_time.h"
#include "foundation/delphi/rect.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vx {

// Stored state of one panel (cell) of a wall.
struct LargeCellInfo {
    QString caption;
    bool isOn = false;
    DelphiDateTime openTime = 0;
    DelphiDateTime closeTime = 0;
    std::uint8_t channel = 30;  // a panel input channel code
    std::uint8_t lampId = 0;    // lamp code 0..3
    Rect r;                     // tiling region in 1-based cells (left, top, right, bottom)
    QString matrixPort;         // comma text: channel key = matrix port number
    // The power state is only what was sent: the command went out to panels that never
    // answer, so nothing confirmed it.
    bool powerSentOnly = false;
};

// Result of a cell operation: cells that were skipped (cooling down, off) and cells whose
// panel was not reached (its commands did not go out or got no answer) are listed.
struct CellCommandResult {
    bool ok = false;
    QString failedIds;      // comma-joined ids of the skipped cells
    QString unansweredIds;  // comma-joined ids of the cells not reached
    // Comma-joined ids of the cells whose commands went out and got no answer in time: the
    // panels may still carry them out, and the wall's late-answer handler tells when they
    // answer.
    QString unconfirmedIds;
    // Comma-joined ids of the cells whose commands went out to panels that never answer:
    // counted as done, though nothing confirmed it ("*": the whole wall).
    QString sentIds = {};
};

// Reports the end of a cell operation (possibly before the call that started it returns,
// when nothing had to be waited for).
using CellCommandDone = std::function<void(const CellCommandResult& result)>;

struct LargeScrAction {
    QString caption;
    int imageIndex = -1;
};

// The panel protocol of a wall as the main window sees it.
class LargeScrProtocol {
public:
    virtual ~LargeScrProtocol() = default;
    virtual QString classId() const = 0;
    // Bit (1 << code) for each supported lamp code 0..3.
    virtual int getLampModes() const = 0;
    // Channel codes the protocol can switch to, in menu order.
    virtual QList<std::uint8_t> getChannels() const = 0;
    // Extra wall actions offered as ribbon buttons.
    virtual int getActionCount() const = 0;
    virtual LargeScrAction getActionInfo(int index) const = 0;
    // The command text of an action; nullopt when it has none.
    virtual std::optional<QString> getActionCmd(int index) const = 0;
};

class LargeControl {
public:
    virtual ~LargeControl() = default;

    virtual int kind() const = 0;   // 0 main wall, 1 left, 2 right, 3 top, 4 bottom
    virtual int group() const = 0;  // 0..3
    virtual int rows() const = 0;
    virtual int cols() const = 0;
    virtual bool isBusy() const = 0;                       // a command sequence runs
    virtual const LargeScrProtocol* protocol() const = 0;  // nullptr: none configured
    virtual bool hasLink() const = 0;
    // A cell switched off is not switched on before the protocol's minimum off time.
    virtual void setMinOffTimeCheck(bool on) = 0;
    virtual void setProgressHandler(std::function<void(int percent)> handler) = 0;
    // Told the comma-joined ids of cells whose unconfirmed commands were answered later
    // (their state is recorded by then).
    virtual void setLateAnswerHandler(std::function<void(const QString& ids)> handler) {}

    virtual void openCellFile() = 0;
    virtual void setRows(int rows) = 0;
    virtual void setCols(int cols) = 0;
    virtual void setCellWidth(int width) = 0;
    virtual void setCellHeight(int height) = 0;
    virtual void updateProtocol() = 0;
    virtual void freeProtocol() = 0;
    virtual void updateConnection() = 0;

    // Cell operations. Rectangles are in 1-based cells. An operation runs its commands one
    // after another, spaced by the wall's command gap, without holding up the caller; it is
    // busy until `done` reports its end. False (and no report) when it was refused: busy, no
    // protocol, or not allowed by the configuration.
    virtual bool openScreen(const Rect& cells, bool wholeWallAllowed,
                            CellCommandDone done = {}) = 0;
    virtual bool closeScreen(const Rect& cells, bool wholeWallAllowed,
                             CellCommandDone done = {}) = 0;
    virtual bool switchLamp(const Rect& cells, int lampCode, bool wholeWallAllowed,
                            CellCommandDone done = {}) = 0;
    virtual bool autoAdjust(const Rect& cells, bool wholeWallAllowed,
                            CellCommandDone done = {}) = 0;
    virtual bool autoColor(const Rect& cells, bool wholeWallAllowed, CellCommandDone done = {}) = 0;
    virtual bool switchChannel(const Rect& cells, int channel, bool asOneRegion,
                               CellCommandDone done = {}) = 0;

    // Restore the panels' own inputs, or switch every panel to the controller's input; the
    // wall mode is stored when the commands have gone out.
    virtual void enterChannelMode() = 0;
    virtual void enterCtrlMode() = 0;
    virtual void setChannelMode(bool on) = 0;
    virtual bool isChannelMode() const = 0;

    virtual LargeCellInfo readCellInfo(int row, int col) const = 0;  // 1-based
    // Stores a cell's state (the main window records routed matrix ports this way).
    virtual void writeCellInfo(int row, int col, const LargeCellInfo& info) {}
    virtual QString getChannelName(int channel) const = 0;
    // Status readouts of the cells (an operation, see above).
    virtual void debugCells(const Rect& cells) = 0;
    virtual void logCells(const Rect& cells) = 0;

    // Plain sends: queued behind the commands already waiting and sent after the command
    // gap, also while an operation runs (between its commands). A send that fails is
    // logged. Every command; an empty rectangle with wholeWall sends to the whole wall;
    // false when nothing can go out (no protocol, nothing to send, too much waiting). Once
    // queued, `sent` (optional) gets later whether every command went out (and was answered
    // where its panels answer).
    virtual bool sendCmdList(const Rect& cells, bool wholeWall, const CmdList& commands,
                             std::function<void(bool sent)> sent = {}) = 0;
    // 1 when queued, else 0. Once queued, `sent` (optional) gets later whether the bytes went
    // out (false: the link did not take them, such as a TCP wall refusing the connection or a
    // serial line that is gone).
    virtual int sendRaw(const Rect& cells, bool allCells, QByteArrayView bytes,
                        std::function<void(bool sent)> sent = {}) = 0;
    // The most bytes one send over the wall's link can carry (a UDP datagram's payload); 0
    // when the link sets no limit.
    virtual int sendLimit() const { return 0; }
    // Operator command lines ("#" text or hex pairs) to the whole wall; false when nothing
    // is to go out, or a line is longer than one send over the link carries (sendLimit).
    // Once queued, `sent` (optional) gets later whether every line went out (and was
    // answered where its panels answer).
    virtual bool sendCmdLines(const QStringList& lines, std::function<void(bool sent)> sent = {}) {
        return false;
    }
    // Scenes stored in the panels themselves; false when nothing is to go out. Once queued,
    // `sent` (optional) gets later whether the commands went out.
    virtual bool saveScene(int scene, std::function<void(bool sent)> sent = {}) { return false; }
    virtual bool loadScene(int scene, std::function<void(bool sent)> sent = {}) { return false; }

    virtual bool canOpenClose() const = 0;
    virtual bool canOpenCloseCell() const = 0;
    virtual bool canChangeLamp() const = 0;
    virtual bool canChangeLampCell() const = 0;
    virtual bool canAutoAdjust() const = 0;
    virtual bool canAutoAdjustCell() const = 0;
    virtual bool canAutoColor() const = 0;
    virtual bool canAutoColorCell() const = 0;
    virtual bool canSwitchChannel() const = 0;
    virtual bool hasPanelCtrl() const = 0;
    virtual bool canLoadScene() const = 0;
    virtual bool canSaveScene() const = 0;
};

// A wall without protocol or link: nothing is sent and nothing reports success.
class NullLargeControl final : public LargeControl {
public:
    NullLargeControl(int kind, int group) : kind_(kind), group_(group) {}

    int kind() const override { return kind_; }
    int group() const override { return group_; }
    int rows() const override { return rows_; }
    int cols() const override { return cols_; }
    bool isBusy() const override { return false; }
    const LargeScrProtocol* protocol() const override { return nullptr; }
    bool hasLink() const override { return false; }
    void setMinOffTimeCheck(bool) override {}
    void setProgressHandler(std::function<void(int)>) override {}

    void openCellFile() override {}
    void setRows(int rows) override { rows_ = rows; }
    void setCols(int cols) override { cols_ = cols; }
    void setCellWidth(int) override {}
    void setCellHeight(int) override {}
    void updateProtocol() override {}
    void freeProtocol() override {}
    void updateConnection() override {}

    bool openScreen(const Rect&, bool, CellCommandDone = {}) override { return false; }
    bool closeScreen(const Rect&, bool, CellCommandDone = {}) override { return false; }
    bool switchLamp(const Rect&, int, bool, CellCommandDone = {}) override { return false; }
    bool autoAdjust(const Rect&, bool, CellCommandDone = {}) override { return false; }
    bool autoColor(const Rect&, bool, CellCommandDone = {}) override { return false; }
    bool switchChannel(const Rect&, int, bool, CellCommandDone = {}) override { return false; }

    void enterChannelMode() override {}
    void enterCtrlMode() override {}
    void setChannelMode(bool on) override { channelMode_ = on; }
    bool isChannelMode() const override { return kind_ != 0 || channelMode_; }

    LargeCellInfo readCellInfo(int row, int col) const override;
    QString getChannelName(int) const override { return {}; }
    void debugCells(const Rect&) override {}
    void logCells(const Rect&) override {}

    bool sendCmdList(const Rect&, bool, const CmdList&, std::function<void(bool)> = {}) override {
        return false;
    }
    int sendRaw(const Rect&, bool, QByteArrayView, std::function<void(bool)> = {}) override {
        return 0;
    }

    bool canOpenClose() const override { return false; }
    bool canOpenCloseCell() const override { return false; }
    bool canChangeLamp() const override { return false; }
    bool canChangeLampCell() const override { return false; }
    bool canAutoAdjust() const override { return false; }
    bool canAutoAdjustCell() const override { return false; }
    bool canAutoColor() const override { return false; }
    bool canAutoColorCell() const override { return false; }
    bool canSwitchChannel() const override { return false; }
    bool hasPanelCtrl() const override { return false; }
    bool canLoadScene() const override { return false; }
    bool canSaveScene() const override { return false; }

private:
    int kind_;
    int group_;
    int rows_ = 0;
    int cols_ = 0;
    bool channelMode_ = false;
};

// Bytes for every panel of a wall over the wall's own link, whichever it is (serial, UDP, TCP
// or the controller's loop-out): what every sender of operator-made panel bytes uses. 0 when
// queued; -1 (nothing sent, `sent` never called) without a wall or a link, with more bytes
// than one send over the link can carry (sendLimit), or too much waiting. Queued, `sent` gets
// later whether the bytes went out: the sender tells the operator when they did not.
inline int sendToWallPanels(LargeControl* wall, QByteArrayView bytes,
                            std::function<void(bool sent)> sent = {}) {
    if (!wall || !wall->hasLink())
        return -1;
    if (const int limit = wall->sendLimit(); limit > 0 && bytes.size() > limit)
        return -1;
    return wall->sendRaw(Rect(1, 1, wall->cols(), wall->rows()), true, bytes, std::move(sent)) > 0
               ? 0
               : -1;
}

using LargeControlFactory = std::function<std::unique_ptr<LargeControl>(int kind, int group)>;

// Installs the runtime factory of the display-panel drivers (an empty function: back to
// NullLargeControl). Main thread, at start-up.
void setLargeControlFactory(LargeControlFactory factory);
// A runtime for a wall kind 0..4 and group 0..3.
std::unique_ptr<LargeControl> createLargeControl(int kind, int group);

}  // namespace vx
