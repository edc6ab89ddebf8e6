#pragma once
// The panel area of the live-view window: a scroll box of video panels above a tool row with
// the saved layouts ("自定义窗口布局": choose, save the new one, delete), seven preset grids
// ("预设窗口布局": 1, 4, 9 ... 49 panels) and "新建窗口布局", after which the operator draws
// panels with the mouse. A drawn layout that was not saved is kept when the operator leaves
// it: under a name, or as the joint layout ("拼接模式") the area starts with next time.

#include "maps/layouts/panel_layout.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace vx::maps {

class DesignPanel;
class PanelCanvas;

class PanelArea : public QWidget {
    Q_OBJECT
public:
    static constexpr int kToolRowHeight = 32;
    static constexpr int kDragThreshold = 2;
    // The grid presets: n × n panels.
    static constexpr int kPresets[] = {1, 2, 3, 4, 5, 6, 7};

    // Reads the layout file; starts with the joint layout, or a 3 × 3 design grid without one.
    // The starting grid follows the panel area's size until the operator changes the panels
    // (a preset, a layout, drawing, or pressing a panel), so that it fills the area once the
    // window has laid it out.
    explicit PanelArea(const QString& layoutFile, QWidget* parent = nullptr);
    // Runs the leave-unsaved check when finish() did not.
    ~PanelArea() override;

    const PanelLayout& layouts() const { return *layouts_; }
    const std::vector<DesignPanel*>& panels() const { return panels_; }
    // The panel the operator selected last; none when none is.
    DesignPanel* selectedPanel() const;
    bool unsaved() const { return unsaved_; }
    // The starting grid still follows the area's size.
    bool followsSize() const { return startGrid_; }
    QComboBox* layoutBox() const { return layoutBox_; }
    QWidget* canvas() const;

    // Closes the live video of a panel before the panel goes (the live view sets it).
    void setCloseLiveVideo(std::function<void(DesignPanel*)> close) { closeLive_ = std::move(close); }

    // --- Operations (the controls call these; tests call them directly) ------------------
    // A preset grid of n × n panels (1..7), after the leave-unsaved check.
    void applyGrid(int n);
    // A saved layout, after the leave-unsaved check; false when there is none of that name.
    bool chooseLayout(const QString& name);
    // "新建窗口布局": asks, then clears the panels for drawing.
    void newLayout();
    // "Add": names the drawn layout and saves it.
    void addLayout();
    // "Delete": deletes the chosen layout after asking.
    void deleteLayout();
    // The leave-unsaved check (before a grid or a saved layout, and when the area goes).
    void leaveUnsavedCheck();
    // The owner window is closing: the leave-unsaved check, once.
    void finish();

    // Drawing in the panel area's free space (canvas coordinates).
    void beginDraw(QPoint point);
    void drawTo(QPoint point);
    void endDraw();

    // Takes one panel out of the area and frees it (its live video closed by the caller).
    void removePanel(DesignPanel* panel);
    // Selects the panel of that ItemIndex (red border), the others green.
    void selectPanel(int itemIndex);

Q_SIGNALS:
    void panelSelected(vx::maps::DesignPanel* panel, int itemIndex);

private:
    friend class PanelCanvas;
    void buildControls();
    void canvasResized();
    void keepPanels() { startGrid_ = false; }
    void translate();
    DesignPanel* createPanel(const QRect& bounds, bool design);
    void clearPanels();
    void showItems(const NamedLayout& layout);
    std::vector<PanelLayoutItem> currentItems() const;
    bool writeFile();

    std::unique_ptr<PanelLayout> layouts_;
    std::vector<DesignPanel*> panels_;
    std::function<void(DesignPanel*)> closeLive_;
    bool unsaved_ = false;
    bool finished_ = false;
    bool startGrid_ = false;
    enum class DrawState { Idle, Pressed, Drawing } drawState_ = DrawState::Idle;
    QPoint drawStart_;
    DesignPanel* drawing_ = nullptr;

    QScrollArea* scroll_ = nullptr;
    PanelCanvas* canvas_ = nullptr;
    QLabel* customLabel_ = nullptr;
    QComboBox* layoutBox_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QLabel* presetLabel_ = nullptr;
    std::vector<QPushButton*> gridButtons_;
    QPushButton* newButton_ = nullptr;
};

}  // namespace vx::maps
