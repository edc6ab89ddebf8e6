#pragma once
// The image list of every source tree: the designed images first, then two tinted copies of
// all of them, so with N designed images image i + N is image i with a green dot and image
// i + 2N the same with a red dot. The numbers used for channel nodes, crops, groups and
// leaves are fixed by the tree rules; the pictures behind them are this program's own.

#include <QIcon>
#include <QImage>
#include <QRgb>
#include <vector>

namespace vx {

class InputImageList {
public:
    // Designed images: channel images run up to 68 (the decoder pair icons).
    static constexpr int kDesignedCount = 69;
    static constexpr int kImageSize = 16;

    // Draws the designed images and appends the green and red copies.
    InputImageList();

    // N, the number of designed images (one block).
    int baseCount() const { return kDesignedCount; }
    int count() const { return int(images_.size()); }
    // A null image outside the list.
    QImage image(int index) const;
    // The icon of a node: `image` normally, `selectedImage` (when not negative) while the
    // node is selected. An index outside the list shows nothing.
    QIcon icon(int image, int selectedImage = -1) const;

private:
    std::vector<QImage> images_;
};

// The list of the process (built on first use; needs the GUI application).
const InputImageList& inputImages();

// A copy of `image` with a round dot of colour `dot` around pixel (12, 12) that is strongest
// in its centre and fades into the image at radius 4. Transparent pixels count as white
// under the dot and stay transparent elsewhere.
QImage withStatusDot(const QImage& image, QRgb dot);

}  // namespace vx
