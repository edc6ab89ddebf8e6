/*
 * Checks the about box's link helpers and form, the application skins and the text of a language
 * list entry. The link helpers are called on their own first; then the form is built from an
 * edition's settings with a callback that stands in for opening links, so the clicks can be
 * followed without a browser. The skin tests work on the running application itself: they apply a
 * skin by name and compare the application's style sheet, palette and a drawn button with what the
 * library holds for that name. That state is shared by the whole test program, which is why the
 * last skin test clears the style sheet again.
 */
#include "main/look/about_form.h"
#include "main/look/language_list.h"
#include "main/look/skin_library.h"

#include "foundation/config/oem_config.h"
#include "foundation/lang/lang_mgr.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QToolButton>

using namespace vx;

namespace {

TEST(AboutLinks, OnlyHttpAndHttpsAddressesOpen) {
    struct Row {
        const char* text;
        bool opens;
    };
    const Row rows[] = {
        {"http://example.com", true},
        {"https://example.com/x?y=1", true},
        {"www.example.com", false},
        {"file:///etc/passwd", false},
        {"javascript://alert(1)", false},
        {"ftp://example.com", false},
        {"https://", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(aboutWebLink(QString::fromLatin1(r.text)).has_value(), r.opens) << r.text;
}

// A contact without "@" gives no link. The subject is deliberately not ASCII, and only the start
// of the address is compared, so how the subject is encoded is left open.
TEST(AboutLinks, MailLinkNeedsAnAddress) {
    EXPECT_FALSE(aboutMailLink(QStringLiteral("sales at example"), QStringLiteral("S")));
    const std::optional<QUrl> mail =
        aboutMailLink(QStringLiteral("a@example.com"), QStringLiteral("关于"));
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->scheme(), QStringLiteral("mailto"));
    EXPECT_TRUE(mail->toString().startsWith(QStringLiteral("mailto:a@example.com?Subject=")));
    // An address that already carries the scheme must not get a second one in front.
    const std::optional<QUrl> already =
        aboutMailLink(QStringLiteral("mailto:b@x.org"), QStringLiteral("S"));
    ASSERT_TRUE(already);
    EXPECT_FALSE(already->toString().contains(QStringLiteral("mailto:mailto:")));
}

TEST(AboutForm, ShowsTheEditionsTextsAndOpensOnlyRealLinks) {
    OEMConfig edition;
    // The blanks and the file scheme show that a site address is no link merely because the
    // edition fills it in.
    edition.webSite = QStringLiteral("  file:///etc/passwd ");
    edition.contact = QStringLiteral("nobody");
    edition.copyright = QStringLiteral("(C) Someone");
    QList<QUrl> opened;
    VXAboutForm form(edition, nullptr, [&opened](const QUrl& u) { opened << u; });
    EXPECT_EQ(form.lblCopyright->text(), QStringLiteral("(C) Someone"));
    EXPECT_TRUE(form.lblVersion->text().startsWith(QStringLiteral("Ver ")));
    // The handlers are called directly, so the form need not be shown; both have to return without
    // reaching the callback.
    form.webClicked();
    form.emailClicked();
    EXPECT_TRUE(opened.isEmpty());
    // isHidden() tells an explicit hide apart from a form that was simply not shown yet;
    // isVisible() would be false in both cases.
    EXPECT_TRUE(form.imgLogo->isHidden());
    EXPECT_FALSE(form.lblEmail->font().underline());  // no address: plain text
}

TEST(AboutForm, NamesTheCopyrightHolderFromTheEdition) {
    struct Row {
        const char* copyright;
        const char* factory;
        const char* shown;
    };
    const Row rows[] = {
        {"(C) Someone", "Maker", "(C) Someone"},
        {"", " Maker ", "Copyright (C) Maker"},
        {"", "", "Copyright (C)"},
    };
    for (const Row& r : rows) {
        OEMConfig edition;
        edition.copyright = QString::fromLatin1(r.copyright);
        edition.factory = QString::fromLatin1(r.factory);
        VXAboutForm form(edition, nullptr, [](const QUrl&) {});
        EXPECT_EQ(form.lblCopyright->text(), QString::fromLatin1(r.shown)) << r.factory;
    }
}

TEST(Skins, UnknownNamesKeepTheSkinInForce) {
    ASSERT_FALSE(SkinLibrary::names().isEmpty());
    const QString first = SkinLibrary::names().first();
    // The return value is the skin in force after the call, so an unknown name answers with the
    // skin applied before it.
    EXPECT_EQ(applySkinToApplication(first), first);
    EXPECT_EQ(applySkinToApplication(QStringLiteral("NoSuchSkin")), first);
    EXPECT_EQ(currentSkinName(), first);
    EXPECT_TRUE(SkinLibrary::find(QStringLiteral("office2007black")).has_value());
}

TEST(Skins, EachRestylesTheApplicationWithItsPaletteAndStyleSheet) {
    QWidget frame;
    auto* header = new QToolButton(&frame);
    // Set before a skin is applied, because a style sheet rule that selects by property is matched
    // when the widget is polished, not when the property changes later.
    header->setProperty("navHeader", true);
    // Starts as an invalid colour, which equals no grabbed pixel, so the first skin passes the
    // comparison with its predecessor.
    QColor seen;
    for (const QString& name : SkinLibrary::names()) {
        const std::optional<Skin> skin = SkinLibrary::find(name);
        ASSERT_TRUE(skin.has_value());
        ASSERT_EQ(applySkinToApplication(name), name);
        EXPECT_EQ(qApp->styleSheet(), skin->styleSheet) << name.toStdString();
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), skin->palette.color(QPalette::Window));
        // The header is drawn in the skin's frame colour.
        header->ensurePolished();
        const QImage shot = header->grab().toImage();
        // Middle column, third row from the bottom: a 20 x 20 image is read at (10, 17).
        const QColor middle = shot.pixelColor(shot.width() / 2, shot.height() - 3);
        EXPECT_EQ(middle, skin->palette.color(QPalette::Button)) << name.toStdString();
        // Only neighbours in the list are compared; two skins further apart may share a colour.
        EXPECT_NE(middle, seen) << name.toStdString() << " looks like the skin before";
        seen = middle;
    }
    qApp->setStyleSheet(QString());
}

TEST(LanguageItems, NameAndNativeNameWithTheTerritoryNamedInFull) {
    LanguageInfo tw{1028, QStringLiteral("Chinese (Traditional)"), QString()};
    const QString item = languageItemText(tw);
    EXPECT_TRUE(item.startsWith(QStringLiteral("Chinese (Traditional) - ")));
    EXPECT_TRUE(item.contains(QStringLiteral("中国台湾"))) << item.toStdString();
    // A code without a known language leaves the native name empty, while the separator stays.
    LanguageInfo unknown{9999, QStringLiteral("X"), QString()};
    EXPECT_EQ(languageItemText(unknown), QStringLiteral("X - "));
}

}  // namespace
