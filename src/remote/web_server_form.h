#pragma once
// The dialog "后台服务": switches the web control server on and off, sets its port (taking
// effect at the next start), sets the access key, shows where both remote-control listeners
// run or why they could not start, who may call them (the entries of the settings it ignores
// named), that they are for a trusted network, and opens the control page.

#include "foundation/ui/cn_translate_form.h"
#include "remote/remote_access.h"

#include <QUrl>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vx::remote {

class SoapServer;
class WebControlServer;

// What the dialog reads and stores.
struct WebFormSettings {
    bool use = true;
    int port = 80;
    AccessSettings access;
};

class WebServerForm : public CnTranslateForm {
    Q_OBJECT
public:
    // `service` may be null (not started in this edition).
    WebServerForm(WebControlServer& server, const SoapServer* service, WebFormSettings settings,
                  bool isAdmin, QWidget* parent = nullptr);

    // Opens the page's address (the desktop's handler unless set).
    void setOpenUrl(std::function<void(const QUrl&)> open) { openUrl_ = std::move(open); }
    // The settings as the dialog left them (after OK).
    const WebFormSettings& settings() const { return settings_; }
    // The page's address as "打开控制网页" opens it.
    QUrl pageUrl() const;

    QCheckBox* useBox() const { return useBox_; }
    QSpinBox* portEdit() const { return portEdit_; }
    QLineEdit* keyEdit() const { return keyEdit_; }
    QPushButton* openButton() const { return openButton_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* warningLabel() const { return warning_; }
    QLabel* trustedLabel() const { return trusted_; }

    void accept() override;
    void done(int result) override;

protected:
    void doTranslate() override;

private:
    void updateControls();
    void openPage();
    QString statusText() const;

    WebControlServer& server_;
    const SoapServer* service_;
    WebFormSettings settings_;
    bool admin_;
    std::function<void(const QUrl&)> openUrl_;
    QGroupBox* group_ = nullptr;
    QCheckBox* useBox_ = nullptr;
    QLabel* portLabel_ = nullptr;
    QSpinBox* portEdit_ = nullptr;
    QLabel* keyLabel_ = nullptr;
    QLineEdit* keyEdit_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* warning_ = nullptr;
    QLabel* trusted_ = nullptr;  // the page and the service are for a trusted network
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The address the page is opened at: the first address it listens on (127.0.0.1, or [::1],
// for one that stands for every address); the port only when it is not 80.
QUrl webPageUrl(int port, const QList<QHostAddress>& listening);
QUrl webPageUrl(int port, const AccessSettings& access);

}  // namespace vx::remote
