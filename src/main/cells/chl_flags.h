#pragma once
// Channel logos: a logo of 256 x 32 one-bit pixels, made from a text or a picture, that the
// controller overlays on an input channel. The settings of every channel are kept in
// "ChlFlags.dat" of the current device folder (a configuration component file); the mask of
// a logo is not stored, it is rendered from the settings.

#include "foundation/config/data_collection.h"
#include "foundation/config/data_component.h"
#include "foundation/delphi/color.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QString>
#include <memory>

namespace vx {

inline constexpr int kLogoMaskWidth = 256;
inline constexpr int kLogoMaskHeight = 32;
inline constexpr int kLogoMaskBytes = kLogoMaskWidth * kLogoMaskHeight / 8;  // 1,024

class ChlFlagItem : public DataCollectionItem {
public:
    ChlFlagItem();

    int chlIdx = 0;
    int subChlIdx = 0;
    int x = 8;
    int y = 8;
    TColor foreColor = 0x00FF00;
    TColor backColor = 0;
    bool useBackColor = false;
    bool textMode = true;
    bool autoSize = false;
    // The font of a text logo.
    QString fontName = QStringLiteral("Tahoma");
    int fontSize = 20;
    quint64 fontStyle = 0;  // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    QString text;
    QImage userBmp;  // the picture of a picture logo; null for none

    // The rendered logo: 256 x 32, a pixel that is not black is set. Not stored.
    QImage mask;

    QFont logoFont() const;

    QString streamClassName() const override { return QStringLiteral("TChlFlagItem"); }
    void declareProperties(PropertyTable& table) override;
};

class ChlFlags : public DataCollection<ChlFlagItem> {
public:
    // Position of the first item of that channel and sub-channel; -1 when none.
    int indexOf(int channel, int subChannel) const;
    ChlFlagItem* find(int channel, int subChannel);
};

class ChlFlagMgr : public DataComponent {
public:
    ChlFlags items;

    QString streamClassName() const override { return QStringLiteral("TChlFlagMgr"); }
    void declareProperties(PropertyTable& table) override;

    // The device folder's "ChlFlags.dat".
    QString fileName() const { return fileName_; }
    void setFileName(const QString& name) { fileName_ = name; }
    bool load() { return loadFileOrKeepDamaged(fileName_) == FileLoad::Loaded; }
    bool save() const { return saveToFile(fileName_); }

private:
    QString fileName_;

protected:
    std::unique_ptr<DataComponent> makeBlank() const override {
        return std::make_unique<ChlFlagMgr>();
    }
};

// The manager of the current device folder; made and loaded on first use, and again when
// the device folder changed.
ChlFlagMgr& getChlFlagMgr();
void freeChlFlagMgr();

// --- Rendering ------------------------------------------------------------------------------

// A black 256 x 32 mask.
QImage blankLogoMask();
// The text logo: the text drawn in white at (0, 0) in the font.
void renderTextLogo(QImage& mask, const QString& text, const QFont& font);
// The picture logo: stretched to the mask (autoSize) or unscaled; a pixel whose picture
// colour differs from the picture's bottom-left pixel by more than 30 (sum of the red,
// green and blue differences) is set. Pixels outside a smaller, unscaled picture read as
// white.
void renderPictureLogo(QImage& mask, const QImage& picture, bool autoSize);
// The whole rendering of an item's settings.
QImage renderLogoMask(const ChlFlagItem& item);
// The 1,024 bytes the controller takes: per row from the top, per group of 8 pixels from
// the left one byte whose bit j is set for a set pixel 8i + j (leftmost pixel in the lowest
// bit), at (width x y) / 8 + i.
QByteArray getMaskBytes(const QImage& mask);
// The preview: set pixels in the foreground colour, the others in the background colour
// (useBackColor) or a checkerboard of 8 x 8 white and 0xC0C0C0 squares.
QImage renderLogoPreview(const QImage& mask, TColor fore, TColor back, bool useBackColor);

}  // namespace vx
