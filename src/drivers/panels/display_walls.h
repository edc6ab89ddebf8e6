#pragma once
// The display walls of the console: one runtime per wall kind (0 main wall, 1 left,
// 2 right, 3 top, 4 bottom) and wall group 0..3, and what the operator does with them
// from the ribbon, the screen menus and the display-wall panel. No widgets: the panel
// widget and the main window call this class; questions go through the prompt service.

#include "foundation/services/large_control.h"
#include "foundation/settings/com_type.h"
#include "foundation/ui/prompt.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace vx {

// Tells a notice of the display walls in a box that does not stop the operator (asked for
// later, on any path): the wall notice still up (an operation's outcome, a busy wall) gives
// way to it, so one stands at a time.
void tellWallNotice(PromptKind kind, const QString& text);

class DisplayWalls {
public:
    static constexpr int kKinds = 5;
    static constexpr int kGroups = 4;
    // Late answers within this time of the first one still untold are told together.
    static constexpr int kLateAnswersTogetherMs = 500;

    struct Geometry {
        int rows = 0;
        int cols = 0;
        int cellWidth = 0;
        int cellHeight = 0;
        bool linkOn = true;  // a side wall switched off in the layout has no link
    };
    struct Environment {
        std::function<bool(int group)> groupValid;
        std::function<Geometry(int kind, int group)> geometry;
        std::function<void(int percent)> progress;
        std::function<void()> reopenComPorts;
        // Shows the countdown of a wall whose power takes time (optional).
        std::function<void(bool open, int seconds)> countdown;
        std::function<void(int group)> repaint;
        // A group's wall mode changed: whether the canvas shows cells (direct mode) and
        // whether the direct-mode button is ticked (else the window-mode button).
        std::function<void(int group, bool canvasChannelMode, bool directTicked)> wallModeChanged;
        // The name of port `port` (1-based) of a first-level matrix kind; empty when it has
        // none (optional).
        std::function<QString(ComType kind, int port)> matrixPortName;
        // Tells a notice that needs no answer and must not stop the operator (the status
        // line): commands the panels answered late, those arriving together told at once, and
        // the outcome of an operation asked without the operator (optional; without it a late
        // answer is a wall notice box). Each is logged through `log` as well.
        std::function<void(const QString& text)> notice;
        // Writes a row of the operation log: every outcome of an operation told to the
        // operator is logged too (optional).
        std::function<void(const QString& text)> log;
    };

    explicit DisplayWalls(Environment env);
    ~DisplayWalls();

    // The custom command runner (by command name; false when nothing was started, else
    // `ended` gets later whether every line went out): without display-wall support,
    // whole-wall power runs the custom commands "On" and "Off".
    using CustomCommandRun =
        std::function<bool(const QString& name, std::function<void(bool allSent)> ended)>;
    void setCustomCommandRunner(CustomCommandRun run) { runCustomCommand_ = std::move(run); }

    // Creates (or reopens the cell files of) the runtimes of the groups and sets them up,
    // group by group up to the first group that is not valid: that group and every later
    // one get none.
    void createAll();
    void setup(int kind, int group, bool apply);
    void setupGroup(int group);
    void reopenCellFiles();

    LargeControl* control(int kind, int group) const;
    // The runtime of the selected kind in a group, else the group's main wall.
    LargeControl* current(int selectedKind, int group) const;
    // Whole-wall rect of a runtime.
    static Rect wholeWall(const LargeControl& c) { return Rect(1, 1, c.cols(), c.rows()); }

    // --- Operator commands -------------------------------------------------------------
    // An operation runs on after the call; its failures are shown and the wall repainted
    // when it ends. Results: false when the operation was refused or not started.
    // Whole-wall power with its question (silent: no question and no countdown, for the
    // timers, the remote service and the web page). However it was asked for, its outcome
    // is told without stopping the operator and logged when the panels did not all carry it
    // out, and `ended` (optional) gets it once the panels answered (never when the result is
    // false). Editions without display-wall support run the custom command "On" or "Off"
    // instead: it ends as sent (ok, every cell in sentIds) or not sent.
    bool openCloseAll(int kind, bool open, int group, bool silent, CellCommandDone ended = {});
    bool openCloseCells(LargeControl& c, const Rect& cells, bool open);
    // Every lamp of the wall (whole-wall commands allowed) or of the selected cells (one
    // command per region or cell); both ask first.
    bool switchAllLamps(LargeControl& c, int lamp);
    bool switchCellLamps(LargeControl& c, const Rect& cells, int lamp);
    bool autoAdjustAll(LargeControl& c, bool color);
    bool autoAdjustCells(LargeControl& c, const Rect& cells, bool color);
    bool switchChannel(LargeControl& c, const Rect& cells, int channel, bool asOneRegion);
    // Direct (channel) mode or window mode of a group's main wall.
    void setWallMode(bool channelMode, bool sendToWall, int group);
    // Whether the status readouts are offered (only for the ORB-2300 DLP boards).
    static bool offersStatusReadouts(const LargeControl& c);
    bool isAvailable(int kind, int group) const;

    // --- What the menus and the canvas show ----------------------------------------------
    struct ChannelItem {
        int value = 0;  // channel code + 100, or + 200 for tiling
        QString caption;
        bool visible = true;
        bool pressed = false;
    };
    // The channel items of a wall for a selection of cells.
    std::vector<ChannelItem> channelItems(const LargeControl& c, const Rect& selection) const;
    // The input items of the screen properties menu for one cell (1-based) of the group's
    // main wall: one per input the wall may switch to (value code + 100), pressed for the
    // cell's input. Empty when the edition does not switch cell inputs from that menu or the
    // wall cannot switch inputs.
    std::vector<ChannelItem> cellChannelItems(int group, int row, int col) const;
    // Switches that one cell to an input (not as a tiled region); whether it started.
    bool switchCellChannel(int group, int row, int col, int channel);
    struct CellLook {
        quint32 rgb = 0;  // 0xRRGGBB
        bool coloured = false;
        QString text;
        // Edges of the tiling region drawn in direct mode (tiled: the region spans more
        // than this cell).
        bool tiled = false;
        bool left = true, top = true, right = true, bottom = true;
    };
    CellLook cellLook(const LargeControl& c, int row, int col, bool directMode) const;
    // A monitor of a side wall (kind 1..4, 1-based cell): its panel number and, when the
    // side wall switches inputs, its input as "[name]" (or its matrix port as "(name)") with
    // the tiling outline.
    struct MonitorLook {
        int id = 0;
        QString channelText;
        CellLook cell;
    };
    MonitorLook monitorLook(int kind, int row, int col) const;
    // Whether the canvas shows a cell as a panel input of its own instead of the controller
    // (its stored input is not the controller's DVI input).
    bool cellShowsOwnInput(int group, int row, int col) const;

    // What a screen menu offers for a selection of cells (1-based) of a wall.
    struct MenuOffers {
        bool openClose = false;   // power of the selection
        bool autoAdjust = false;  // automatic adjustment of the selection
        bool autoColor = false;
        bool changeLamp = false;  // the lamp items
        int lampModes = 0;        // bit (1 << code) for every lamp item shown
        int tickedLamp = -1;      // a single cell's lamp code; -1 for several cells
        bool readouts = false;    // status readouts
        std::vector<ChannelItem> channels;
    };
    // Nothing without a runtime, or for a main wall without any panel control.
    std::optional<MenuOffers> menuOffers(const LargeControl* c, const Rect& selection) const;

    // The matrix kind whose ports feed a panel input, by the input's family; none for the
    // inputs no matrix feeds.
    static std::optional<ComType> matrixKindOfChannel(int channel);
    // The matrix port recorded for a cell's input (its "key=port" entry), 0 when none.
    static int cellMatrixPort(const LargeCellInfo& info, int channel);

    // A frame typed in the communications monitor for a display-wall link kind (the five
    // walls of group 0, the main walls of groups 1..3): sent unchanged to every cell of that
    // wall through its runtime; 1 sent, 0 not, nothing when the kind has no runtime.
    std::optional<int> sendMonitorFrame(ComType kind, QByteArrayView bytes) const;

    // A protocol's extra wall action: its command to the whole wall of the group's main
    // wall; false when the action has no command or it could not be queued, else `sent`
    // (optional) gets later whether it went out.
    bool runProtocolAction(int group, int index, std::function<void(bool sent)> sent = {});
    // The warning about skipped cells (off or cooling down), about cells whose panels were
    // not reached, and both for the cells an operation left (empty when none).
    static QString screenOffText(const QString& ids);
    static QString unansweredText(const QString& ids);
    // Cells whose commands went out without an answer (they may still take effect), and
    // cells that answered such a command later.
    static QString unconfirmedText(const QString& ids);
    static QString lateAnswerText(const QString& ids);
    static QString cellFailureText(const CellCommandResult& result);
    // The refusal of a command for the panels of a wall the console does not control (no
    // display-wall protocol set up for it).
    static QString noPanelControlText();
    // Tells the cells an operation failed on: in a wall notice box for the operator's own
    // action, on the status line and in the operation log (notice) for one asked without the
    // operator (a timer, a remote caller), whom a box would stop.
    void showCellFailures(const CellCommandResult& result, bool quietly = false) const;

private:
    bool switchLamps(LargeControl& c, const Rect& cells, int lamp, bool wholeWallAllowed);
    // What an operation of a group tells when it ends: its failed cells (when shown; quietly
    // for an operation asked without the operator) and a repaint of the wall (when asked).
    CellCommandDone reportEnd(const LargeControl& c, bool showFailures, bool repaint,
                              CellCommandDone then = {}, bool quietly = false);
    // A late answer of cells `ids` (comma text) of a wall: told with those arriving with it.
    void gatherLateAnswer(int kind, int group, const QString& ids);
    void tellLateAnswers();

    Environment env_;
    CustomCommandRun runCustomCommand_;
    std::array<std::array<std::unique_ptr<LargeControl>, kGroups>, kKinds> controls_;
    // Late answers not told yet, per wall in the order they came: each cell once.
    struct LateAnswers {
        int kind = 0;
        int group = 0;
        QStringList ids;
        QSet<QString> seen;
    };
    std::vector<LateAnswers> lateAnswers_;
    std::unique_ptr<QTimer> lateTimer_;  // tells them (single shot)
    // The last outcome told when it named only cells that did not answer: those not answered
    // since, and its text.
    struct Awaited {
        int kind = 0;
        int group = 0;
        QSet<QString> ids;
        QString text;
    };
    std::optional<Awaited> awaited_;
};

}  // namespace vx
