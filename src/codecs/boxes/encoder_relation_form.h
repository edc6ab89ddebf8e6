#pragma once
// "视频源选择": the encoder outputs of the wall controller on the left, the four split-screen
// buttons of the chosen output in the middle (each shows the input its channel carries), the
// controller's inputs on the right. Dragging an input onto a button, or double-clicking it,
// routes it into that channel. The menus of the buttons and of the output list open the
// encoder's video, on-screen text, multicast, network and account settings.
//
// Controller exchanges run off the window's thread, one after another, in the order the
// operator asked for them; while any runs the form is busy (its lists and buttons grey, the
// status line says it talks to the controller, menus and drops are refused) and the window
// keeps painting. Closing the form cancels what has not finished: nothing runs after. The
// settings dialogs talk to the card on their own workers.

#include "codecs/boxes/box_worker.h"
#include "codecs/boxes/encoder_relation.h"

#include <QDialog>
#include <QPushButton>
#include <array>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace vx {
class ControllerChannel;
}

namespace vx::codecs {

// Where the form's exchanges run: off the window's thread, one after another. `work` gets the
// link there; `done` runs later on the window's thread unless cancel() came first.
class EncoderRelationRunner {
public:
    virtual ~EncoderRelationRunner() = default;
    virtual void run(std::function<void(EncoderRelationLink&)> work,
                     std::function<void()> done) = 0;
    virtual void cancel() = 0;
};

// Over a controller channel: a controller sequence worker of the form's own.
std::unique_ptr<EncoderRelationRunner> controllerRelationRunner(ControllerChannel& channel);
// A link whose calls may be made from any thread, on a worker thread of the form's own.
std::unique_ptr<EncoderRelationRunner> linkRelationRunner(EncoderRelationLink& link);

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
    // The form reads and routes through the controller's channel.
    EncoderRelationForm(ControllerChannel& controller, QList<RelationInput> inputs,
                        EncoderRelationOptions options, QWidget* parent = nullptr);
    // Through a link whose calls may be made from any thread.
    EncoderRelationForm(EncoderRelationLink& link, QList<RelationInput> inputs,
                        EncoderRelationOptions options, QWidget* parent = nullptr);
    ~EncoderRelationForm() override;

    const EncoderRelation& relation() const { return relation_; }
    // Exchanges are running or queued.
    bool busy() const { return pending_ > 0; }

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
    QLabel* lblBusy = nullptr;

Q_SIGNALS:
    // Every exchange asked for has finished.
    void idle();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    friend class SplitButton;
    EncoderRelationForm(std::unique_ptr<EncoderRelationRunner> runner,
                        QList<RelationInput> inputs, EncoderRelationOptions options,
                        QWidget* parent);
    // Runs an exchange off the window's thread with the form busy; `apply` later here.
    void exchange(std::function<void(EncoderRelationLink&)> work, std::function<void()> apply);
    void setPending(int pending);
    void refreshButtons();
    void fillInputTree();
    void showResult(int result);
    // Reads what the channels of the output shown carry.
    void readChannels();
    // The address of the current output's card for `then`, or nothing after telling the
    // operator.
    void withCardAddress(std::function<void(const QString&)> then);
    int chosenButton() const;

    EncoderRelation relation_;
    EncoderRelationOptions options_;
    std::unique_ptr<EncoderRelationRunner> runner_;
    int pending_ = 0;
    bool shownOnce_ = false;
};

// Runs the form modally over the controller's channel; it closes only with "关闭".
void showEncoderRelationForm(ControllerChannel& controller, QList<RelationInput> inputs,
                             EncoderRelationOptions options, QWidget* parent = nullptr);

}  // namespace vx::codecs
