#pragma once
// "输入信号配置": the input signal configuration dialog. One row per input channel with its
// number, its name, the device that feeds it (none, the default matrix, a matrix kind, or a
// stream media server) and the matrix output port wired to it. OK writes the rows back into
// the channels (storing them is the caller's task).

#include "main/sources/input_map_rules.h"

#include "foundation/ui/cn_translate_form.h"

#include <QList>

class QGroupBox;
class QPushButton;
class QTreeWidget;

namespace vx {

class ChannelData;

// What the device column offers besides "无" and "默认矩阵".
struct InputMapChoices {
    QList<ComType> enabledMatrices;  // first-level matrix kinds in use
    QList<StreamServerName> servers;
};

class VXInputMapForm : public CnTranslateForm {
    Q_OBJECT
public:
    static constexpr int kColInput = 0;
    static constexpr int kColName = 1;
    static constexpr int kColDevice = 2;
    static constexpr int kColPort = 3;
    static constexpr int kMaxPort = 65536;

    VXInputMapForm(QList<ChannelData*> channels, InputMapChoices choices,
                   QWidget* parent = nullptr);

    QGroupBox* grpInput = nullptr;
    QTreeWidget* lstInput = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The device list of the row being edited (the first selected row, else the current
    // one).
    QStringList deviceChoices() const;
    // "重置(&R)": every row to "无" and port 0.
    void resetRows();
    // "确定(&O)": applies every row to its channel in order, then accepts.
    void applyRows();

private:
    QList<ChannelData*> channels_;
    InputMapChoices choices_;
};

// Shows the dialog modally; true on OK.
bool showInputMapForm(const QList<ChannelData*>& channels, const InputMapChoices& choices,
                      QWidget* parent = nullptr);

}  // namespace vx
