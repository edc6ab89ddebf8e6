#pragma once
// The command set of one make of display panel. A protocol object turns an operation on a
// cell, a rectangle of cells or the whole wall into command byte strings and answers
// class-level questions (capabilities, command gap, input channels); it owns no connection.
// The display-wall runtime owns one object per wall and sends what it builds.
//
// Cell rectangles are 1-based and inclusive: left/right are the first and last column,
// top/bottom the first and last row; one cell is (col, row, col, row). With the whole-wall
// flag the rectangle may be (0, 0, 0, 0).

#include "foundation/commands/cmd_list.h"
#include "foundation/delphi/rect.h"
#include "foundation/settings/large_channel.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>

namespace vx {

// Capability bits of an operation: single cell, region (a rectangle, a row or a column in
// one command), whole wall. Zero: the operation is not offered.
using LargeScrCaps = std::uint8_t;
inline constexpr LargeScrCaps kCapCell = 1;
inline constexpr LargeScrCaps kCapRegion = 2;
inline constexpr LargeScrCaps kCapAll = 4;

// Internal tiling of a protocol.
enum class MergeMode : std::uint8_t { None = 0, PerCell = 1, Region = 2 };

// Lamp selection values.
enum LampId : std::uint8_t { kLampBoth = 0, kLampSingle = 1, kLampA = 2, kLampB = 3 };

struct LargeScrInfo {
    QString id;
    QString name;
    QString remark;
};

struct LargeScrActionInfo {
    QString caption;
    int imageIndex = -1;
};

class BaseLargeScr {
public:
    // Lets a protocol send a later command itself (rect, whole-wall flag, command).
    using SendHandler = std::function<void(const Rect& rect, bool all, const QByteArray& cmd)>;

    virtual ~BaseLargeScr() = default;

    // The class name the default identity is derived from ("TKorvane_LargeScr").
    virtual QString className() const = 0;

    // --- Class-level answers (read no instance field) ------------------------------------
    // Default identity: the class name without a leading "T" and without the first
    // "_LargeScr" (found without regard to case); the name equals the id, no remark.
    virtual LargeScrInfo getInfo() const;
    virtual int getCmdDelay() const { return 200; }
    virtual int getMinOffSeconds() const { return 0; }
    virtual bool defaultOpenCloseAll() const { return true; }
    virtual LargeScrCaps getOpenCloseCaps() const { return 0; }
    bool canOpenCloseCell() const { return (getOpenCloseCaps() & 3) != 0; }
    bool canOpenCloseCellAndAll() const { return (getOpenCloseCaps() & 5) == 5; }
    virtual LargeScrCaps getLampCaps() const { return 0; }
    virtual bool supportsSaveScene() const { return false; }
    virtual bool supportsLoadScene() const { return false; }
    // Bit n set when lamp value n is offered.
    virtual std::uint8_t getLampModes() const { return 0; }
    virtual LargeScrCaps getAutoAdjustCaps() const { return 0; }
    virtual LargeScrCaps getAutoColorCaps() const { return 0; }
    // The codes of getChannels() that fit a channel set.
    LargeChannelSet getChannelSet() const;
    // The panel inputs offered, in menu order.
    virtual LargeChannelArray getChannels() const { return {}; }
    virtual MergeMode getMergeMode() const { return MergeMode::None; }
    virtual QString getChannelName(std::uint8_t channel) const;
    // On a TCP link the protocol delivers commands itself through sendDirect().
    virtual bool hasOwnTransport() const { return false; }
    // Power on and power off are one frame that flips the panel: what a panel is in after
    // it cannot be known, so cell states are not changed by it.
    virtual bool powerIsToggle() const { return false; }
    // Why the protocol's frames cannot address every panel of a wall of this size (rows or
    // columns beyond what its addresses hold, panel numbers that would wrap onto other
    // panels); empty when they can. Commands for panels beyond the limit are refused.
    virtual QString addressProblem(int rows, int cols) const { return {}; }

    // --- Single-command operations: build part `index`; may set `count` ----------------
    virtual QByteArray getOpenCmd(const Rect& rect, bool all, int index, int& count);
    virtual QByteArray getCloseCmd(const Rect& rect, bool all, int index, int& count);
    virtual QByteArray getLampCmd(const Rect& rect, bool all, std::uint8_t lampId);
    virtual QByteArray getLampCmdEx(const Rect& rect, bool all, std::uint8_t lampId, int index,
                                    int& count);
    virtual QByteArray getAutoAdjustCmd(const Rect& rect, bool all, int index, int& count);
    virtual QByteArray getAutoColorCmd(const Rect& rect, bool all, int index, int& count);
    // Switches the panel at (row, col) to channel; with regionFlag it is part of the tiled
    // region `region`.
    virtual QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                                     bool regionFlag, int index, int& count);

    // --- Wrappers: what callers outside the protocols use --------------------------------
    virtual void addOpenCmds(const Rect& rect, bool all, CmdList& list);
    virtual void addCloseCmds(const Rect& rect, bool all, CmdList& list);
    virtual void addLampCmds(const Rect& rect, bool all, std::uint8_t lampId, CmdList& list);
    virtual void addAutoAdjustCmds(const Rect& rect, bool all, CmdList& list);
    virtual void addAutoColorCmds(const Rect& rect, bool all, CmdList& list);
    virtual void addSaveSceneCmds(int scene, CmdList& list) {}
    virtual void addLoadSceneCmds(int scene, CmdList& list) {}
    virtual void addChannelCmds(int row, int col, const Rect& region, std::uint8_t channel,
                                bool regionFlag, CmdList& list);

    // What became of a command delivered by the protocol's own transport.
    struct DirectReply {
        QByteArray answer;  // empty on any failure
        // The command went out and no answer came in time: the panels may still carry it out.
        bool unconfirmed = false;
    };
    // Delivers cmd by the protocol's own transport without waiting; `done` gets the reply
    // once, unless `context` is destroyed first. After an unconfirmed reply, `late` gets the
    // answer that comes within the late-answer window (at most once, while `context` lives).
    virtual void sendDirect(const QString& host, int port, const QByteArray& cmd, QObject* context,
                            std::function<void(const DirectReply&)> done,
                            std::function<void(const QByteArray&)> late = {}) {
        if (done)
            done({});
    }
    // Examines a received reply; complete is left alone unless the protocol knows better.
    virtual bool checkReply(const QByteArray& reply, bool& complete) { return false; }
    // Whether the panel answers this command of the protocol: a command that is answered
    // and got no answer did not reach its panel. Most protocols answer nothing.
    virtual bool answersCommand(const QByteArray& cmd) const { return false; }
    // What the answer to a command names (the panel it goes to, as the protocol numbers it),
    // and what an answer names (the panel that sent it): empty when the protocol's answers
    // do not say whose they are. Panels that share an address are told apart by it (see
    // OwedAnswers).
    virtual QByteArray commandAnswerNames(const QByteArray& cmd) const { return {}; }
    virtual QByteArray answerNames(const QByteArray& answer) const { return {}; }
    virtual int getActionCount() const { return 0; }
    virtual LargeScrActionInfo getActionInfo(int index) const { return {}; }
    // The command of extra action `index`; send tells whether it is to be sent.
    virtual QByteArray getActionCmd(int index, bool& send) { return {}; }

    // Called by the runtime once the object is bound to a wall.
    virtual void attached() {}
    // A wall whose commands are only recorded, never sent (an empty command is no failure).
    virtual bool recordsOnly() const { return false; }

    // --- Instance fields, set by the runtime ---------------------------------------------
    int rows = 0;
    int cols = 0;
    std::uint8_t wallIndex = 0;  // 0 main wall, 1 left, 2 right, 3 top, 4 bottom
    int cellWidth = 0;
    int cellHeight = 0;
    int groupIndex = 0;  // wall group 0..3
    SendHandler onSend;

protected:
    // The panel number of a cell by the wall configuration's numbering rule.
    int getCellId(int row, int col) const;
    static LargeChannelArray makeChannels(std::initializer_list<LargeChannel> codes) {
        return LargeChannelArray(codes);
    }
    // Hands a follow-up command to the runtime when one is attached.
    void doSend(const Rect& rect, bool all, const QByteArray& cmd) const {
        if (onSend)
            onSend(rect, all, cmd);
    }
};

// The part loop of the wrappers: part 0, 1, ... while index < count; count is read again
// after every part; every part is appended, empty ones too; at most 256 parts.
void runPartLoop(const std::function<QByteArray(int index, int& count)>& part, CmdList& list);

// The operator's own power command lines; the runtime sends the configured lines itself.
class CustomLargeScr : public BaseLargeScr {
public:
    QString className() const override { return QStringLiteral("TCustom_LargeScr"); }
    LargeScrInfo getInfo() const override;
    LargeScrCaps getOpenCloseCaps() const override { return kCapAll; }
};

// A wall without a panel link whose cell channels are only recorded.
class VirtualLargeScr : public BaseLargeScr {
public:
    QString className() const override { return QStringLiteral("TVirtual_LargeScr"); }
    int getCmdDelay() const override { return 0; }
    bool recordsOnly() const override { return true; }
    LargeChannelArray getChannels() const override;
};

}  // namespace vx
