#pragma once
// The display control grid: one cell per display ("行-列"), a rectangle chosen with the mouse,
// the command set's commands on the right-click menu. Frames go out one after another with
// the pause the display link needs, never waiting on the window's thread.

#include "foundation/ui/cn_translate_form.h"
#include "settings/veltrix.h"

#include <QList>
#include <functional>

class QMenu;
class QPushButton;
class QTableWidget;
class QTimer;

namespace vx {

class FrmVeltrix : public CnTranslateForm {
    Q_OBJECT
public:
    // Sends one frame to the display link: 0 when queued, and the pause the link needs next;
    // once queued, `sent` gets later whether the frame went out (never for a non-zero result).
    using Send = std::function<int(const QByteArray& bytes, int* pauseMs,
                                   std::function<void(bool sent)> sent)>;

    FrmVeltrix(const VeltrixSet& set, int rows, int columns, Send send, QWidget* parent = nullptr);

    QTableWidget* grid = nullptr;
    QMenu* menu = nullptr;
    QPushButton* btnClose = nullptr;

    CellSelection selection() const;
    // Builds and sends the frames of a command for the selection; false (nothing sent) when
    // they cannot be built.
    bool runCommand(int index);
    int pendingFrames() const { return int(queue_.size()); }
    // The bytes of a frame a failure names; a longer one is cut, with its length.
    static constexpr int kShownFrameBytes = 32;

private:
    void sendNext();
    // A frame of command run `run` did not go out: the frames still waiting are dropped and the
    // operator told once per run (without a box that stops anything: it comes later).
    void sendFailed(const QByteArray& bytes, quint64 run);

    VeltrixSet set_;
    quint64 run_ = 0;         // the command run the waiting frames belong to
    quint64 toldRun_ = 0;     // the last run whose failure was told
    int columns_;
    Send send_;
    QList<QByteArray> queue_;
    QTimer* pause_ = nullptr;
};

class LargeControl;

bool isVeltrixEnabled();
// The frames go out over the link of `wall`, the displays' own (none: nothing can be sent,
// and the dialog says so when a command is chosen).
FrmVeltrix::Send veltrixWallSend(LargeControl* wall);
void showVeltrixForm(int rows, int columns, LargeControl* wall, QWidget* parent = nullptr);

}  // namespace vx
