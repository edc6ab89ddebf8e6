#pragma once
// The preview preference dialog ("预览偏好设置"): per decoder channel, low delay or high
// fluency. The list it edits holds lines name=value, "0" for low delay and anything else
// for high fluency; on OK it is rewritten with "0" and "1".

#include <QDialog>
#include <QStringList>
#include <functional>
#include <vector>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace vx::codecs {

// The rows and the rules of the dialog, without widgets.
class PreLikeChoices {
public:
    struct Row {
        QString name;
        bool lowDelay = false;
    };
    explicit PreLikeChoices(const QStringList& lines);

    const std::vector<Row>& rows() const { return rows_; }
    // Writes the choice into the row and, with autoFollow, into every row after it.
    void choose(int row, bool lowDelay, bool autoFollow);
    QStringList lines() const;

private:
    std::vector<Row> rows_;
};

class PreLikeCfgForm : public QDialog {
    Q_OBJECT
public:
    explicit PreLikeCfgForm(const QStringList& lines, QWidget* parent = nullptr);

    QTreeWidget* lstSceneList = nullptr;
    QRadioButton* btnLowDelayTime = nullptr;
    QRadioButton* btnHighFluency = nullptr;
    QCheckBox* chkAuto = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    const PreLikeChoices& choices() const { return choices_; }

protected:
    // Opens centred over its parent's window (on the screen without one), its frame inside
    // the available area of that screen.
    void showEvent(QShowEvent* event) override;

private:
    void onSelection();
    void onChoice();
    void showRows();

    PreLikeChoices choices_;
    bool updating_ = false;
    bool placed_ = false;
};

// Runs the dialog over the list (through `exec`, which tests replace); true on OK, the list
// then rewritten.
bool showPreLikeCfgForm(QStringList& lines, QWidget* parent = nullptr,
                        const std::function<int(QDialog&)>& exec = {});

}  // namespace vx::codecs
