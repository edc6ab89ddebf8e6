/*
 * Links the monitor records to matrix inputs, with one table that is read in both directions to
 * match monitor types and matrix kinds. A switch takes two steps. switchMonitorRange checks the
 * selected cells and hands the routes to the send hook, without touching a record;
 * recordMonitorMatrixInput later enters each route the matrix reports. Both change or read only
 * the canvas in memory, and saveMonitors carries it into the file.
 */
#include "main/wallops/monitor_matrix_inputs.h"

#include "foundation/delphi/comma_text.h"
#include "foundation/delphi/number_text.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ini/ini_file.h"
#include "foundation/lang/resource_texts.h"
#include "main/channels/matrix_kinds.h"
#include "main/look/shell_texts.h"
#include "wall/small_screen_store.h"
#include "wall/wnd_mgr.h"

#include <utility>
#include <vector>

namespace vx {

namespace {

// Monitor matrix types and the main matrix kinds they show.
constexpr std::pair<int, ComType> kMonitorKinds[] = {{1, ComType::ctMatrixVga},
                                                     {2, ComType::ctMatrixDVI},
                                                     {3, ComType::ctMatrixVideo},
                                                     {4, ComType::ctMatrixHDMI},
                                                     {5, ComType::ctMatrixSDI}};

}  // namespace

std::optional<ComType> monitorMatrixKind(int scrType) {
    for (const auto& [type, kind] : kMonitorKinds)
        if (type == scrType)
            return kind;
    return std::nullopt;
}

int monitorMatrixType(ComType kind) {
    // The table lists main kinds only, so a second-level kind is replaced by its partner before
    // the search.
    const ComType main = isSecondMatrix(kind) ? matrixPartner(kind) : kind;
    for (const auto& [type, k] : kMonitorKinds)
        if (k == main)
            return type;
    return 0;
}

QString monitorMatrixInputText(const SmallScr& screen,
                               const std::function<QStringList(ComType)>& inputNames) {
    const std::optional<ComType> kind = monitorMatrixKind(screen.scrType);
    if (!kind || screen.inputNo <= 0 || !inputNames)
        return {};
    const QStringList names = inputNames(*kind);
    // Input numbers count from 1: input 3 is names[2], and an input equal to the size is still
    // valid.
    if (screen.inputNo > names.size())
        return {};
    return u'(' + names[screen.inputNo - 1] + u')';
}

bool isMatrixInputBarred(const SmallScr& screen, int input) {
    for (const QString& field : splitCommaText(screen.note))
        if (strToInt(field.trimmed()) == input)
            return true;
    return false;
}

void saveMonitors(const WndMgr& canvas, EncryptIniFile& file) {
    // Written over a copy of the file, so keys of monitors that a smaller group no longer
    // holds stay for a later resize, as they do when the groups are saved in place.
    IniFile monitors = file.ini();
    canvas.saveSmallScrs(monitors);
    // Only the group sections go back from the copy; anything else changed in it is dropped. The
    // file is updated once, after all groups are set.
    for (int g = 0; g < kSmallScrGroupCount; ++g) {
        const QString section = smallScrSection(g);
        file.setSectionValues(section, monitors.sectionValues(section));
    }
    file.updateFile();
}

bool recordMonitorMatrixInput(WndMgr& canvas, ComType kind, int input, int output) {
    // An output of 0 or less means not wired, and without this test a report for output 0 would
    // match every unwired monitor of the type.
    if (!isPrimaryMatrix(kind) || output <= 0)
        return false;
    const int type = monitorMatrixType(kind);
    bool changed = false;
    for (int g = 0; g < kSmallScrGroupCount; ++g) {
        for (int i = 0; i < canvas.getSmallScrCount(g); ++i) {
            SmallScr* scr = canvas.getSmallScr(g, i);
            // A monitor that already has the input is passed over, so a repeated report returns
            // false.
            if (!scr || scr->scrType != type || scr->outPort != output || scr->inputNo == input)
                continue;
            scr->inputNo = input;
            changed = true;
        }
    }
    return changed;
}

MonitorSwitchResult switchMonitorRange(WndMgr& canvas, ComType kind, int input,
                                       const MonitorSwitchHooks& hooks) {
    const Rect range = canvas.cellRange();
    const int type = monitorMatrixType(kind);
    std::vector<SmallScr*> wired;
    std::vector<int> outputs;
    bool incomplete = false;
    // Every monitor is checked before anything is sent or recorded.
    for (int row = range.top; row <= range.bottom; ++row) {
        for (int col = range.left; col <= range.right; ++col) {
            SmallScr* scr = canvas.findSmallScr(canvas.cellRangeGroup(), row, col);
            if (!scr || scr->scrType != type) {
                incomplete = true;
                continue;
            }
            // Tested before the output, so a monitor that bars the input stops the switch even
            // when it is not wired.
            if (isMatrixInputBarred(*scr, input)) {
                if (hooks.showError)
                    hooks.showError(resText("SChannelNotAllow"));
                return MonitorSwitchResult::Barred;
            }
            if (scr->outPort <= 0) {
                incomplete = true;
                continue;
            }
            wired.push_back(scr);
            outputs.push_back(scr->outPort);
        }
    }
    MonitorSwitchResult result = MonitorSwitchResult::NoneWired;
    if (!wired.empty()) {
        // send takes lists of equal length: input 7 on outputs 3 and 5 becomes {7, 7} and {3, 5}.
        const std::vector<int> inputs(wired.size(), input);
        // The monitors change once the matrix took the switch (the route it reports goes to
        // recordMonitorMatrixInput); a switch that did not go out leaves them as they are.
        result = hooks.send && hooks.send(inputs, outputs) ? MonitorSwitchResult::Sent
                                                           : MonitorSwitchResult::NotSent;
    }
    // Shown whatever the send gave, so the operator may see it after a successful switch too. A
    // barred input has returned earlier, with its own message alone.
    if (incomplete && hooks.showError)
        hooks.showError(shellText("SMatrixLinkIncomplete"));
    return result;
}

}  // namespace vx
