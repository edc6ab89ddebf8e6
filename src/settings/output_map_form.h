#pragma once
// "屏幕输出设置": one grid per wall group (tabs of the groups the controller drives); an
// output is dragged from "输出通道列表" onto a cell or double-clicked into the selected cell.
// The map is read when the dialog opens (busy line meanwhile); OK refuses outputs used twice,
// sends the map and closes once the controller accepted it. A refusal is told and the dialog
// stays; a map the controller left unanswered is told as such (it may still take effect) and
// the map is read again, and shown, once the controller answers. Entries the controller holds
// that name no output the dialog offers are told and written back as read.

#include "foundation/ui/cn_translate_form.h"
#include "settings/output_map.h"
#include "settings/snapshot_hooks.h"

#include <QList>
#include <QTableWidget>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace vx {

class CtrlLink;
class CtrlWriteWait;

// A grid that takes outputs dropped from the output list.
class OutputGrid : public QTableWidget {
    Q_OBJECT
public:
    OutputGrid(int group, QWidget* parent);
    int group() const { return group_; }

Q_SIGNALS:
    void outputDropped(int group, int row, int column);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int group_;
};

class OutChlCfgForm : public CnTranslateForm {
    Q_OBJECT
public:
    struct Walls {
        bool hasGroups = false;
        std::array<bool, 4> valid{true, false, false, false};
        std::array<int, 4> rows{};
        std::array<int, 4> columns{};
        bool showScreenIds = false;
    };

    OutChlCfgForm(const Walls& walls, CtrlLink& link, QWidget* parent = nullptr);
    ~OutChlCfgForm() override;

    QTabWidget* pages = nullptr;
    QListWidget* lbOutputs = nullptr;
    QPushButton* btnRestore = nullptr;
    QLabel* lblBusy = nullptr;
    QLabel* lblNothingToRead = nullptr;  // demo mode: the map is the controller's, none is read
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // Called with the map after the controller accepted it.
    void setSnapshotHooks(SnapshotHooks hooks) { hooks_ = std::move(hooks); }
    bool ready() const { return model_ != nullptr; }
    OutputMapModel* model() { return model_.get(); }
    OutputGrid* grid(int group) { return grids_.value(group); }
    // The list item's output into a cell.
    bool assignFromList(int group, int row, int column);
    void restoreDefaults();
    bool confirm();
    // A write of the dialog went unanswered: the controller may have taken it.
    bool mayHaveChanged() const;
    const CtrlWriteWait& writes() const { return *writes_; }
    // What tells the entries read that name no output the dialog offers (hidden when none).
    QLabel* lblOutside = nullptr;

private:
    void build(QList<int> entries);
    void showMap(QList<int> entries);
    void refresh();
    void setBusy(bool busy);
    void onWritten();

    Walls walls_;
    CtrlLink& link_;
    std::unique_ptr<OutputMapModel> model_;
    QList<OutputGrid*> grids_;
    CtrlWriteWait* writes_ = nullptr;
    SnapshotHooks hooks_;
    OutputMap written_;
};

// Reads the map, shows the dialog; "该设备不支持此功能！" when the controller has none.
bool editOutputChannels(const OutChlCfgForm::Walls& walls, QWidget* parent = nullptr,
                        SnapshotHooks hooks = {});

}  // namespace vx
