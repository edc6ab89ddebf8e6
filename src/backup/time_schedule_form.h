#pragma once
// The power sequencer dialog: whether the four power buttons are shown, their captions and
// the command texts they send. The texts of buttons 3 and 4 are masked.

#include "foundation/ui/cn_translate_form.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {
class TimeSheduleConfig;
}

namespace vx::backup {

class TimeScheduleForm : public CnTranslateForm {
    Q_OBJECT
public:
    // OK stores the trimmed texts and the check box in `config` and saves it with `save`.
    TimeScheduleForm(TimeSheduleConfig& config, std::function<bool()> save, QWidget* parent = nullptr);
    void accept() override;

    QCheckBox* chkShow = nullptr;
    std::array<QLineEdit*, 4> edCaption{};
    std::array<QLineEdit*, 4> edCommand{};
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void updateHints() override;
    QString translationName() const override { return QStringLiteral("TFrmTimeSchedule"); }

private:
    TimeSheduleConfig& config_;
    std::function<bool()> save_;
    std::array<QLabel*, 8> labels_{};
};

}  // namespace vx::backup
