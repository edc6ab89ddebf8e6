/*
 * Holds the channel logos, stores them through property tables, and turns a logo into a black and
 * white mask. getChlFlagMgr() loads the manager for the current device folder, and ChlFlags finds
 * an item in it by channel and subchannel. renderLogoMask() draws either text or a picture in
 * white on black; getMaskBytes() packs such a mask into bits, and renderLogoPreview() colours it
 * for display. Both treat every pixel that is not black as part of the logo.
 */
#include "main/cells/chl_flags.h"

#include "foundation/config/property_table.h"
#include "foundation/settings/device_paths.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QtEndian>
#include <memory>

namespace vx {

namespace {

// The order fixes the bits of fontStyle: bold 1, italic 2, underline 4 and strikeout 8, as
// logoFont() tests them.
constexpr const char* kFontStyles[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
constexpr int kScreenDpi = 96;
constexpr int kPointsPerInch = 72;
constexpr int kColorTolerance = 30;

bool isBlack(QRgb p) {
    // The top byte is alpha and is left out, because opaque black is 0xFF000000.
    return (p & 0x00FFFFFF) == 0;
}

std::unique_ptr<ChlFlagMgr>& mgrSlot() {
    // Created on first use and shared by getChlFlagMgr() and freeChlFlagMgr().
    static std::unique_ptr<ChlFlagMgr> slot;
    return slot;
}

}  // namespace

ChlFlagItem::ChlFlagItem() : mask(blankLogoMask()) {}

QFont ChlFlagItem::logoFont() const {
    QFont f(fontName);
    // Qt accepts only point sizes above 0.
    f.setPointSize(std::max(1, fontSize));
    f.setBold(fontStyle & 1u);
    f.setItalic(fontStyle & 2u);
    f.setUnderline(fontStyle & 4u);
    f.setStrikeOut(fontStyle & 8u);
    return f;
}

void ChlFlagItem::declareProperties(PropertyTable& t) {
    t.add(QStringLiteral("ChlIdx"), chlIdx);
    t.add(QStringLiteral("SubChlIdx"), subChlIdx);
    t.add(QStringLiteral("X"), x);
    t.add(QStringLiteral("Y"), y);
    t.add(QStringLiteral("ForeColor"), foreColor);
    t.add(QStringLiteral("BackColor"), backColor);
    t.add(QStringLiteral("UseBackColor"), useBackColor);
    t.add(QStringLiteral("TextMode"), textMode);
    t.add(QStringLiteral("AutoSize"), autoSize);
    // The font as its sub-properties; the height in pixels of a 96-dpi screen, negative.
    t.add(
        QStringLiteral("Font.Height"),
        [this] { return -((fontSize * kScreenDpi + kPointsPerInch / 2) / kPointsPerInch); },
        [this](const int& h) {
            // Either sign is accepted, and 0 leaves the size alone. Adding half the divisor rounds
            // both ways: 10 points become (960 + 36) / 72 = 13 pixels, stored as -13, and come
            // back as (936 + 48) / 96 = 10.
            const int pixels = h < 0 ? -h : h;
            if (pixels > 0)
                fontSize = std::max(1, (pixels * kPointsPerInch + kScreenDpi / 2) / kScreenDpi);
        });
    t.add(QStringLiteral("Font.Name"), fontName);
    t.addSet(QStringLiteral("Font.Style"), fontStyle, SetMembers{kFontStyles});
    t.add(QStringLiteral("Text"), text);
    // A bitmap's record: a 4-byte length and the bitmap file.
    t.addData(
        QStringLiteral("UserBmp.Data"),
        [this]() -> std::optional<QByteArray> {
            // Without a picture there is no record to give.
            if (userBmp.isNull())
                return std::nullopt;
            QByteArray bmp;
            QBuffer buffer(&bmp);
            buffer.open(QIODevice::WriteOnly);
            userBmp.save(&buffer, "BMP");
            QByteArray out(4, '\0');
            qToLittleEndian<quint32>(quint32(bmp.size()), out.data());
            return out + bmp;
        },
        [this](QByteArray bytes) {
            if (bytes.size() < 4)
                return;
            const quint32 size = qFromLittleEndian<quint32>(bytes.constData());
            // A record that claims more bytes than follow its length is ignored and the present
            // picture stays. Bytes beyond the stated length are not read.
            if (size > quint32(bytes.size() - 4))
                return;
            userBmp = QImage::fromData(bytes.mid(4, qsizetype(size)), "BMP");
        });
}

int ChlFlags::indexOf(int channel, int subChannel) const {
    // The first item matching both numbers wins; -1 means none, which find() turns into null.
    for (int i = 0; i < count(); ++i) {
        if (at(i).chlIdx == channel && at(i).subChlIdx == subChannel)
            return i;
    }
    return -1;
}

ChlFlagItem* ChlFlags::find(int channel, int subChannel) {
    const int i = indexOf(channel, subChannel);
    return i < 0 ? nullptr : &at(i);
}

void ChlFlagMgr::declareProperties(PropertyTable& t) {
    DataComponent::declareProperties(t);
    t.add(QStringLiteral("Items"), items);
}

ChlFlagMgr& getChlFlagMgr() {
    std::unique_ptr<ChlFlagMgr>& slot = mgrSlot();
    const QString file = QDir(getDeviceConfigPath()).filePath(QStringLiteral("ChlFlags.dat"));
    // A change of device folder replaces the manager and destroys the old one, so a reference from
    // an earlier call must not be kept across such a change or across freeChlFlagMgr().
    if (!slot || slot->fileName() != file) {
        slot = std::make_unique<ChlFlagMgr>();
        slot->setFileName(file);
        slot->load();
    }
    return *slot;
}

void freeChlFlagMgr() {
    mgrSlot().reset();
}

QImage blankLogoMask() {
    QImage mask(kLogoMaskWidth, kLogoMaskHeight, QImage::Format_RGB32);
    mask.fill(Qt::black);
    return mask;
}

void renderTextLogo(QImage& mask, const QString& text, const QFont& font) {
    QPainter p(&mask);
    // Smoothing is switched off on painter and font alike, since grey edge pixels would count as
    // logo in the mask.
    p.setRenderHint(QPainter::TextAntialiasing, false);
    QFont f = font;
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, mask.width(), mask.height()), Qt::AlignLeft | Qt::AlignTop, text);
}

void renderPictureLogo(QImage& mask, const QImage& picture, bool autoSize) {
    if (picture.isNull())
        return;
    // Scaling stretches the picture to the whole mask without keeping its proportions. The fast
    // method picks existing pixels and so blends no new colours into the edges.
    const QImage source =
        (autoSize ? picture.scaled(mask.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                  : picture)
            .convertToFormat(QImage::Format_RGB32);
    // The bottom left pixel stands for the picture's background colour.
    const QRgb reference = source.pixel(0, source.height() - 1);
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            // Where an unscaled picture is smaller than the mask, the rest is compared as if it
            // were white.
            const QRgb p = source.valid(x, y) ? source.pixel(x, y) : qRgb(255, 255, 255);
            const int diff = std::abs(qRed(p) - qRed(reference)) +
                             std::abs(qGreen(p) - qGreen(reference)) +
                             std::abs(qBlue(p) - qBlue(reference));
            // The three channel differences are added up: 10 + 10 + 10 = 30 is still background,
            // while 31 becomes logo.
            if (diff > kColorTolerance)
                mask.setPixel(x, y, qRgb(255, 255, 255));
        }
    }
}

QImage renderLogoMask(const ChlFlagItem& item) {
    // Both renderers only add white, so each rendering has to start from a blank mask. A missing
    // picture leaves it blank.
    QImage mask = blankLogoMask();
    if (item.textMode)
        renderTextLogo(mask, item.text, item.logoFont());
    else
        renderPictureLogo(mask, item.userBmp, item.autoSize);
    return mask;
}

QByteArray getMaskBytes(const QImage& mask) {
    // Counts on a width that is a multiple of 8.
    const int groups = mask.width() / 8;
    QByteArray out(mask.width() * mask.height() / 8, '\0');
    for (int y = 0; y < mask.height(); ++y) {
        for (int i = 0; i < groups; ++i) {
            quint8 byte = 0;
            for (int j = 0; j < 8; ++j) {
                // The leftmost pixel takes the lowest bit. In a mask 256 wide, the pixel x = 9, y
                // = 1 lands in byte 32 + 1 = 33 as bit 1, value 2.
                if (!isBlack(mask.pixel(8 * i + j, y)))
                    byte |= quint8(1u << j);
            }
            out[(mask.width() * y) / 8 + i] = char(byte);
        }
    }
    return out;
}

QImage renderLogoPreview(const QImage& mask, TColor fore, TColor back, bool useBackColor) {
    QImage out(mask.size(), QImage::Format_RGB32);
    const QRgb foreRgb = toQColor(fore).rgb();
    const QRgb backRgb = toQColor(back).rgb();
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            QRgb p;
            // With no background colour, squares of 8 pixels alternate to suggest transparency:
            // (0, 0) is grey, (8, 0) white and (8, 8) grey again.
            if (!isBlack(mask.pixel(x, y)))
                p = foreRgb;
            else if (useBackColor)
                p = backRgb;
            else
                p = ((x / 8) + (y / 8)) % 2 == 1 ? qRgb(255, 255, 255) : qRgb(0xC0, 0xC0, 0xC0);
            out.setPixel(x, y, p);
        }
    }
    return out;
}

}  // namespace vx
