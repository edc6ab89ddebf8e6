// The display-wall runtime's operations on cells: each is built as units of commands, in
// the order they go out, whose reports record the cells' state and progress; the
// operation is busy until its last unit has reported.

#include "drivers/panels/large_runtime.h"

#include "drivers/panels/cell_merger.h"
#include "foundation/app/file_io.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/large_config.h"
#include "foundation/text/gbk_codec.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace vx {
namespace {

// Rect takes its column edges first (left, top, right, bottom), the reverse of the row, col order
// used by the methods here: oneCell(2, 5) has left and right 5, top and bottom 2.
Rect oneCell(int row, int col) {
    return Rect(col, row, col, row);
}

// Edges are inclusive, hence the + 1: columns 2 to 4 of rows 1 to 2 give 3 * 2 = 6. An inverted
// rect counts 0, so callers that divide by the result raise it to at least 1.
int cellsIn(const Rect& r) {
    return std::max(0, r.right - r.left + 1) * std::max(0, r.bottom - r.top + 1);
}

// A non-empty list may still carry no bytes: a command builder the protocol does not override
// returns an empty array, and that is added to the list like a real command.
bool hasSomethingToSend(const CmdList& list) {
    for (int i = 0; i < list.count(); ++i)
        if (!list.getCmd(i).isEmpty())
            return true;
    return false;
}

}  // namespace

// --- Busy state and units ------------------------------------------------------------------

void LargeRuntime::beginBusy() {
    // While this is set the cell operations, mode changes and status readout refuse to start, so
    // the units of two operations do not mix.
    busy_ = true;
    busyCursor_.show(true);
    doProgress(0);
}

void LargeRuntime::endBusy() {
    busy_ = false;
    busyCursor_.show(false);
    // However the operation ended, the bar is left empty: its units took it through, and a
    // full bar left behind would show work that is over.
    doProgress(0);
}

PanelUnit LargeRuntime::listUnit(const Rect& cells, bool all,
                                 const std::function<void(CmdList&)>& build,
                                 std::function<void(bool ok)> done) {
    // The commands are built now, when the unit is made, not when its turn comes. Their bytes
    // therefore reflect the state at the start of the operation, and build need not outlive this
    // call.
    CmdList list;
    build(list);
    PanelUnit unit = commandsUnit(cells, all, list);
    // With no bytes to send, the unit's outcome is settled here: success for a protocol that only
    // records, so its cells still take the new state, and failure for the others, so their cells
    // are listed.
    if (!hasSomethingToSend(list)) {
        // Nothing to send still spends the gap of every (empty) command.
        unit.fixedOutcome = protocol_ && protocol_->recordsOnly();
    }
    unit.done = [done = std::move(done)](bool ok, const QByteArray&) {
        if (done)
            done(ok);
    };
    return unit;
}

// Tells before sending whether a good outcome will mean that the panels replied, or just that the
// bytes went out. Empty commands do not count against it, and a unit with no commands passes.
bool LargeRuntime::unitAnswered(const PanelUnit& unit) const {
    if (protocol_ && protocol_->hasOwnTransport())
        return true;
    return std::all_of(unit.commands.begin(), unit.commands.end(), [](const PanelCommand& c) {
        return c.data.isEmpty() || c.answerRequired;
    });
}

// Stamps the cells of r with a fresh number, so a late answer can tell whether it still belongs to
// the newest command. The aspect is part of the key: a channel command does not outdate a power
// answer. If command 7 covers cells A and B and command 8 then covers B, a late answer to 7
// records A alone.
quint64 LargeRuntime::noteCellCommand(const Rect& r, CellAspect aspect) {
    const quint64 number = ++cellCommandCount_;
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right; ++col)
            cellCommands_[{int(aspect), row, col}] = number;
    return number;
}

// Gives the unit its two hooks: one lists the cells of r as unconfirmed, the other records them if
// an answer still comes. Call it once the unit's commands are filled in, because the hook is
// attached to those present. The cells are numbered here, at building time, so units have to be
// built in the order they will go out.
void LargeRuntime::awaitLateAnswer(PanelUnit& unit, const Rect& r, const Failed& failed,
                                   CellAspect aspect,
                                   std::function<void(int row, int col)> record) {
    struct Watch {
        bool unconfirmed = false;
        bool answered = false;
    };
    // Shared by pointer because each command receives its own copy of the late hook, and all the
    // copies must see the same two flags.
    auto watch = std::make_shared<Watch>();
    const quint64 number = noteCellCommand(r, aspect);
    auto ids = [this, r] {
        QStringList list;
        for (int row = r.top; row <= r.bottom; ++row)
            for (int col = r.left; col <= r.right; ++col)
                list << cellIdText(col, row);
        return list;
    };
    unit.unconfirmed = [watch, failed, ids] {
        watch->unconfirmed = true;
        failed->unconfirmed << ids();
    };
    auto late = [this, watch, r, aspect, number, record = std::move(record)] {
        // An answer counts as late only after the unit was reported unconfirmed, and only once:
        // with three commands answering late, the first records the cells and the other two return
        // here.
        if (!watch->unconfirmed || watch->answered)
            return;
        watch->answered = true;
        // A cell a later command was made for keeps what that command left: the answer to
        // the earlier one is no longer its state.
        QStringList current;
        for (int row = r.top; row <= r.bottom; ++row)
            for (int col = r.left; col <= r.right; ++col) {
                const auto last = cellCommands_.find({int(aspect), row, col});
                if (last != cellCommands_.end() && last->second != number)
                    continue;
                record(row, col);
                current << cellIdText(col, row);
            }
        // If later commands have taken over all the cells, nothing was recorded, so there is
        // nothing to save or announce.
        if (current.isEmpty())
            return;
        // The operation may have saved and finished long before this answer, so the late change
        // has to be saved here.
        saveCellFile();
        if (onLateAnswer_)
            onLateAnswer_(current.join(u','));
    };
    for (PanelCommand& command : unit.commands)
        command.answeredLate = late;
}

// A unit without commands, used to run a step in its turn among the others. Skipped cells,
// progress and outcomes copied from a region command go through it, so they take effect in unit
// order and not while the list is being built. Its own outcome is ignored.
PanelUnit LargeRuntime::noteUnit(std::function<void()> note) {
    PanelUnit unit;
    unit.done = [note = std::move(note)](bool, const QByteArray&) { note(); };
    return unit;
}

// Common end of the operations. Everything the units change is in shared state, above all failed,
// which must not be null when done is set. Operations that alter cell records pass saveCells as
// true, so the file is written once at the end and not per cell.
void LargeRuntime::runOperation(std::vector<PanelUnit> units, bool saveCells, const Failed& failed,
                                std::function<void()> finish, CellCommandDone done) {
    beginBusy();
    sequencer_->startOperation(
        std::move(units),
        [this, saveCells, failed, finish = std::move(finish), done = std::move(done)] {
            // Order matters here: finish runs while the wall is still busy, so its change of mode
            // belongs to the operation. done comes last, after the busy state has ended and the
            // cells are saved, so it may start another operation without being refused.
            if (finish)
                finish();
            endBusy();
            if (saveCells)
                saveCellFile();
            if (done)
                done(CellCommandResult{failed->skipped.isEmpty() && failed->unanswered.isEmpty() &&
                                           failed->unconfirmed.isEmpty(),
                                       failed->skipped.join(u','), failed->unanswered.join(u','),
                                       failed->unconfirmed.join(u','),
                                       failed->sentOnly.join(u',')});
        });
}

// --- Operations ----------------------------------------------------------------------------

bool LargeRuntime::openClose(const Rect& cells, bool allowWhole, bool open, CellCommandDone done) {
    // Returns false when the operation cannot start, and done is then not called; true means the
    // units were handed over, with the result coming through done. Mode 4 uses one command for the
    // whole wall if the caller allows it, mode 2 one per row, mode 3 one per column. Anything
    // else, including mode 4 without that permission, goes cell by cell.
    if (busy_ || !protocol_ || !canOpenClose())
        return false;
    // Held by shared pointer because the hooks of the units, and the late answers, use it after
    // this method has returned.
    auto failed = std::make_shared<CellFailures>();
    std::vector<PanelUnit> units;
    const int mode = openCloseMode();
    auto build = [this, open](const Rect& r, bool all) {
        return [this, r, all, open](CmdList& l) {
            if (open)
                protocol_->addOpenCmds(r, all, l);
            else
                protocol_->addCloseCmds(r, all, l);
        };
    };
    // The cells of r are recorded when its commands went out (as only sent when their panels
    // never answer), else listed as unanswered.
    auto outcomeFor = [this, failed, open](const Rect& r) {
        return [this, failed, open, r](bool ok, bool answered) {
            for (int row = r.top; row <= r.bottom; ++row)
                for (int col = r.left; col <= r.right; ++col) {
                    if (!ok) {
                        failed->unanswered << cellIdText(col, row);
                        continue;
                    }
                    // An unanswered command is recorded with answered as false, which keeps an
                    // assumed power state apart from a confirmed one.
                    recordPower(row, col, open, answered);
                    if (!answered)
                        failed->sentOnly << cellIdText(col, row);
                }
        };
    };
    // Cells whose power command went out unanswered may still switch: they take the new
    // state when the panels answer.
    auto unit = [this, failed, open, &build](const Rect& r, bool all, const Rect& list,
                                             std::function<void(bool, bool)> done) {
        // listUnit wants the callback before the unit exists, yet whether it is answered can only
        // be read from the finished unit. The shared flag bridges this: the callback holds it now,
        // and the value is filled in below before anything is sent.
        auto answered = std::make_shared<bool>(true);
        PanelUnit u = listUnit(r, all, build(r, all),
                               [answered, done = std::move(done)](bool ok) { done(ok, *answered); });
        *answered = unitAnswered(u);
        // This must come before the next assignment, which wraps the hook set here; the other way
        // round, the wrapper would be overwritten and the owed power state never noted. The cells
        // in list can differ from r: a whole-wall command has an empty r but still concerns all
        // the requested cells.
        awaitLateAnswer(u, list, failed, CellAspect::Power,
                        [this, open](int row, int col) { recordPower(row, col, open, true); });
        // Unanswered, the cells' power is not known until the panels answer.
        u.unconfirmed = [this, list, open, told = std::move(u.unconfirmed)] {
            for (int row = list.top; row <= list.bottom; ++row)
                for (int col = list.left; col <= list.right; ++col)
                    powerOwed_[{row, col}] = open;
            if (told)
                told();
        };
        return u;
    };
    if (mode == 4 && allowWhole) {
        // The custom protocol takes its power commands from the configured text lines, sent in
        // their listed order. Blank lines, and lines that parse to no bytes, are left out of the
        // list.
        if (dynamic_cast<CustomLargeScr*>(protocol_.get())) {
            closeTcpClients();
            CmdList list;
            for (const QString& line : open ? config()->cmdOpen() : config()->cmdClose()) {
                const QByteArray bytes =
                    line.trimmed().isEmpty() ? QByteArray() : parseCmdText(line);
                if (!bytes.isEmpty())
                    list.add(bytes);
            }
            PanelUnit unit = commandsUnit(Rect(), true, list);
            noteCellCommand(cells, CellAspect::Power);  // answers owed for these cells are old
            if (list.count() == 0)
                unit.fixedOutcome = false;  // no line to send
            unit.done = [ok = outcomeFor(cells), answered = unitAnswered(unit)](
                            bool sent, const QByteArray&) { ok(sent, answered); };
            units.push_back(std::move(unit));
        } else {
            units.push_back(unit(Rect(), true, cells, outcomeFor(cells)));
        }
    } else if (mode == 2 || mode == 3) {
        // Each unit covers one row or column cut to the requested cells, so cells outside the
        // request are not addressed.
        const bool byRows = mode == 2;
        const int first = byRows ? cells.top : cells.left;
        const int last = byRows ? cells.bottom : cells.right;
        for (int i = first; i <= last; ++i) {
            const Rect line =
                byRows ? Rect(cells.left, i, cells.right, i) : Rect(i, cells.top, i, cells.bottom);
            // Counts the finished line, so the last one reaches 100: for rows 3 to 6, row 4 gives
            // 2 * 100 / 4 = 50.
            const int percent = (i - first + 1) * 100 / (last - first + 1);
            units.push_back(unit(line, false, line,
                                 [this, record = outcomeFor(line), percent](bool ok,
                                                                            bool answered) {
                                     record(ok, answered);
                                     doProgress(percent);
                                 }));
        }
    } else {
        for (int row = cells.top; row <= cells.bottom; ++row)
            for (int col = cells.left; col <= cells.right; ++col) {
                // Cooling down holds back opening only; a close command still goes to such a cell.
                // The check uses the state at the start of the operation, and the skipped cell is
                // listed when its turn comes.
                if (open && isCoolingDown(readCellInfo(row, col))) {
                    units.push_back(noteUnit(
                        [this, failed, row, col] { failed->skipped << cellIdText(col, row); }));
                    continue;
                }
                const Rect one = oneCell(row, col);
                units.push_back(unit(one, false, one, outcomeFor(one)));
            }
    }
    runOperation(std::move(units), true, failed, {}, std::move(done));
    return true;
}

// Shared body of autoAdjust and autoColor. It prefers the widest command the protocol offers: the
// whole wall when allowed, then the region, then one command per cell. No cell record changes, so
// nothing is saved at the end.
bool LargeRuntime::adjust(const Rect& cells, bool allowWhole, bool color, CellCommandDone done) {
    if (busy_ || !protocol_ || !(color ? canAutoColor() : canAutoAdjust()))
        return false;
    auto failed = std::make_shared<CellFailures>();
    std::vector<PanelUnit> units;
    const LargeScrCaps caps =
        color ? protocol_->getAutoColorCaps() : protocol_->getAutoAdjustCaps();
    auto build = [this, color](const Rect& r, bool all) {
        return [this, r, all, color](CmdList& l) {
            if (color)
                protocol_->addAutoColorCmds(r, all, l);
            else
                protocol_->addAutoAdjustCmds(r, all, l);
        };
    };
    // Takes the column first, unlike readCellInfo and oneCell. For a command covering a region,
    // the callers pass its top-left cell, which then stands for the region in the list of
    // failures.
    auto failIfNot = [this, failed](int col, int row) {
        return [this, failed, col, row](bool ok) {
            if (!ok)
                failed->unanswered << cellIdText(col, row);
        };
    };
    if (allowWhole && (caps & (kCapRegion | kCapAll))) {
        units.push_back(
            listUnit(cells, true, build(cells, true), failIfNot(cells.left, cells.top)));
    } else if (caps & kCapRegion) {
        units.push_back(
            listUnit(cells, false, build(cells, false), failIfNot(cells.left, cells.top)));
    } else {
        const int total = std::max(cellsIn(cells), 1);
        int visited = 0;
        for (int row = cells.top; row <= cells.bottom; ++row)
            for (int col = cells.left; col <= cells.right; ++col) {
                // Skipped cells count too, so the bar still reaches 100 when some are left out:
                // the third of six cells gives 3 * 100 / 6 = 50.
                const int percent = ++visited * 100 / total;
                const LargeCellInfo info = readCellInfo(row, col);
                // Cells known to be off or still cooling down are passed over only when the power
                // state is tracked; otherwise each cell is sent its command.
                if (trackPowerState_ && (knownOff(row, col, info) || isCoolingDown(info))) {
                    units.push_back(noteUnit([this, failed, row, col, percent] {
                        failed->skipped << cellIdText(col, row);
                        doProgress(percent);
                    }));
                    continue;
                }
                units.push_back(listUnit(oneCell(row, col), false, build(oneCell(row, col), false),
                                         [this, fail = failIfNot(col, row), percent](bool ok) {
                                             fail(ok);
                                             doProgress(percent);
                                         }));
            }
    }
    runOperation(std::move(units), false, failed, {}, std::move(done));
    return true;
}

bool LargeRuntime::autoAdjust(const Rect& cells, bool wholeWallAllowed, CellCommandDone done) {
    return adjust(cells, wholeWallAllowed, false, std::move(done));
}

bool LargeRuntime::autoColor(const Rect& cells, bool wholeWallAllowed, CellCommandDone done) {
    return adjust(cells, wholeWallAllowed, true, std::move(done));
}

// Where the protocol takes a region, one command goes out first and each cell then gets a note
// unit that copies its outcome. Otherwise each cell that is not known to be off has a command of
// its own. Either way the lamp is recorded cell by cell.
bool LargeRuntime::switchLamp(const Rect& cells, int lampCode, bool allowWhole,
                              CellCommandDone done) {
    if (busy_ || !protocol_ || !canChangeLamp())
        return false;
    const auto lamp = static_cast<std::uint8_t>(lampCode);
    auto failed = std::make_shared<CellFailures>();
    std::vector<PanelUnit> units;
    const LargeScrCaps caps = protocol_->getLampCaps();
    // With a region command the cells are recorded by its outcome, else each by its own.
    auto regionOk = std::make_shared<bool>(true);
    bool region = false;
    if (allowWhole && (caps & (kCapRegion | kCapAll))) {
        units.push_back(listUnit(
            cells, true,
            [this, cells, lamp](CmdList& l) { protocol_->addLampCmds(cells, true, lamp, l); },
            [regionOk](bool ok) { *regionOk = ok; }));
        region = true;
    } else if (caps & kCapRegion) {
        units.push_back(listUnit(
            cells, false,
            [this, cells, lamp](CmdList& l) { protocol_->addLampCmds(cells, false, lamp, l); },
            [regionOk](bool ok) { *regionOk = ok; }));
        region = true;
    }
    const int total = std::max(cellsIn(cells), 1);
    int visited = 0;
    for (int row = cells.top; row <= cells.bottom; ++row)
        for (int col = cells.left; col <= cells.right; ++col) {
            const int percent = ++visited * 100 / total;
            // The lamp changes on a cell that is on; a cell that is off is listed.
            auto record = [this, failed, lamp, row, col, percent](bool ok) {
                // Read again when the outcome arrives, not captured at building time: writing back
                // an old copy would undo changes made to the cell's other fields in between.
                LargeCellInfo info = readCellInfo(row, col);
                if (ok) {
                    info.lampId = lamp;
                    writeCellInfo(row, col, info);
                } else {
                    failed->unanswered << cellIdText(col, row);
                }
                doProgress(percent);
            };
            if (knownOff(row, col, readCellInfo(row, col))) {
                units.push_back(noteUnit([this, failed, row, col, percent] {
                    failed->skipped << cellIdText(col, row);
                    doProgress(percent);
                }));
            } else if (region) {
                units.push_back(noteUnit([record, regionOk] { record(*regionOk); }));
            } else {
                const Rect one = oneCell(row, col);
                units.push_back(listUnit(
                    one, allowWhole,
                    [this, one, allowWhole, lamp](CmdList& l) {
                        protocol_->addLampCmds(one, allowWhole, lamp, l);
                    },
                    record));
            }
        }
    runOperation(std::move(units), true, failed, {}, std::move(done));
    return true;
}

// Appends the units that switch rect to a channel. A negative row or col takes all the cells of
// rect; otherwise only the named cell is switched, with rect as the region it belongs to. With
// record false the stored channel is left alone, which lets the mode changes switch the panels
// without losing the user's inputs.
void LargeRuntime::addSwitchChannelUnits(std::vector<PanelUnit>& units, int row, int col,
                                         const Rect& rect, bool record, bool progress, int channel,
                                         bool merge, const Failed& failed) {
    const auto code = static_cast<std::uint8_t>(channel);
    // A region is tiled only if merging is asked for and the channel supports it; otherwise each
    // cell shows the input by itself.
    const bool tile = merge && isMergeChannel(channel);
    auto regionOk = std::make_shared<bool>(true);
    bool merged = false;
    // In this mode a single command, addressed to the top-left cell, sets up the whole region. In
    // the other modes each cell gets its own command, which carries the region when tiled.
    if (merge && protocol_->getMergeMode() == MergeMode::Region && isMergeChannel(channel)) {
        units.push_back(listUnit(
            rect, false,
            [this, rect, code](CmdList& l) {
                protocol_->addChannelCmds(rect.top, rect.left, rect, code, true, l);
            },
            [regionOk](bool ok) { *regionOk = ok; }));
        merged = true;
    }
    const int total = std::max(cellsIn(rect), 1);
    int visited = 0;
    for (int r = rect.top; r <= rect.bottom; ++r)
        for (int c = rect.left; c <= rect.right; ++c) {
            if (!(row < 0 || col < 0 || (r == row && c == col)))
                continue;
            const int percent = ++visited * 100 / total;
            auto outcome = [this, failed, record, progress, tile, rect, code, r, c,
                            percent](bool ok) {
                if (!ok) {
                    failed->unanswered << cellIdText(c, r);
                } else if (record) {
                    // The region is stored with the channel because enterChannelMode rebuilds the
                    // tiled pictures from it. An untiled cell stores itself as its region, which
                    // also clears an earlier tiling.
                    LargeCellInfo info = readCellInfo(r, c);
                    info.channel = code;
                    info.r = tile ? rect : oneCell(r, c);
                    writeCellInfo(r, c, info);
                }
                if (progress)
                    doProgress(percent);
            };
            const LargeCellInfo info = readCellInfo(r, c);
            if (trackPowerState_ && (knownOff(r, c, info) || isCoolingDown(info))) {
                units.push_back(noteUnit([this, failed, progress, r, c, percent] {
                    failed->skipped << cellIdText(c, r);
                    if (progress)
                        doProgress(percent);
                }));
            } else if (merged) {
                // The region command has reported by the time this unit runs, so regionOk then
                // holds the real outcome and not its initial true.
                units.push_back(noteUnit([outcome, regionOk] { outcome(*regionOk); }));
            } else {
                const Rect one = oneCell(r, c);
                const Rect region = tile ? rect : one;
                PanelUnit u = listUnit(
                    one, false,
                    [this, r, c, region, code, tile](CmdList& l) {
                        protocol_->addChannelCmds(r, c, region, code, tile, l);
                    },
                    outcome);
                // A command that went out unanswered may still be carried out: the cell takes
                // the input when its panel answers.
                awaitLateAnswer(u, one, failed, CellAspect::Channel,
                                [this, record, region, code](int row, int col) {
                    // Even without recording, the call around this hook has a purpose: it gives
                    // the cell a new command number, so a late answer to an earlier channel
                    // command can no longer overwrite its record.
                    if (!record)
                        return;
                    LargeCellInfo info = readCellInfo(row, col);
                    info.channel = code;
                    info.r = region;
                    writeCellInfo(row, col, info);
                });
                units.push_back(std::move(u));
            }
        }
}

bool LargeRuntime::switchChannel(const Rect& cells, int channel, bool asOneRegion,
                                 CellCommandDone done) {
    if (busy_ || !canSwitchChannel())
        return false;
    auto failed = std::make_shared<CellFailures>();
    std::vector<PanelUnit> units;
    // The two -1 values select all the cells of the rect. Both flags are on, as this is the switch
    // whose result is to be remembered and whose progress is shown.
    addSwitchChannelUnits(units, -1, -1, cells, true, true, channel, asOneRegion, failed);
    runOperation(std::move(units), true, failed, {}, std::move(done));
    return true;
}

// Puts back the input stored for each cell after enterCtrlMode has switched the panels to the
// controller's. The units do not record, since the cell records are their source. How regions are
// sent depends on the protocol's merge mode.
void LargeRuntime::enterChannelMode() {
    if (busy_)
        return;
    auto failed = std::make_shared<CellFailures>();
    std::vector<PanelUnit> units;
    const LargeChannel ctrl = protocol_ && canSwitchChannel()
                                  ? strToLargeChannel(config()->ctrlChannel, LargeChannel::lcDVI)
                                  : LargeChannel::lcNone;
    // A wall whose controller input is none keeps its panels and its mode.
    const bool restore = ctrl != LargeChannel::lcNone;
    if (restore) {
        const int total = std::max(rows_ * cols_, 1);
        // Cells of one tiled picture must go out as one region command here, so the merger first
        // groups them by their stored region and channel. Sending them one at a time would repeat
        // that command for each cell of the picture.
        if (protocol_->getMergeMode() == MergeMode::Region) {
            CellMerger merger(rows_, cols_);
            for (int r = 1; r <= rows_; ++r)
                for (int c = 1; c <= cols_; ++c) {
                    const LargeCellInfo info = readCellInfo(r, c);
                    merger.setCell(r, c, info.r, info.channel);
                }
            merger.merge();
            for (int i = 0; i < merger.count(); ++i) {
                const CellMerger::Entry e = merger.getItem(i);
                addSwitchChannelUnits(units, -1, -1, e.rect, false, false, e.value, true, failed);
                const int percent = (i + 1) * 100 / merger.count();
                // The note follows the units of its entry, so the bar moves only after these have
                // reported. With three entries it shows 33, 66 and 100.
                units.push_back(noteUnit([this, percent] { doProgress(percent); }));
            }
        } else {
            const bool perCell = protocol_->getMergeMode() == MergeMode::PerCell;
            for (int r = 1; r <= rows_; ++r)
                for (int c = 1; c <= cols_; ++c) {
                    const LargeCellInfo info = readCellInfo(r, c);
                    // Per-cell merging sends each cell its stored region along with the channel;
                    // without merging, the cell is its own region and the input is not tiled.
                    addSwitchChannelUnits(units, r, c, perCell ? info.r : oneCell(r, c), false,
                                          false, info.channel, perCell, failed);
                    const int percent = ((r - 1) * cols_ + c) * 100 / total;
                    units.push_back(noteUnit([this, percent] { doProgress(percent); }));
                }
        }
    }
    // Captured now, so that finish decides by the protocol the units were built with. The mode
    // changes if the inputs were restored, or if the wall cannot switch inputs at all. It stays as
    // it is only when switching is possible but the controller input is none.
    const bool protocolCanSwitch = protocol_ && canSwitchChannel();
    runOperation(std::move(units), true, failed,
                 [this, restore, protocolCanSwitch] {
                     if (restore || !protocolCanSwitch)
                         setChannelMode(true);
                 },
                 {});
}

void LargeRuntime::enterCtrlMode() {
    if (busy_)
        return;
    auto failed = std::make_shared<CellFailures>();
    std::vector<PanelUnit> units;
    if (protocol_ && canSwitchChannel()) {
        const LargeChannel ctrl = strToLargeChannel(config()->ctrlChannel, LargeChannel::lcDVI);
        if (ctrl != LargeChannel::lcNone) {
            const int total = std::max(rows_ * cols_, 1);
            for (int r = 1; r <= rows_; ++r)
                for (int c = 1; c <= cols_; ++c) {
                    // Neither tiled nor recorded: each panel shows the full controller input,
                    // while the cell records keep the channels and regions that enterChannelMode
                    // restores.
                    addSwitchChannelUnits(units, r, c, oneCell(r, c), false, false,
                                          static_cast<int>(ctrl), false, failed);
                    const int percent = ((r - 1) * cols_ + c) * 100 / total;
                    units.push_back(noteUnit([this, percent] { doProgress(percent); }));
                }
        }
    }
    // The mode changes even when no command was built, as with a controller input of none. No
    // result callback is given, so cells that fail are not reported to the caller.
    runOperation(std::move(units), true, failed, [this] { setChannelMode(false); }, {});
}

bool LargeRuntime::saveScene(int scene, std::function<void(bool)> sent) {
    if (!protocol_)
        return false;
    CmdList list;
    protocol_->addSaveSceneCmds(scene, list);
    // A protocol without scene commands adds none to the list, and false is returned without
    // calling sent. Otherwise the callback goes along with the list and the return value is that
    // of the sending call.
    return list.count() > 0 && sendCmdList(Rect(), true, list, std::move(sent));
}

bool LargeRuntime::loadScene(int scene, std::function<void(bool)> sent) {
    if (!protocol_)
        return false;
    CmdList list;
    protocol_->addLoadSceneCmds(scene, list);
    return list.count() > 0 && sendCmdList(Rect(), true, list, std::move(sent));
}

// --- Status readouts -----------------------------------------------------------------------

void LargeRuntime::readStatus(const Rect& cells, bool log) {
    if (busy_ || !protocol_)
        return;
    QString folder = options_.statusFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(QStringLiteral("Screen_Data.txt"));
    auto lastText = std::make_shared<QString>();
    std::vector<PanelUnit> units;
    const int total = std::max(cellsIn(cells), 1);
    int done = 0;
    for (int row = cells.top; row <= cells.bottom; ++row)
        for (int col = cells.left; col <= cells.right; ++col) {
            const LargeConfig* cfg = config();
            const int id = cfg ? cfg->getScreenId(row, col, rows_, cols_) : 0;
            // fromHex skips characters that are not hex digits, so the blank inside the first
            // literal does not alter its bytes.
            QByteArray query = log ? QByteArray::fromHex("02005301020 10A0B03")
                                   : QByteArray::fromHex("0200510101000003");
            // The second byte of both queries is a placeholder for the screen id. Only the low
            // eight bits fit: id 300 (0x12C) is sent as 0x2C.
            query[1] = static_cast<char>(id & 0xFF);
            const QString key = QString::fromLatin1(log ? "R[%1](%2-%3)" : "S[%1](%2-%3)")
                                    .arg(id)
                                    .arg(row)
                                    .arg(col);
            const int percent = ++done * 100 / total;
            PanelUnit unit;
            unit.commands.push_back(PanelCommand{oneCell(row, col), false, query, true, false, {}});
            unit.done = [this, file, key, lastText, percent](bool ok, const QByteArray& answer) {
                // A silent cell leaves its earlier line in the file untouched, but still moves the
                // bar.
                if (ok && !answer.isEmpty()) {
                    *lastText = QString::fromLatin1(answer.toHex(' ').toUpper());
                    updateStatusLine(file, key, *lastText);
                }
                doProgress(percent);
            };
            units.push_back(std::move(unit));
        }
    runOperation(std::move(units), false, std::make_shared<CellFailures>(),
                 [this, file, lastText] {
                     if (!QFileInfo::exists(file) || lastText->isEmpty())
                         return;
                     if (options_.openFile)
                         options_.openFile(file);
                     else
                         QDesktopServices::openUrl(QUrl::fromLocalFile(file));
                 },
                 {});
}

// Replaces the line that starts with key, or appends one, by rewriting the whole file. Lines of
// other cells, and of the other kind of query, are kept.
void LargeRuntime::updateStatusLine(const QString& file, const QString& key, const QString& text) {
    QStringList lines;
    const SettingsFileRead read = readSettingsFile(file);
    if (read.status == SettingsFileRead::Status::Unreadable)
        return;  // never written over unread
    // A file that could not be opened because it does not exist yet leaves the list empty, and it
    // is then created with this one line.
    if (read.ok()) {
        QString content = gbk::decode(read.bytes);
        // Line ends are reduced to a single character before splitting; otherwise each line would
        // keep a carriage return and gain another when joined below.
        content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        lines = content.split(u'\n');
        // The final line break yields an empty last entry. Kept, it would put a blank line before
        // each newly added one.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }
    const QString line = key + QStringLiteral(": ") + text;
    bool replaced = false;
    for (QString& l : lines)
        if (l.startsWith(key)) {
            l = line;
            replaced = true;
            break;
        }
    if (!replaced)
        lines << line;
    const QString content = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    writeFileAtomic(file, gbk::encode(content));
}

}  // namespace vx
