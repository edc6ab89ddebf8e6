#pragma once
// "输入端口信号源管理": when every controller input of a kind is in use, the operator closes
// one or more wall windows from this list to free an input. "关闭(&X)" closes the selected
// window through the wall window operations and removes it from the list.

#include "foundation/ui/cn_translate_form.h"

#include <QList>
#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace vx {

class ChannelData;
struct InputPickCandidate;

// A wall window that uses an input of the kind.
struct InputSrcWindow {
    QString caption;
    int wndId = 0;
    // Closes the window on the wall; false when it stayed open.
    std::function<bool()> close;
};

class VXInputSrcSelForm : public CnTranslateForm {
    Q_OBJECT
public:
    VXInputSrcSelForm(const QString& kindName, QList<InputSrcWindow> windows,
                      QWidget* parent = nullptr);

    QLabel* lblInfo = nullptr;
    QListWidget* lstWindows = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The text a window is listed with (its caption; a window without one by its id).
    static QString listText(const InputSrcWindow& window);
    // "关闭(&X)": closes the selected window; the item goes when the window was closed.
    void closeSelected();
    int windowCount() const { return int(windows_.size()); }

private:
    QList<InputSrcWindow> windows_;
};

// Shows the picker modally; true on OK.
bool showInputSrcSelForm(const QString& kindName, const QList<InputSrcWindow>& windows,
                         QWidget* parent = nullptr);
// The picker of the free-input search: one line per input in use (the caption of its first
// window); closing a line closes every window of that input through `closeInput`.
QList<InputSrcWindow> inputSrcWindows(const std::vector<InputPickCandidate>& candidates,
                                      const std::function<void(ChannelData*)>& closeInput);

}  // namespace vx
