#pragma once
// When every controller input that could carry a source is in use, the operator is asked
// which wall window to give up: with the edition's input-port source manager the picker
// dialog lists the windows and closes what the operator chooses; otherwise the input
// chooser returns one input and its windows are closed (for the matrix picker the chosen
// input is handed back instead, its windows stay). An empty list shows why nothing can be
// freed.

#include "main/channels/input_pickers.h"

#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace vx {

class ChannelData;
class WindowDialogs;

// The input-port source manager dialog: the kind's name, the windows (caption with input),
// and a way to close the windows of an input; true when it ends with OK.
using InputSrcSelForm =
    std::function<bool(const QString& kindName, const std::vector<InputPickCandidate>& windows,
                       const std::function<void(ChannelData*)>& closeInput)>;

// The outcome of the matrix picker.
struct MatrixPick {
    bool retry = false;            // look for an input again
    ChannelData* entry = nullptr;  // the input the operator chose (its windows stay)
};

class InputFreeing {
public:
    struct Hooks {
        // Closes every window of an input on all canvases.
        std::function<void(ChannelData*)> closeInputWindows;
        // The input-port source manager dialog; unset: that dialog is not part of this
        // build, and nothing is freed through it.
        InputSrcSelForm inputSrcSelForm;
    };

    InputFreeing(WindowDialogs& dialogs, bool useInputSrcCloseDlg, Hooks hooks,
                 QWidget* parent = nullptr)
        : dialogs_(dialogs),
          useCloseDlg_(useInputSrcCloseDlg),
          hooks_(std::move(hooks)),
          parent_(parent) {}

    // Whether the operator freed an input of the list.
    bool pickWindow(const InputPickList& list);
    MatrixPick pickMatrixWindow(const InputPickList& list);

private:
    // The dialog or the chooser; -1 when cancelled, -2 when the dialog ended with OK.
    int choose(const InputPickList& list);

    WindowDialogs& dialogs_;
    bool useCloseDlg_;
    Hooks hooks_;
    QWidget* parent_;
};

}  // namespace vx
