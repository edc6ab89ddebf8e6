#pragma once
// Matrix inputs on the monitors beside the wall. A monitor shows one output port of a matrix
// of its family (its matrix type) and remembers the matrix input it shows; its port filter
// (a comma list of input numbers, kept in the monitor record's note) names the inputs it
// must never show. Showing a matrix input on a selected range of monitors checks every monitor
// before anything is sent: one monitor that bars the input stops the whole switch.

#include "foundation/settings/com_type.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>

namespace vx {

class EncryptIniFile;
class SmallScr;
class WndMgr;

// The main matrix kind of a monitor matrix type (1 VGA, 2 DVI, 3 video, 4 HDMI, 5 SDI).
std::optional<ComType> monitorMatrixKind(int scrType);
// The monitor matrix type that fits a matrix kind of either level; 0 for none.
int monitorMatrixType(ComType kind);

// What a monitor shows as its input: "(name)" of the matrix input it shows, named from its
// family's input names; empty when it shows none.
QString monitorMatrixInputText(const SmallScr& screen,
                               const std::function<QStringList(ComType)>& inputNames);

// Whether the monitor's port filter lists matrix input `input`.
bool isMatrixInputBarred(const SmallScr& screen, int input);

// Writes all monitor groups of the canvas into the device-data file.
void saveMonitors(const WndMgr& canvas, EncryptIniFile& file);

// A route a matrix of `kind` now carries: every monitor of the canvas that shows `output` of
// that kind's family records `input`. True when one changed.
bool recordMonitorMatrixInput(WndMgr& canvas, ComType kind, int input, int output);

// What showing a matrix input on monitors needs of the console.
struct MonitorSwitchHooks {
    // Switches inputs[k] to outputs[k] on the kind's matrix; false when nothing goes out.
    // Each route the matrix took is recorded later (recordMonitorMatrixInput).
    std::function<bool(std::span<const int> inputs, std::span<const int> outputs)> send;
    std::function<void(const QString&)> showError;
};

enum class MonitorSwitchResult {
    Barred,     // a monitor bars the input: nothing sent, nothing changed
    NoneWired,  // no monitor of the range is wired to a matrix output of that kind
    Sent,       // the switch of every wired monitor is under way
    NotSent,    // the switch could not go out: nothing recorded
};

// Shows matrix input `input` of `kind` on the monitors of the canvas's selected range (its
// cell range of the range's monitor group). A monitor of that kind's family whose port filter
// lists the input stops the switch at once with "该监视器设置了不允许使用该输入通道！". The
// monitors wired to an output are switched; they show the input (and are saved) only once
// the matrix took it, as recordMonitorMatrixInput records the routes it took; monitors that are missing, of another family or without an output are
// skipped and the operator is told the range is configured only in part.
MonitorSwitchResult switchMonitorRange(WndMgr& canvas, ComType kind, int input,
                                       const MonitorSwitchHooks& hooks);

}  // namespace vx
