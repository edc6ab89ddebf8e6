#pragma once
// "系统设置": three console switches: touch-screen mode, decoder-card pre-connect (shown, not
// changeable here) and the command channel of network cards (network or controller).

#include <QDialog>
#include <functional>

class QCheckBox;
class QPushButton;

namespace vx::codecs {

class SystemSetForm : public QDialog {
    Q_OBJECT
public:
    SystemSetForm(bool touchMode, bool preConnect, bool networkMode, QWidget* parent = nullptr);
    QCheckBox* cbTouchMode = nullptr;
    QCheckBox* cbPreConnect = nullptr;
    QCheckBox* cbUseNet = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnClose = nullptr;
};

// The three flags are copied back only on OK.
bool showSystemSetForm(bool& touchMode, bool& preConnect, bool& networkMode,
                       QWidget* parent = nullptr, const std::function<int(QDialog&)>& exec = {});

}  // namespace vx::codecs
