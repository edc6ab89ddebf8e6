#pragma once
// "关于软件": the about box. Application title, version, the edition's copyright, web
// address, e-mail, extra information and postal address; the program icon when the edition
// asks for it and the edition's logo above. The web label opens only http and https
// addresses; the e-mail label opens a mail link when it holds an address.

#include "foundation/ui/cn_translate_form.h"

#include <QUrl>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace vx {

class OEMConfig;

// What a click on the web label opens: the text as an http or https address; nullopt for
// anything else (no "://", other schemes).
std::optional<QUrl> aboutWebLink(const QString& text);
// What a click on the e-mail label opens: "mailto:" + the address (unless it already starts
// so) + "?Subject=" + the subject; nullopt when the text holds no "@".
std::optional<QUrl> aboutMailLink(const QString& text, const QString& subject);

class VXAboutForm : public CnTranslateForm {
    Q_OBJECT
public:
    // `openUrl` opens a link (the desktop's handler unless a test gives another).
    explicit VXAboutForm(const OEMConfig& edition, QWidget* parent = nullptr,
                         std::function<void(const QUrl&)> openUrl = {});

    QLabel* lblCaption = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCopyright = nullptr;
    QLabel* lblWeb = nullptr;
    QLabel* lblEmail = nullptr;
    QLabel* lblExtra = nullptr;
    QLabel* lblAddress = nullptr;
    QLabel* imgIcon = nullptr;
    QLabel* imgLogo = nullptr;
    QPushButton* btnClose = nullptr;

    void webClicked();
    void emailClicked();

protected:
    void doTranslate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLogo();

    const OEMConfig& edition_;
    std::function<void(const QUrl&)> openUrl_;
};

// Shows the about box modally.
void showAboutForm(QWidget* parent);

}  // namespace vx
