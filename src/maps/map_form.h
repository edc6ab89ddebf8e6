#pragma once
// The picture map dialog ("电子地图"), in use mode (the buttons run their plans) or in design
// mode (an administrator places plans as buttons by dragging them from the plan tree, moves
// and resizes them, deletes them and chooses the picture). It works on a copy of the map;
// showMapForm() copies it back only when the dialog ends with OK.
//
// The picture is shown at a scale of 0.2 to 1.0 (zoom buttons, Ctrl + wheel, fit, full
// size); buttons keep their size and stand at their stored position times the scale.
//
// The picture (up to 64 million pixels) is decoded on a worker: the dialog opens at once with
// "SMapPictureLoading" where the picture goes, and shows the picture (fitted in use mode)
// when it is decoded; a dialog closed first does nothing more.

#include "foundation/ui/cn_translate_form.h"
#include "maps/map_plans.h"
#include "maps/picture_map.h"

#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;

namespace vx::maps {

class FrameDragger;
class MapForm;
class MapCanvas;

// A button of design mode: dragged by its body, resized by its edges.
class DesignButton : public QPushButton {
    Q_OBJECT
public:
    DesignButton(MapForm* form, int itemIndex, QWidget* parent);
    int itemIndex() const { return itemIndex_; }
    void setItemIndex(int index) { itemIndex_ = index; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    MapForm* form_;
    int itemIndex_;
    FrameDragger* dragger_;
};

class MapForm : public CnTranslateForm {
    Q_OBJECT
public:
    static constexpr int kDefaultButtonWidth = 75;  // a new button: the OK button's size
    static constexpr int kDefaultButtonHeight = 25;
    static constexpr int kMinButtonWidth = 37;  // half the OK button
    static constexpr int kMinButtonHeight = 25;
    static constexpr int kPanelWidth = 269;
    static constexpr int kWheelDelayMs = 100;
    static constexpr int kListDelayMs = 100;

    MapForm(const MapMgr& map, MapPlans& plans, bool design, QWidget* parent = nullptr);
    ~MapForm() override;

    const MapMgr& workingMap() const { return map_; }
    bool designMode() const { return design_; }
    double scale() const { return scale_; }
    const QImage& fullPicture() const { return full_; }
    QSize shownPictureSize() const;
    // The picture is being decoded (fullPicture() is empty until then).
    bool pictureLoading() const { return pictureLoading_; }

    // The button shown for item `index`; none when its plan is missing or may not be run.
    QPushButton* buttonOf(int index) const;
    // The plan tree and the button list (design mode).
    QTreeWidget* planTree() const { return planTree_; }
    QTreeWidget* buttonList() const { return list_; }

    // --- Operations (the controls call these; tests call them directly) ------------------
    void zoomInStep();
    void zoomOutStep();
    void fitToView();
    void fullSize();
    void setScale(double factor);
    // Ctrl + wheel: each step restarts a 100 ms timer; one zoom step when it fires.
    void wheelWithCtrl(int angleDelta);

    // Places a plan (not a group) at a point of the scroll box's viewport; false when the
    // Guid is no plan of the tree.
    bool dropPlan(const QString& guid, QPoint viewportPoint);
    // Deletes the items whose rows are selected, after asking.
    void deleteSelectedButtons();
    // Deletes one button's item (the button's menu).
    void deleteButton(int itemIndex);
    // "选择地图" with a chosen file: read and decoded on a worker (pictureLoading() meanwhile),
    // then shown. False (with a message) when its kind is none a map shows; a picture that
    // cannot be used is told when its reading ends, and the picture shown stays.
    bool choosePicture(const QString& fileName);
    // "清空地图", after asking.
    void clearPicture();
    // Scrolls so that the row's button is in view.
    void showRowButton(int row);
    // Refreshes the button list and the plan tree's colours.
    void refreshList();

    // A design button moved or was resized by the operator.
    void designButtonChanged(DesignButton* button);
    void showDesignHint();

    // Plan captions as buttons and rows show them; empty when the plan no longer exists.
    QString planCaption(int itemIndex) const;

protected:
    void showEvent(QShowEvent* event) override;
    void doTranslate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void fillPlanTree();
    void addTreeNodes(QTreeWidgetItem* parent, const std::vector<MapPlanNode>& nodes);
    void buildButtons();
    QPushButton* createButton(int index);
    void preparePicture();
    void pictureDecoded(const QImage& image, const QString& refusal);
    void scalePicture();
    void placeButtons();
    // Fills the list's row of a point (the row is there).
    void fillListRow(int index);
    void onPlanButton(int index);
    void applyWheel();

    MapMgr map_;
    MapPlans& plans_;
    const bool design_;
    std::vector<MapPlanNode> tree_;
    PlanNodeIndex planIndex_;  // over tree_
    QHash<QString, QTreeWidgetItem*> planItems_;  // the plan tree's plan items by case-folded Guid
    std::vector<const MapPlanNode*> resolved_;  // per item: its plan, or none
    std::vector<QPushButton*> buttons_;         // per item: its button, or none
    double scale_ = 1.0;
    QImage full_;
    QString pictureRefusal_;  // why the map's picture is not shown (empty: it is, or none)
    bool relayout_ = false;
    bool fittedOnShow_ = false;
    bool pictureLoading_ = false;
    bool fitWhenDecoded_ = false;
    int pictureRuns_ = 0;  // decodes asked for; only the last one's picture is shown
    int scaleRuns_ = 0;    // scalings asked for; only the last one's picture is shown
    int wheelSteps_ = 0;
    QTimer wheelTimer_;
    QTimer listTimer_;

    QAction* actZoomOut_ = nullptr;
    QAction* actZoomIn_ = nullptr;
    QAction* actFit_ = nullptr;
    QAction* actFullSize_ = nullptr;
    QAction* actExit_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    MapCanvas* canvas_ = nullptr;
    QLabel* image_ = nullptr;
    QLabel* outcome_ = nullptr;  // how the last plan run from a button ended
    QWidget* panel_ = nullptr;
    QGroupBox* planGroup_ = nullptr;
    QGroupBox* buttonGroup_ = nullptr;
    QTreeWidget* planTree_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* chooseButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

// Shows the dialog modally on a copy of `map`; on OK the copy replaces `map` and the result
// is true, otherwise `map` is untouched.
bool showMapForm(MapMgr& map, MapPlans& plans, bool design, QWidget* parent = nullptr);

}  // namespace vx::maps
