#pragma once
// The two-picture frame of the input thumbnails: a left and a right panel, each a caption
// strip over a stretched picture. The frame keeps itself a third as high as it is wide, the
// left panel takes half the width, and a caption strip whose height was fixed never grows
// beyond a fifth of the frame's height.

#include <QFrame>

class QLabel;

namespace vx {

class ViewImgsFram : public QFrame {
    Q_OBJECT
public:
    explicit ViewImgsFram(QWidget* parent = nullptr);

    QFrame* LPanel = nullptr;
    QFrame* RPanel = nullptr;
    QLabel* LStaticText = nullptr;
    QLabel* RStaticText = nullptr;
    QLabel* LImage = nullptr;
    QLabel* RImage = nullptr;

    // Record the caption strip's current height and clamp it at once to a fifth of the
    // frame's height (call after setting a caption).
    void fixLeftCaptionHeight();
    void fixRightCaptionHeight();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Side {
        QFrame* panel = nullptr;
        QLabel* caption = nullptr;
        QLabel* image = nullptr;
        int recordedHeight = -1;  // -1: not fixed
        int captionHeight = 0;
    };
    void fixCaption(Side& side);
    void layoutSide(Side& side);

    Side left_;
    Side right_;
};

}  // namespace vx
