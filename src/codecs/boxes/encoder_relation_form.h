#pragma once
// "视频源选择": the encoder outputs of the wall controller on the left, the four split-screen
// buttons of the chosen output in the middle (each shows the input its channel carries), the
// controller's inputs on the right. Dragging an input onto a button, or double-clicking it,
// routes it into that channel. The menus of the buttons and of the output list open the
// encoder's video, on-screen text, multicast, network and account settings.
//
// Controller exchanges run from the event loop with the form busy (menus, drops and clicks
// wait for them); the settings dialogs talk to the card on their own workers.

#include "codecs/boxes/box_worker.h"
#include "codecs/boxes/encoder_relation.h"

#include <QDialog>
#include <QPushButton>
#include <array>
#include <functional>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace vx::codecs {

struct EncoderRelationOptions {
    // The controller is of device kind 3: the network settings follow `useHttp` and hide the
    // background controls.
    bool kind3 = false;
    // The cards are asked over HTTP (otherwise through the controller).
    bool useHttp = true;
    BoxEnv env;
    BoxDialogHooks hooks;
    // The card's account dialog ("用户管理"); unset: the item says it is not available.
    std::function<void(const QString& ip, int channel)> openUsers;
};

class EncoderRelationForm;

// One split-screen button: painted with its caption, takes inputs dragged from the input tree.
class SplitButton : public QPushButton {
    Q_OBJECT
public:
    SplitButton(EncoderRelationForm& form, int index, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    EncoderRelationForm& form_;
    int index_;
};

class EncoderRelationForm : public QDialog {
    Q_OBJECT
public:
    EncoderRelationForm(EncoderRelationLink& link, QList<RelationInput> inputs,
                        EncoderRelationOptions options, QWidget* parent = nullptr);

    const EncoderRelation& relation() const { return relation_; }
    bool busy() const { return busy_; }

    // Reads the outputs and shows the first one (what showing the form does once).
    void loadOutputs();
    // Shows the output of a row of the list.
    void showOutput(int row);
    void selectButton(int button);
    // Routes the input at `inputIndex` (of relation().inputs()) into a button's channel.
    void routeInput(int button, int inputIndex);
    // A double-click on an input: into the selected button (the first when none is).
    void routeToSelected(int inputIndex);
    // The input a node of the input tree stands for (a crop's owner); -1 none.
    int inputIndexOf(const QTreeWidgetItem* item) const;
    bool acceptsDrops() const;

    // The menu items.
    void openVideo();
    void openOsd();
    void openMulticast();
    void openNetwork();
    void openUsers();
    void clearCurrent();
    void clearAll();

    QTreeWidget* DecTreeList = nullptr;
    QTreeWidget* tvCin = nullptr;
    std::array<SplitButton*, EncoderRelation::kButtons> buttons{};
    QMenu* ENCMenu = nullptr;
    QMenu* PopupMenu1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class SplitButton;
    // Runs a controller exchange unless one is running; false when it did not run.
    bool whileBusy(const std::function<void()>& work);
    void refreshButtons();
    void fillInputTree();
    void showResult(int result);
    // The address of the current output's card, or empty after telling the operator.
    QString cardAddress();
    int chosenButton() const;

    EncoderRelationLink& link_;
    EncoderRelation relation_;
    EncoderRelationOptions options_;
    bool busy_ = false;
    bool shownOnce_ = false;
};

// Runs the form modally; it closes only with "关闭".
void showEncoderRelationForm(EncoderRelationLink& link, QList<RelationInput> inputs,
                             EncoderRelationOptions options, QWidget* parent = nullptr);

}  // namespace vx::codecs
