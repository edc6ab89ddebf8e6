/*
 * Builds the about box, fills its labels from the edition's settings and turns clicks on the web
 * and e-mail labels into links to open. The constructor creates the widgets, and doTranslate()
 * writes the texts into them. A click reaches the form through an event filter; the label's text
 * as shown is then parsed, and only a text that passes the link checks goes to the opener. The
 * edition is held by reference, so it must outlive the form.
 */
#include "main/look/about_form.h"

#include "foundation/config/oem_config.h"
#include "foundation/lang/app_version.h"
#include "foundation/lang/edition_texts.h"
#include "foundation/lang/resource_texts.h"
#include "main/look/shell_texts.h"
#include "main/startup/app_title.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

namespace {
// Logo width in pixels from which the form widens to show the whole logo.
constexpr int kWideLogo = 400;
}

std::optional<QUrl> aboutWebLink(const QString& text) {
    // The scheme has to be written out in the text; a bare host name gives no link.
    if (!text.contains(QStringLiteral("://")))
        return std::nullopt;
    // Strict mode makes malformed text invalid, where the default mode would try to repair it.
    // Spaces around the address are trimmed first so that they do not count as errors.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The scheme list keeps other kinds, such as file links, from reaching the desktop's handler.
    // The host test refuses a scheme with nothing behind it.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QUrl> aboutMailLink(const QString& text, const QString& subject) {
    if (!text.contains(u'@'))
        return std::nullopt;
    QString link = text.trimmed();
    // The prefix is looked for anywhere in the text, in any letter case. Text that has it further
    // in gets no second one and is left to the scheme check below.
    if (!link.contains(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        link.prepend(QStringLiteral("mailto:"));
    QUrl url(link + QStringLiteral("?Subject=") + subject);
    if (url.scheme().toLower() != u"mailto")
        return std::nullopt;
    return url;
}

VXAboutForm::VXAboutForm(const OEMConfig& edition, QWidget* parent,
                         std::function<void(const QUrl&)> openUrl)
    : CnTranslateForm(parent), edition_(edition), openUrl_(std::move(openUrl)) {
    // An empty function would throw when called, so the desktop's handler takes its place here and
    // the click methods need no check.
    if (!openUrl_)
        openUrl_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    setObjectName(QStringLiteral("VXAboutForm"));
    setWindowTitle(QStringLiteral("关于软件"));
    auto* outer = new QVBoxLayout(this);
    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    outer->addWidget(imgLogo);
    auto* row = new QHBoxLayout();
    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    row->addWidget(imgIcon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    // Labels stack in the order of these calls, so moving a call moves its line in the box.
    auto label = [this, texts](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        texts->addWidget(l);
        return l;
    };
    lblCaption = label("lblCaption", QString());
    QFont big = lblCaption->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    lblCaption->setFont(big);
    lblVersion = label("lblVersion", QString());
    lblCopyright = label("lblCopyright", QStringLiteral("Copyright (C)"));
    lblWeb = label("lblWeb", QString());
    lblEmail = label("lblEmail", QString());
    lblExtra = label("lblExtra", QString());
    lblAddress = label("lblAddress", QString());
    for (QLabel* link : {lblWeb, lblEmail}) {
        link->setCursor(Qt::PointingHandCursor);
        QFont f = link->font();
        f.setUnderline(true);
        link->setFont(f);
        // QLabel has no clicked signal, so eventFilter() watches the two link labels for mouse
        // releases.
        link->installEventFilter(this);
    }
    row->addLayout(texts, 1);
    outer->addLayout(row);
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    outer->addWidget(btnClose, 0, Qt::AlignRight);
    // doTranslate() uses the labels without null checks, so they must all exist by this point.
    formCreated();

    imgIcon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    imgIcon->setVisible(edition.aboutShowIcon);
    applyLogo();
}

void VXAboutForm::doTranslate() {
    // The base class goes first so that the edition's texts, set below, have the last word.
    CnTranslateForm::doTranslate();
    lblCaption->setText(applicationTitle());
    lblVersion->setText(QStringLiteral("Ver ") + appVersion());
    // The copyright holder: the edition's copyright text, else its maker.
    if (!edition_.copyright.isEmpty())
        lblCopyright->setText(translateOEMText(edition_.copyright));
    else if (const QString maker = edition_.factory.trimmed(); !maker.isEmpty())
        lblCopyright->setText(QStringLiteral("Copyright (C) ") + translateOEMText(maker));
    // An empty field, or one of spaces only, leaves the label's present text in place.
    if (const QString web = edition_.webSite.trimmed(); !web.isEmpty())
        lblWeb->setText(translateOEMText(web));
    if (const QString mail = edition_.contact.trimmed(); !mail.isEmpty())
        lblEmail->setText(translateOEMText(mail));
    // Looks at the label rather than the edition's field, because the label's text is what
    // emailClicked() parses.
    if (!lblEmail->text().contains(u'@')) {
        // No address: a plain label.
        QFont f = lblEmail->font();
        f.setUnderline(false);
        lblEmail->setFont(f);
        lblEmail->setCursor(Qt::ArrowCursor);
    }
    // Unlike the fields around it, this one is set even when empty, which clears the label.
    lblExtra->setText(translateOEMText(edition_.extraInfo));
    if (const QString address = edition_.address.trimmed(); !address.isEmpty())
        lblAddress->setText(translateOEMText(address));
}

void VXAboutForm::applyLogo() {
    // A logo that is switched off and one that yields no image end alike: the label is hidden and
    // takes no room in the layout.
    const QImage logo = edition_.useLogo ? edition_.logo.toImage() : QImage();
    if (logo.isNull()) {
        imgLogo->hide();
        return;
    }
    imgLogo->setPixmap(QPixmap::fromImage(logo));
    imgLogo->setFixedHeight(logo.height());
    // A logo 399 wide leaves the form's width to the layout; one 400 wide makes 400 the minimum.
    if (logo.width() >= kWideLogo)
        setMinimumWidth(logo.width());
}

bool VXAboutForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == lblWeb)
            webClicked();
        else if (watched == lblEmail)
            emailClicked();
    }
    // The click is not consumed: the event still goes on to the base class and the label.
    return CnTranslateForm::eventFilter(watched, event);
}

void VXAboutForm::webClicked() {
    // The label's text is checked at each click; when it is no web address, the click does
    // nothing.
    if (const std::optional<QUrl> url = aboutWebLink(lblWeb->text()))
        openUrl_(*url);
}

void VXAboutForm::emailClicked() {
    const QString subject = shellText("SAboutSubject");
    if (const std::optional<QUrl> url = aboutMailLink(lblEmail->text(), subject))
        openUrl_(*url);
}

void showAboutForm(QWidget* parent) {
    // The form can live on the stack because exec() returns only after it is closed.
    VXAboutForm form(getOEMConfig(), parent);
    form.exec();
}

}  // namespace vx
