#pragma once
// The matrix panels of the navigation bar: "矩阵切换" (switch an input to an output by hand),
// "矩阵输入" (the inputs of one matrix as a list to double-click or drag onto the wall) and
// "矩阵面板" (the keypad of a matrix driven by its own keys). Each shows the matrix layer
// (MatrixConsole) and follows its changes.

#include "drivers/matrix/matrix_console.h"

#include <QIcon>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace vx::matrix {

class MatrixCtrlPanel : public QWidget {
    Q_OBJECT
public:
    explicit MatrixCtrlPanel(MatrixConsole& console, QWidget* parent = nullptr);

    void refresh();
    QComboBox* kinds() const { return cbbMatrixCtrl_; }
    QComboBox* inputs() const { return cbbMatrixCtrlIn_; }
    QComboBox* outputs() const { return cbbMatrixCtrlOut_; }
    QCheckBox* avSync() const { return chkMatrixAVSync2_; }
    // "切换至输出": the chosen input to the chosen output; false when nothing was sent.
    bool switchToOutput();
    // "..." beside the input and the output: asks for a new name.
    void renameInput();
    void renameOutput();

private:
    void fillNames();
    std::optional<ComType> currentKind() const;

    MatrixConsole& console_;
    QComboBox* cbbMatrixCtrl_;
    QComboBox* cbbMatrixCtrlIn_;
    QComboBox* cbbMatrixCtrlOut_;
    QCheckBox* chkMatrixAVSync2_;
    QPushButton* btnMatrixCtrl_;
    bool loading_ = false;
};

class MatrixInputPanel : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // Shows input N of a kind on what is selected on the wall.
        std::function<void(ComType, int)> switchInput;
        // The batch rename of the chosen kind's input names.
        std::function<void(ComType)> batchRename;
        bool showIndex = false;  // "%d.%s" items
        // Makes the list (the console's drag-enabled source list); a plain list when unset.
        std::function<QTreeWidget*(QWidget*)> makeTree;
        // The icon of an image index of the input lists (none: no icons).
        std::function<QIcon(int image)> icon;
        // Whether the input the matrix input feeds is shown on the wall (drawn in red).
        std::function<bool(ComType, int input)> inUse;
    };

    MatrixInputPanel(MatrixConsole& console, Hooks hooks, QWidget* parent = nullptr);

    void refresh();
    QComboBox* kinds() const { return cbbMatrixInput_; }
    QTreeWidget* tree() const { return tvMatrixInput_; }
    std::optional<ComType> currentKind() const;
    // The 1-based input of the selected item; 0 when none.
    int currentInput() const;
    // Double-click: the selected input onto the wall's selection.
    void activate();
    // Draws the inputs whose input is on the wall in red (after every change of the wall).
    void highlightUsed();

private:
    MatrixConsole& console_;
    Hooks hooks_;
    QComboBox* cbbMatrixInput_;
    QPushButton* btnBatchRename_;
    QTreeWidget* tvMatrixInput_;
    bool loading_ = false;
};

// The keypad: placed by keypadLayout(), rebuilt when the matrix layer changes or the panel's
// width does. Its size hint is as tall as the keypad, so a host can open tall enough.
class MatrixKeypadPanel : public QWidget {
    Q_OBJECT
public:
    explicit MatrixKeypadPanel(MatrixConsole& console, QWidget* parent = nullptr);
    ~MatrixKeypadPanel() override;

    void rebuild();
    bool hasKeypad() const { return keypad_ != nullptr; }
    const RemoteCtrl* keypad() const { return keypad_.get(); }
    QSize sizeHint() const override;

Q_SIGNALS:
    void keypadChanged(bool present);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    MatrixConsole& console_;
    std::unique_ptr<RemoteCtrl> keypad_;
    QList<QWidget*> controls_;
    int builtWidth_ = -1;
    int keypadHeight_ = 0;
};

// Where the keypad's controls go in a panel of a given client width.
struct KeypadPlace {
    const RemoteItem* item;
    int left;
    int top;
    int width;
    int height;
};
struct KeypadLayout {
    int panelHeight = 0;
    std::vector<KeypadPlace> places;
};
KeypadLayout keypadLayout(const RemoteCtrl& keypad, int clientWidth);

}  // namespace vx::matrix
