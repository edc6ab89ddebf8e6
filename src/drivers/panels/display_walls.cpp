/*
 * Carries out operator commands on a table of wall runtimes, indexed by kind and group, and turns
 * their outcomes into notices, log rows and repaints. createAll fills the table, and until it has
 * run control() gives null for every slot. A panel command checks that the wall is idle and able,
 * asks first where a question is due, and starts the operation with a callback built by reportEnd,
 * where the outcome arrives later. That callback remembers unconfirmed cells in awaited_;
 * gatherLateAnswer and tellLateAnswers strike them off as they answer and withdraw the notice once
 * none is left. The look and menu methods read stored cell state and configuration and send
 * nothing.
 */
#include "drivers/panels/display_walls.h"

#include "foundation/config/oem_config.h"
#include "foundation/delphi/comma_text.h"
#include "foundation/delphi/format_text.h"
#include "foundation/device/link_settings.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/settings/large_config.h"
#include "foundation/ui/prompt.h"

#include <QColor>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace vx {
namespace {

// The %s of the first notices takes a comma text of cell ids, that of SWallStateSent the on or off
// word. The array size is fixed, so a new text needs the count raised too.
constexpr std::array<RegisteredText, 6> kWallTexts{{
    {"SWallNoPanelCtrl", u"没有为这个大屏幕设置大屏幕协议，控制台不能控制它的屏幕。"},
    {"SWallScreensOff", u"屏幕 [%s] 处于关机或散热状态，操作未生效。"},
    {"SWallScreensUnanswered", u"屏幕 [%s] 没有应答，操作未生效。"},
    {"SWallScreensUnconfirmed", u"屏幕 [%s] 没有应答：命令已发出，操作可能仍会生效；屏幕应答后显示其状态。"},
    {"SWallScreensAnsweredLate", u"屏幕 [%s] 已应答：操作已生效，已显示其新状态。"},
    {"SWallStateSent", u"屏幕状态: [%s]（已发命令，屏幕不应答，未确认）"},
}};

// A text of the display walls, in the language chosen.
QString wallText(const char* name) {
    // The initialiser of a function static runs once, at the first call, so the texts are
    // registered before the lookup below asks for one of them.
    static const bool registered = [] {
        registerLanguageTexts(kWallTexts);
        return true;
    }();
    (void)registered;
    return resText(name);
}

// Where the operator works on some screens only: the screen menu of the canvas in direct
// mode, on the screens selected there.
QString cellMenuHint() {
    return resText("SUseSelScrHint");
}

bool ask(const QString& text, bool defaultYes) {
    return askYesNo(text, defaultYes);
}

// Both edges are inclusive: columns 1 to 3 and rows 1 to 2 give 3 * 2 = 6. Each extent is clamped
// by itself, otherwise a rect inverted both ways would multiply two negatives into a positive
// count.
int cellsOf(const Rect& r) {
    return std::max(0, r.right - r.left + 1) * std::max(0, r.bottom - r.top + 1);
}

// The text of the wall notice still up (empty: none).
QString& wallNoticeUp() {
    // One string for the whole process, since tellWallNotice is a free function. The text doubles
    // as the identity of the notice.
    static QString up;
    return up;
}

// Takes the wall notice with this text away if it is still up.
void withdrawWallNotice(const QString& text) {
    // A notice that has already given way to another is left alone, so a late withdrawal cannot
    // take away its successor.
    if (wallNoticeUp() != text)
        return;
    // The withdrawal must come before the clear: tellWallNotice passes wallNoticeUp() itself, so
    // `text` may be the very string that is emptied on the next line.
    prompts().withdrawLater(text);
    wallNoticeUp().clear();
}

}  // namespace

void tellWallNotice(PromptKind kind, const QString& text) {
    withdrawWallNotice(wallNoticeUp());
    wallNoticeUp() = text;
    PromptRequest request;
    request.kind = kind;
    request.text = text;
    // The text is captured by value because the answer comes after this call has returned.
    // Comparing it keeps the answer to an older box from clearing the record of a newer one.
    prompts().askLater(request, [text](PromptButton) {
        if (wallNoticeUp() == text)
            wallNoticeUp().clear();
    });
}

DisplayWalls::DisplayWalls(Environment env) : env_(std::move(env)) {}
// Defined here because the header only forward-declares QTimer, and the unique_ptr holding it
// needs the complete type to delete it.
DisplayWalls::~DisplayWalls() = default;

// May be called again: a runtime that exists is kept, so pointers to it stay good, and only its
// cell file is reopened before the handlers and the setup are applied anew.
void DisplayWalls::createAll() {
    for (int group = 0; group < kGroups; ++group) {
        // Groups are used in order: the first group that is not valid ends the walls.
        if (env_.groupValid && !env_.groupValid(group))
            break;
        for (int kind = 0; kind < kKinds; ++kind) {
            auto& slot = controls_[static_cast<size_t>(kind)][static_cast<size_t>(group)];
            if (slot)
                slot->openCellFile();
            else
                slot = createLargeControl(kind, group);
            if (env_.progress)
                slot->setProgressHandler(env_.progress);
            // Panels that answer a command late are told without stopping anything.
            slot->setLateAnswerHandler([this, kind, group](const QString& ids) {
                // Kind and group are captured by value, as the loop variables are gone when a
                // panel answers. The table owns the runtime, so `this` outlives the handler stored
                // in it.
                gatherLateAnswer(kind, group, ids);
                if (env_.repaint)
                    env_.repaint(group);
            });
            // Only main walls get the check of the minimum off time; side walls keep the runtime's
            // own setting.
            if (kind == 0)
                slot->setMinOffTimeCheck(true);
            setup(kind, group, true);
        }
        // Runs after all kinds of the group are set up. The mode is the runtime's own and
        // sendToWall is false, so the buttons and canvas are brought in line with it without an
        // enter command to the panels.
        if (LargeControl* main = control(0, group))
            setWallMode(main->isChannelMode(), false, group);
    }
}

// Without a geometry callback the wall gets zero rows and columns and counts as linked. With
// `apply` false only the dimensions change, and protocol and connection stay as they are.
void DisplayWalls::setup(int kind, int group, bool apply) {
    LargeControl* c = control(kind, group);
    if (!c)
        return;
    const Geometry g = env_.geometry ? env_.geometry(kind, group) : Geometry{};
    c->setRows(g.rows);
    c->setCols(g.cols);
    c->setCellWidth(g.cellWidth);
    c->setCellHeight(g.cellHeight);
    if (!apply)
        return;
    // Only side walls can be unlinked; a main wall goes on to connect whatever linkOn says. The
    // early return also leaves the COM ports as they are.
    if (kind != 0 && !g.linkOn) {
        c->freeProtocol();
        return;
    }
    c->updateProtocol();
    c->updateConnection();
    if (env_.reopenComPorts)
        env_.reopenComPorts();
}

// Group validity is not checked here: kinds without a runtime are passed over by setup. The COM
// ports are reopened once for each linked kind, not once for the group.
void DisplayWalls::setupGroup(int group) {
    for (int kind = 0; kind < kKinds; ++kind)
        setup(kind, group, true);
}

void DisplayWalls::reopenCellFiles() {
    for (auto& row : controls_)
        for (auto& c : row)
            if (c)
                c->openCellFile();
}

// Null stands for both an index out of range and an empty slot, so callers need one test only. The
// pointer is borrowed; the table keeps ownership.
LargeControl* DisplayWalls::control(int kind, int group) const {
    if (kind < 0 || kind >= kKinds || group < 0 || group >= kGroups)
        return nullptr;
    return controls_[static_cast<size_t>(kind)][static_cast<size_t>(group)].get();
}

LargeControl* DisplayWalls::current(int selectedKind, int group) const {
    if (LargeControl* c = control(selectedKind, group))
        return c;
    return control(0, group);
}

// Available here means that the wall has a runtime and can be powered, not that it is idle.
bool DisplayWalls::isAvailable(int kind, int group) const {
    const LargeControl* c = control(kind, group);
    return c && c->canOpenClose();
}

QString DisplayWalls::screenOffText(const QString& ids) {
    return delphiFormat(wallText("SWallScreensOff"), {ids});
}

QString DisplayWalls::unansweredText(const QString& ids) {
    return delphiFormat(wallText("SWallScreensUnanswered"), {ids});
}

QString DisplayWalls::unconfirmedText(const QString& ids) {
    return delphiFormat(wallText("SWallScreensUnconfirmed"), {ids});
}

QString DisplayWalls::lateAnswerText(const QString& ids) {
    return delphiFormat(wallText("SWallScreensAnsweredLate"), {ids});
}

// One line per kind of failure, in a fixed order: failed "1,2" with unanswered "5" gives two
// lines. A result that is not ok but names no cells gives an empty text, and showCellFailures then
// tells nothing.
QString DisplayWalls::cellFailureText(const CellCommandResult& result) {
    QStringList lines;
    if (!result.failedIds.isEmpty())
        lines << screenOffText(result.failedIds);
    if (!result.unansweredIds.isEmpty())
        lines << unansweredText(result.unansweredIds);
    if (!result.unconfirmedIds.isEmpty())
        lines << unconfirmedText(result.unconfirmedIds);
    return lines.join(QStringLiteral("\r\n"));
}

void DisplayWalls::showCellFailures(const CellCommandResult& result, bool quietly) const {
    const QString text = cellFailureText(result);
    if (text.isEmpty())
        return;
    if (quietly) {
        // Without a notice callback a quiet outcome reaches the log only; no box is put up in its
        // place.
        if (env_.notice)
            env_.notice(text);  // the status line
    } else {
        tellWallNotice(PromptKind::Warning, text);
    }
    if (env_.log)
        env_.log(text);
}

void DisplayWalls::gatherLateAnswer(int kind, int group, const QString& ids) {
    auto wall = std::find_if(lateAnswers_.begin(), lateAnswers_.end(), [&](const LateAnswers& l) {
        return l.kind == kind && l.group == group;
    });
    if (wall == lateAnswers_.end())
        wall = lateAnswers_.insert(lateAnswers_.end(), LateAnswers{kind, group, {}, {}});
    for (const QString& id : splitCommaText(ids)) {
        // `ids` keeps the order of arrival and `seen` drops repeats: "3,4" followed by "4,5" is
        // told as 3,4,5. The set is also what tellLateAnswers subtracts from the awaited cells.
        if (!wall->seen.contains(id)) {
            wall->seen.insert(id);
            wall->ids << id;
        }
    }
    if (!lateTimer_) {
        lateTimer_ = std::make_unique<QTimer>();
        lateTimer_->setSingleShot(true);
        lateTimer_->setInterval(kLateAnswersTogetherMs);
        QObject::connect(lateTimer_.get(), &QTimer::timeout, [this] { tellLateAnswers(); });
    }
    // A running timer is not restarted. Answers at 0 and 400 ms are both told at about 500 ms, and
    // a steady stream of answers cannot put the telling off.
    if (!lateTimer_->isActive())
        lateTimer_->start();
}

void DisplayWalls::tellLateAnswers() {
    QStringList texts;
    // The exchange empties the list before anything is told, so answers that come in afterwards
    // start a new batch.
    for (const LateAnswers& wall : std::exchange(lateAnswers_, {})) {
        texts << lateAnswerText(wall.ids.join(u','));
        // Only the wall the notice was about counts. With cells 7 and 8 awaited, an answer from 7
        // leaves the notice up; 8 then empties the set and the notice goes.
        if (awaited_ && awaited_->kind == wall.kind && awaited_->group == wall.group)
            awaited_->ids -= wall.seen;
    }
    if (texts.isEmpty())
        return;
    // The notice of cells that did not answer no longer holds once they all did.
    if (awaited_ && awaited_->ids.isEmpty()) {
        // Has no effect when another notice has replaced this one, or when the outcome went to the
        // status line, because the texts then differ.
        withdrawWallNotice(awaited_->text);
        awaited_.reset();
    }
    const QString text = texts.join(u' ');
    if (env_.notice)
        env_.notice(text);
    else
        tellWallNotice(PromptKind::Information, text);
    if (env_.log)
        env_.log(text);
}

QString DisplayWalls::noPanelControlText() {
    return wallText("SWallNoPanelCtrl");
}

// Empty means that the link kind belongs to no configured wall or that the wall has no runtime,
// which a caller can tell apart from the 0 of a frame that was not sent.
std::optional<int> DisplayWalls::sendMonitorFrame(ComType kind, QByteArrayView bytes) const {
    const std::optional<WallConfigRef> wall = largeConfigOfDevice(toIndex(kind));
    LargeControl* c = wall ? control(wall->linkKind, wall->groupIndex) : nullptr;
    if (!c)
        return std::nullopt;
    return c->sendRaw(Rect(), true, bytes);
}

CellCommandDone DisplayWalls::reportEnd(const LargeControl& c, bool showFailures, bool repaint,
                                        CellCommandDone then, bool quietly) {
    // Kind and group are copied out of the runtime so that the callback needs no reference to it.
    // When the operation ends, failures are told first, then the wall is repainted, and the
    // caller's own callback runs last.
    return [this, kind = c.kind(), group = c.group(), showFailures, repaint, quietly,
            then = std::move(then)](const CellCommandResult& r) {
        if (showFailures && !r.ok) {
            // Must precede the reset: the new outcome takes the place of the one awaited so far,
            // even when it is of a different sort.
            showCellFailures(r, quietly);
            // A notice of unconfirmed cells only goes once they all answered.
            awaited_.reset();
            // A mixed outcome is not remembered: its notice also names cells that were off or
            // unreached, and late answers from the others would not make that untrue.
            if (r.failedIds.isEmpty() && r.unansweredIds.isEmpty() && !r.unconfirmedIds.isEmpty()) {
                const QStringList ids = splitCommaText(r.unconfirmedIds);
                // The stored text is built from the same result as the notice just shown, so
                // withdrawWallNotice can find the box by it.
                awaited_ =
                    Awaited{kind, group, QSet<QString>(ids.begin(), ids.end()), cellFailureText(r)};
            }
        }
        if (repaint && env_.repaint)
            env_.repaint(group);
        if (then)
            then(r);
    };
}

bool DisplayWalls::openCloseAll(int kind, bool open, int group, bool silent,
                                CellCommandDone ended) {
    QString question = resText(open ? "SOpenAllScrQuery" : "SCloseAllScrQuery");
    const LargeConfig* cfg = getLargeConfig(kind, group);
    // True only when the configuration exists and the handler is set, which is why the later uses
    // dereference both without testing again.
    const bool countdown =
        !silent && cfg && cfg->openCloseDelay && cfg->openCloseDelaySeconds > 0 && env_.countdown;
    if (!getOEMConfig().supportLargeScr) {
        // No panels under the console's control: the installer's own power commands (the
        // runner tells a line that did not go out).
        if (!silent && !ask(question, true))
            return false;
        // Turns the runner's single yes or no into the result form that callers of the panel route
        // get, so `ended` need not know which route ran.
        auto outcome = [ended = std::move(ended)](bool allSent) {
            if (!ended)
                return;
            CellCommandResult r;
            r.ok = allSent;
            if (allSent)
                r.sentIds = QStringLiteral("*");  // the whole wall, nothing answers
            ended(r);
        };
        const bool sent =
            runCustomCommand_ &&
            runCustomCommand_(open ? QStringLiteral("On") : QStringLiteral("Off"), outcome);
        if (countdown)
            env_.countdown(open, cfg->openCloseDelaySeconds);
        return sent;
    }
    LargeControl* c = control(kind, group);
    // The hint about working on some screens only is added just where panels can be powered one by
    // one.
    if (c && c->canOpenCloseCell())
        question += QStringLiteral("\r\n") + cellMenuHint();
    // The main window offers the command only for a wall that can do it.
    if (!c || c->isBusy() || !c->canOpenClose())
        return false;
    // Asked after the checks above, so the operator never confirms a power command that is refused
    // at once for a busy or unable wall.
    if (!silent && !ask(question, true))
        return false;
    if (countdown)
        env_.countdown(open, cfg->openCloseDelaySeconds);
    // Asked for without the operator (a timer, a remote caller), the outcome is still told
    // at the console, where it stops nothing: the status line and the operation log.
    const CellCommandDone done = reportEnd(*c, true, true, std::move(ended), silent);
    // The flag `true` allows whole-wall commands in place of one per cell.
    return open ? c->openScreen(wholeWall(*c), true, done)
                : c->closeScreen(wholeWall(*c), true, done);
}

// Puts no question of its own, unlike openCloseAll.
bool DisplayWalls::openCloseCells(LargeControl& c, const Rect& cells, bool open) {
    if (c.isBusy() || !c.canOpenClose())
        return false;
    // A wall whose panels cannot be powered one by one is powered as a whole.
    const bool single = c.canOpenCloseCell();
    // On a wall of 3 columns and 2 rows without single-cell power, selecting one cell yields
    // Rect(1, 1, 3, 2), so all six panels switch. The whole-wall flag passed below is the reverse
    // of `single`.
    const Rect target = single ? cells : wholeWall(c);
    const CellCommandDone done = reportEnd(c, true, true);
    return open ? c.openScreen(target, !single, done) : c.closeScreen(target, !single, done);
}

bool DisplayWalls::switchAllLamps(LargeControl& c, int lamp) {
    return switchLamps(c, wholeWall(c), lamp, true);
}

bool DisplayWalls::switchCellLamps(LargeControl& c, const Rect& cells, int lamp) {
    return switchLamps(c, cells, lamp, false);
}

bool DisplayWalls::switchLamps(LargeControl& c, const Rect& cells, int lamp,
                               bool wholeWallAllowed) {
    if (c.isBusy() || !c.canChangeLamp())
        return false;
    // The default answer is No here, while the power and adjustment questions default to Yes.
    if (!ask(resText("SChangeLamp"), false))
        return false;
    return c.switchLamp(cells, lamp, wholeWallAllowed, reportEnd(c, true, true));
}

bool DisplayWalls::autoAdjustAll(LargeControl& c, bool color) {
    if (c.isBusy() || !(color ? c.canAutoColor() : c.canAutoAdjust()))
        return false;
    if (!ask(resText("SAdjustAllScrQuery") + QStringLiteral("\r\n") + cellMenuHint(), true))
        return false;
    // No repaint is asked for: cellLook draws power, input and tiling, and an adjustment alters
    // none of these.
    const CellCommandDone done = reportEnd(c, true, false);
    return color ? c.autoColor(wholeWall(c), true, done) : c.autoAdjust(wholeWall(c), true, done);
}

// Starts without a question, unlike autoAdjustAll, and with the whole-wall flag off so that the
// commands stay with the given cells.
bool DisplayWalls::autoAdjustCells(LargeControl& c, const Rect& cells, bool color) {
    if (c.isBusy() || !(color ? c.canAutoColor() : c.canAutoAdjust()))
        return false;
    const CellCommandDone done = reportEnd(c, true, false);
    return color ? c.autoColor(cells, false, done) : c.autoAdjust(cells, false, done);
}

bool DisplayWalls::switchChannel(LargeControl& c, const Rect& cells, int channel,
                                 bool asOneRegion) {
    if (c.isBusy() || !c.canSwitchChannel())
        return false;
    return c.switchChannel(cells, channel, asOneRegion, reportEnd(c, true, true));
}

void DisplayWalls::setWallMode(bool channelMode, bool sendToWall, int group) {
    LargeControl* c = control(0, group);
    // The requested mode is ignored in this edition: the callback gets direct mode and a ticked
    // button even when the group has no runtime, and the wall is told only if sendToWall is set.
    if (getOEMConfig().channelVersion) {
        // Editions that only switch panel inputs stay in direct mode.
        if (env_.wallModeChanged)
            env_.wallModeChanged(group, true, true);
        if (sendToWall && c)
            c->enterChannelMode();
        return;
    }
    if (!c)
        return;
    bool directTicked = channelMode;
    if (c->hasPanelCtrl()) {
        // The runtime's mode is set before wallModeChanged and repaint run, so a listener that
        // reads it back sees the new one.
        c->setChannelMode(channelMode);
        if (sendToWall) {
            if (channelMode)
                c->enterChannelMode();
            else
                c->enterCtrlMode();
        }
    } else {
        // Without panel control the mode still decides what the canvas shows, but the direct-mode
        // button stays unticked and the wall is only told to enter control mode. channelMode true
        // thus reports (true, false).
        c->setChannelMode(channelMode);
        directTicked = false;
        if (sendToWall)
            c->enterCtrlMode();
    }
    if (env_.wallModeChanged)
        env_.wallModeChanged(group, channelMode, directTicked);
    if (env_.repaint)
        env_.repaint(group);
}

bool DisplayWalls::offersStatusReadouts(const LargeControl& c) {
    // The protocol's class id decides, not a capability query, so another board with readouts
    // would have to be added here.
    return c.protocol() && c.protocol()->classId() == QLatin1String("OrvaskDLP2");
}

// An input is offered only if the protocol knows it and the wall's configuration allows it. The
// order is that of the protocol's list.
std::vector<DisplayWalls::ChannelItem> DisplayWalls::channelItems(const LargeControl& c,
                                                                  const Rect& selection) const {
    std::vector<ChannelItem> items;
    if (!c.protocol() || !c.canSwitchChannel())
        return items;
    const LargeConfig* cfg = getLargeConfig(c.kind(), c.group());
    if (!cfg)
        return items;
    const bool single = cellsOf(selection) == 1;
    // With several cells selected the -1 matches no code, as codes are unsigned, so no item
    // appears pressed.
    const int cellChannel = single ? c.readCellInfo(selection.top, selection.left).channel : -1;
    for (std::uint8_t code : c.protocol()->getChannels()) {
        // Tested before the cast, so that no value outside the enumeration is looked up in the
        // configured sets.
        if (code >= kLargeChannelCount)
            continue;
        const auto ch = static_cast<LargeChannel>(code);
        if (!cfg->channels.contains(ch))
            continue;
        const QString name = c.getChannelName(code);
        // Code 5 gives item 105 and, where tiling is configured, 205. The tiling item is listed
        // for a single cell too, only marked invisible.
        items.push_back({code + 100, name, true, code == cellChannel});
        if (cfg->channelMerges.contains(ch))
            items.push_back({code + 200, name + resText("SChannelMerge"), !single, false});
    }
    return items;
}

std::vector<DisplayWalls::ChannelItem> DisplayWalls::cellChannelItems(int group, int row,
                                                                      int col) const {
    std::vector<ChannelItem> items;
    const LargeControl* c = control(0, group);
    if (!getOEMConfig().supportWndSwitchChl || !c || row < 1 || col < 1 || row > c->rows() ||
        col > c->cols())
        return items;
    for (const ChannelItem& item : channelItems(*c, Rect(col, row, col, row)))
        if (item.value < 200)
            items.push_back(item);
    return items;
}

bool DisplayWalls::switchCellChannel(int group, int row, int col, int channel) {
    LargeControl* c = control(0, group);
    if (!c || row < 1 || col < 1 || row > c->rows() || col > c->cols())
        return false;
    // Rect takes the column before the row, the reverse of this method's parameters. The busy and
    // capability checks are left to switchChannel.
    return switchChannel(*c, Rect(col, row, col, row), channel, false);
}

DisplayWalls::CellLook DisplayWalls::cellLook(const LargeControl& c, int row, int col,
                                              bool directMode) const {
    CellLook look;
    const LargeCellInfo info = c.readCellInfo(row, col);
    const LargeConfig* cfg = getLargeConfig(c.kind(), c.group());
    if (!info.isOn) {
        // An off cell is grey whatever its input is, even without a configuration.
        look.rgb = 0x808080;
        look.coloured = true;
    } else if (cfg) {
        int n = 0;
        int p = 0;
        for (int code = 0; code < kLargeChannelCount; ++code)
            if (cfg->channels.contains(static_cast<LargeChannel>(code))) {
                ++n;
                if (code == info.channel)
                    p = n;
            }
        if (n > 0) {
            // The hue depends on the input's place p among the n configured ones: second of four
            // gives 2 / 5 + 0.1 = 0.5. An input that is not configured has p = 0 and hue 0.1.
            // Changing the configured set therefore recolours the cells.
            double h = static_cast<double>(p) / (n + 1) + 0.1;
            // Wraps the hue below 1, as fromHslF needs: the last of 19 inputs gives 0.95 + 0.1 =
            // 1.05, which becomes 0.05.
            h -= std::floor(h);
            look.rgb = QColor::fromHslF(static_cast<float>(h), 0.6f, 0.65f).rgb() & 0xFFFFFF;
            look.coloured = true;
        }
    }
    QStringList lines;
    // A state only sent (its panels never answer) is shown apart from one the panels
    // confirmed.
    if (c.canOpenClose())
        lines << delphiFormat(wallText(info.powerSentOnly ? "SWallStateSent" : "SLargeScrState"),
                              {resText(info.isOn ? "SStatOn" : "SStatOff")});
    if (c.canSwitchChannel())
        lines << delphiFormat(resText("SLargeScrChannel"), {c.getChannelName(info.channel)});
    if (directMode && env_.matrixPortName) {
        const std::optional<ComType> kind = matrixKindOfChannel(info.channel);
        const int port = cellMatrixPort(info, info.channel);
        const QString name = kind && port > 0 ? env_.matrixPortName(*kind, port) : QString();
        if (!name.isEmpty())
            lines << QStringLiteral("(%1)").arg(name);
    }
    look.text = lines.join(u'\n');
    // An outline is drawn only for a region of more than one cell. For one covering columns 2 to 3
    // of row 1, the cell in column 2 gets left, top and bottom but no right edge.
    if (directMode && (info.r.right > info.r.left || info.r.bottom > info.r.top)) {
        look.tiled = true;
        look.left = col == info.r.left;
        look.top = row == info.r.top;
        look.right = col == info.r.right;
        look.bottom = row == info.r.bottom;
    }
    return look;
}

DisplayWalls::MonitorLook DisplayWalls::monitorLook(int kind, int row, int col) const {
    MonitorLook look;
    const LargeControl* c = control(kind, 0);
    const LargeConfig* cfg = getLargeConfig(kind, 0);
    const int rows = c ? c->rows() : 0;
    const int cols = c ? c->cols() : 0;
    // Without a configuration or a size the cells are numbered row by row: row 2, column 3 of a
    // wall 4 columns wide is 1 * 4 + 3 = 7. Zero columns count as one.
    look.id = cfg && rows > 0 && cols > 0 ? cfg->getScreenId(row, col, rows, cols)
                                          : (row - 1) * std::max(cols, 1) + col;
    if (!c || !c->canSwitchChannel())
        return look;
    look.cell = cellLook(*c, row, col, true);
    const LargeCellInfo info = c->readCellInfo(row, col);
    const std::optional<ComType> matrix = matrixKindOfChannel(info.channel);
    const int port = cellMatrixPort(info, info.channel);
    const QString portName =
        matrix && port > 0 && env_.matrixPortName ? env_.matrixPortName(*matrix, port) : QString();
    // A named matrix port takes precedence over the input's own name; the brackets tell the two
    // apart.
    look.channelText = portName.isEmpty()
                           ? QStringLiteral("[%1]").arg(c->getChannelName(info.channel))
                           : QStringLiteral("(%1)").arg(portName);
    return look;
}

bool DisplayWalls::cellShowsOwnInput(int group, int row, int col) const {
    const LargeControl* c = control(0, group);
    if (!c || !c->canSwitchChannel())
        return false;
    return c->readCellInfo(row, col).channel != static_cast<int>(LargeChannel::lcDVI);
}

std::optional<DisplayWalls::MenuOffers> DisplayWalls::menuOffers(const LargeControl* c,
                                                                 const Rect& selection) const {
    // Side walls get a menu without this test of panel control; only kind 0 is held to it.
    if (!c || (c->kind() == 0 && !c->hasPanelCtrl()))
        return std::nullopt;
    MenuOffers m;
    // Power goes by the wall's ability, not the cell's, because openCloseCells falls back to the
    // whole wall. The other offers need the ability for single cells.
    m.openClose = c->canOpenClose();
    m.autoAdjust = c->canAutoAdjustCell();
    m.autoColor = c->canAutoColorCell();
    m.changeLamp = c->canChangeLampCell();
    // Keeps lamp codes 0 to 3 only: a mode mask of 0x15 becomes 0x05, which offers codes 0 and 2.
    m.lampModes = c->protocol() ? c->protocol()->getLampModes() & 0x0F : 0;
    m.readouts = offersStatusReadouts(*c);
    if (cellsOf(selection) == 1)
        m.tickedLamp = c->readCellInfo(selection.top, selection.left).lampId;
    m.channels = channelItems(*c, selection);
    return m;
}

std::optional<ComType> DisplayWalls::matrixKindOfChannel(int channel) {
    using L = LargeChannel;
    // The families are ranges, so they depend on the order of the LargeChannel enumerators: one
    // inserted between two ends joins that family.
    const auto in = [channel](L first, L last) {
        return channel >= static_cast<int>(first) && channel <= static_cast<int>(last);
    };
    if (in(L::lcVIDEO, L::lcComponent))
        return ComType::ctMatrixVideo;
    if (in(L::lcRGB, L::lcRGBHV))
        return ComType::ctMatrixVga;
    if (in(L::lcDVI, L::lcDVI4))
        return ComType::ctMatrixDVI;
    if (in(L::lcHDMI, L::lcHDMI2))
        return ComType::ctMatrixHDMI;
    if (in(L::lcSDI, L::lcSDI4))
        return ComType::ctMatrixSDI;
    return std::nullopt;
}

int DisplayWalls::cellMatrixPort(const LargeCellInfo& info, int channel) {
    if (channel < 0 || channel >= kLargeChannelCount)
        return 0;
    const QString key = largeChannelName(static_cast<LargeChannel>(channel));
    bool ok = false;
    // The cell keeps a comma text of "key=port" entries, one key per input. A missing entry, a
    // port that is not a number and a port below 1 all come out as 0.
    const int port = valueOfName(splitCommaText(info.matrixPort), key).trimmed().toInt(&ok);
    return ok && port > 0 ? port : 0;
}

// When a check here fails, `sent` is never called. The outcome bypasses reportEnd, so no failed
// cells are told and no repaint follows.
bool DisplayWalls::runProtocolAction(int group, int index, std::function<void(bool)> sent) {
    LargeControl* c = control(0, group);
    if (!c || !c->protocol() || index < 0 || index >= c->protocol()->getActionCount())
        return false;
    const std::optional<QString> cmd = c->protocol()->getActionCmd(index);
    if (!cmd || cmd->isEmpty())
        return false;
    CmdList list;
    // Each character becomes one byte, so a command can carry byte values up to 0xFF; characters
    // beyond U+00FF have no Latin-1 form and must not occur in it.
    list.add(cmd->toLatin1());
    return c->sendCmdList(Rect(), true, list, std::move(sent));
}

}  // namespace vx
