/*
 * Checks the way of a channel logo from its settings to a 256 x 32 mask and the packed bytes of
 * that mask, along with the preview, the settings file and the edit form. Masks are compared
 * through getMaskBytes, which reduces an image to its set and unset pixels. The form tests rely on
 * the form rendering into a mask of its own, which the caller's item does not see until edited()
 * is taken over.
 */
#include "main/cells/chl_flags.h"
#include "main/cells/chl_flag_form.h"

#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QPushButton>

using namespace vx;

namespace {

const QRgb kWhite = qRgb(255, 255, 255);

// A row takes 256 / 8 = 32 bytes, so pixel (x, y) lands in byte y * 32 + x / 8 at bit x % 8. For
// (9, 0) that is byte 1, bit 1.
TEST(LogoMaskBytes, LeftmostPixelIsTheLowestBit) {
    QImage mask = blankLogoMask();
    mask.setPixel(0, 0, kWhite);            // byte 0, bit 0
    mask.setPixel(7, 0, kWhite);            // byte 0, bit 7
    mask.setPixel(9, 0, kWhite);            // byte 1, bit 1
    mask.setPixel(255, 0, kWhite);          // byte 31, bit 7
    mask.setPixel(0, 1, kWhite);            // byte 32 (the next row), bit 0
    mask.setPixel(250, 31, qRgb(1, 0, 0));  // not black: set; byte 31 * 32 + 31, bit 2
    const QByteArray bytes = getMaskBytes(mask);
    ASSERT_EQ(bytes.size(), kLogoMaskBytes);
    QByteArray expected(kLogoMaskBytes, '\0');
    // Two pixels share this byte: bit 0 gives 0x01 and bit 7 gives 0x80.
    expected[0] = char(0x81);
    expected[1] = char(0x02);
    expected[31] = char(0x80);
    expected[32] = char(0x01);
    expected[31 * 32 + 31] = char(0x04);
    EXPECT_EQ(bytes, expected);
}

TEST(PictureLogo, SetsThePixelsThatDifferFromTheBottomLeftColour) {
    // A uniform light background with a dark 3 x 2 shape.
    QImage picture(256, 32, QImage::Format_RGB32);
    picture.fill(qRgb(200, 200, 200));
    for (int y = 4; y < 6; ++y) {
        for (int x = 10; x < 13; ++x)
            picture.setPixel(x, y, qRgb(20, 20, 20));
    }
    // Within the tolerance of 30: stays unset.
    picture.setPixel(100, 10, qRgb(210, 210, 210));
    QImage mask = blankLogoMask();
    // The picture has the size of the mask, so coordinates match one to one. The reference colour
    // is the light grey at the bottom left, and the dark shape of 3 x 2 = 6 pixels is far enough
    // from it to be set.
    renderPictureLogo(mask, picture, false);
    int set = 0;
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x)
            set += (mask.pixel(x, y) & 0xFFFFFF) != 0;
    }
    EXPECT_EQ(set, 6);
    // The mask strips the alpha byte, which is 0xFF for an opaque pixel and would make black
    // differ from 0.
    EXPECT_NE(mask.pixel(10, 4) & 0xFFFFFF, 0u);
    EXPECT_EQ(mask.pixel(100, 10) & 0xFFFFFF, 0u);
}

TEST(PictureLogo, OutsideASmallerPictureReadsAsWhite) {
    QImage picture(100, 20, QImage::Format_RGB32);
    picture.fill(Qt::black);  // black reference
    QImage mask = blankLogoMask();
    // Without stretching, a mask pixel beyond the 100 x 20 picture counts as white. Against the
    // black reference it differs, so the area to the right and below gets set.
    renderPictureLogo(mask, picture, false);
    EXPECT_EQ(mask.pixel(50, 10) & 0xFFFFFF, 0u);   // inside, same as the reference
    EXPECT_NE(mask.pixel(100, 10) & 0xFFFFFF, 0u);  // right of it
    EXPECT_NE(mask.pixel(50, 20) & 0xFFFFFF, 0u);   // below it
    // Stretched, the picture covers the mask: nothing is set.
    QImage stretched = blankLogoMask();
    renderPictureLogo(stretched, picture, true);
    EXPECT_EQ(getMaskBytes(stretched), QByteArray(kLogoMaskBytes, '\0'));
}

TEST(LogoPreview, UnsetPixelsShowACheckerboardOrTheBackground) {
    QImage mask = blankLogoMask();
    mask.setPixel(0, 0, kWhite);
    // Colours are numbers with red in the low byte, so 0x0000FF is red and 0xFF0000 is blue. With
    // the last argument false the blue background is ignored and squares of 8 pixels show instead.
    const QImage checker = renderLogoPreview(mask, 0x0000FF, 0xFF0000, false);
    EXPECT_EQ(checker.pixel(0, 0), qRgb(255, 0, 0));         // red foreground
    EXPECT_EQ(checker.pixel(1, 0), qRgb(0xC0, 0xC0, 0xC0));  // square (0, 0): grey
    EXPECT_EQ(checker.pixel(8, 0), qRgb(255, 255, 255));     // square (1, 0): white
    const QImage filled = renderLogoPreview(mask, 0x0000FF, 0xFF0000, true);
    EXPECT_EQ(filled.pixel(1, 0), qRgb(0, 0, 255));  // blue background
}

TEST(ChlFlagMgr, KeepsEveryChannelsSettingsInItsFile) {
    test::TempDataRoot root;
    const QString file = root.file(QStringLiteral("Config/00-00-00-00/ChlFlags.dat"));
    {
        ChlFlagMgr mgr;
        mgr.setFileName(file);
        // The first item is filled completely before the second add, so nothing here depends on
        // earlier references staying valid while the list grows.
        ChlFlagItem& a = mgr.items.add();
        a.chlIdx = 3;
        a.subChlIdx = 1;
        a.x = 40;
        a.foreColor = 0x0000FF;
        a.useBackColor = true;
        a.text = QStringLiteral("新闻");
        a.fontName = QStringLiteral("DejaVu Sans");
        a.fontSize = 14;
        a.fontStyle = 1;
        ChlFlagItem& b = mgr.items.add();
        b.chlIdx = 5;
        b.textMode = false;
        // The picture is kept at its own size, not scaled to the 256 x 32 of the mask.
        b.userBmp = QImage(16, 8, QImage::Format_RGB32);
        b.userBmp.fill(Qt::red);
        ASSERT_TRUE(mgr.save());
    }
    // A new manager starts without the items above, so what it finds after load came from the
    // file.
    ChlFlagMgr back;
    back.setFileName(file);
    ASSERT_TRUE(back.load());
    ASSERT_EQ(back.items.count(), 2);
    const ChlFlagItem* a = back.items.find(3, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->x, 40);
    EXPECT_EQ(a->y, 8);  // the default
    EXPECT_EQ(a->foreColor, 0x0000FF);
    EXPECT_TRUE(a->useBackColor);
    EXPECT_EQ(a->text, QStringLiteral("新闻"));
    EXPECT_EQ(a->fontName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(a->fontSize, 14);
    EXPECT_EQ(a->fontStyle, 1u);
    // The sub-channel of this item was not set and is found as 0.
    const ChlFlagItem* b = back.items.find(5, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->textMode);
    ASSERT_EQ(b->userBmp.size(), QSize(16, 8));
    EXPECT_EQ(b->userBmp.pixel(3, 3), qRgb(255, 0, 0));
    // Both numbers must match: channel 5 exists, but not with sub-channel 1. A miss is null from
    // find and -1 from indexOf.
    EXPECT_EQ(back.items.find(5, 1), nullptr);
    EXPECT_EQ(back.items.indexOf(9, 9), -1);
}

TEST(ChlFlagForm, CancelKeepsTheLogoAndItsMask) {
    ChlFlagItem item;
    item.text = QStringLiteral("AB");
    item.mask = blankLogoMask();
    item.mask.setPixel(5, 5, kWhite);  // the mask of the last sent logo
    // Taken before the form exists, so a form that drew into the item's own mask would show up as
    // a difference.
    const QByteArray before = getMaskBytes(item.mask);
    {
        VXChlFlagForm form(item, true);
        form.edtText->setText(QStringLiteral("A much longer logo text"));
        EXPECT_NE(getMaskBytes(form.workingMask()), before);  // the preview followed
        form.reject();
    }
    EXPECT_EQ(item.text, QStringLiteral("AB"));
    EXPECT_EQ(getMaskBytes(item.mask), before);
}

TEST(ChlFlagForm, OkGivesTheSettingsWithTheirRendering) {
    ChlFlagItem item;
    VXChlFlagForm form(item, false, nullptr, [] { return QString(); });
    form.edtText->setText(QStringLiteral("TV"));
    const ChlFlagItem edited = form.edited();
    EXPECT_EQ(edited.text, QStringLiteral("TV"));
    // The returned mask must equal a new rendering of the returned settings. The check after it
    // rules out that both are merely blank.
    EXPECT_EQ(getMaskBytes(edited.mask), getMaskBytes(renderLogoMask(edited)));
    EXPECT_NE(getMaskBytes(edited.mask), QByteArray(kLogoMaskBytes, '\0'));
    EXPECT_FALSE(form.shown());
}

}  // namespace
