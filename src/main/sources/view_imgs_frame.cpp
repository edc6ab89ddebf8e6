/*
 * Places two captioned pictures side by side by hand, without a Qt layout. Both sides go through
 * the same Side records: fixCaption measures and clamps a caption, resizeEvent enforces the
 * frame's shape and clamps again, and both end in layoutSide, which splits a panel between strip
 * and picture. The unclamped height stays in recordedHeight, so a strip squeezed in a small frame
 * grows back with it.
 */
#include "main/sources/view_imgs_frame.h"

#include <QLabel>
#include <QResizeEvent>
#include <algorithm>

namespace vx {
namespace {

QLabel* makeCaption(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, Qt::white);
    label->setPalette(p);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QLabel* makeImage(QWidget* parent, const QString& name) {
    auto* image = new QLabel(parent);
    image->setObjectName(name);
    image->setScaledContents(true);
    return image;
}

}  // namespace

ViewImgsFram::ViewImgsFram(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ViewImgsFram"));
    LPanel = new QFrame(this);
    LPanel->setObjectName(QStringLiteral("LPanel"));
    LPanel->setFrameShape(QFrame::Panel);
    LPanel->setFrameShadow(QFrame::Raised);
    RPanel = new QFrame(this);
    RPanel->setObjectName(QStringLiteral("RPanel"));
    LStaticText = makeCaption(LPanel, QStringLiteral("LStaticText"));
    RStaticText = makeCaption(RPanel, QStringLiteral("RStaticText"));
    LImage = makeImage(LPanel, QStringLiteral("LImage"));
    RImage = makeImage(RPanel, QStringLiteral("RImage"));
    // Until fixCaption runs, -1 keeps the strip at the empty label's size hint, and resizeEvent
    // does not clamp it.
    left_ = {LPanel, LStaticText, LImage, -1, LStaticText->sizeHint().height()};
    right_ = {RPanel, RStaticText, RImage, -1, RStaticText->sizeHint().height()};
}

void ViewImgsFram::fixLeftCaptionHeight() {
    fixCaption(left_);
}

void ViewImgsFram::fixRightCaptionHeight() {
    fixCaption(right_);
}

void ViewImgsFram::fixCaption(Side& side) {
    side.recordedHeight = side.caption->heightForWidth(std::max(1, side.panel->width()));
    // A negative height means the label offers none for a width. It must not stay, or resizeEvent
    // would take the caption for one never fixed.
    if (side.recordedHeight < 0)
        side.recordedHeight = side.caption->sizeHint().height();
    side.captionHeight = std::min(side.recordedHeight, height() / 5);
    layoutSide(side);
}

void ViewImgsFram::layoutSide(Side& side) {
    const QRect r = side.panel->contentsRect();
    side.caption->setGeometry(r.left(), r.top(), r.width(), side.captionHeight);
    side.image->setGeometry(r.left(), r.top() + side.captionHeight, r.width(),
                            std::max(0, r.height() - side.captionHeight));
}

void ViewImgsFram::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    const int wanted = width() / 3;
    if (height() != wanted) {
        // The new size brings its own resize event, which does the layout. A width of 900 asks for
        // height 300; the next event finds them equal and goes on.
        resize(width(), wanted);
        return;
    }
    const QRect client = contentsRect();
    const int leftWidth = client.width() / 2;
    LPanel->setGeometry(client.left(), client.top(), leftWidth, client.height());
    // The right panel takes the odd pixel: 901 splits into 450 and 451.
    RPanel->setGeometry(client.left() + leftWidth, client.top(), client.width() - leftWidth,
                        client.height());
    for (Side* side : {&left_, &right_}) {
        // A recorded 50 shows as 40 in a frame 200 high and as 50 again at 300.
        if (side->recordedHeight >= 0)
            side->captionHeight = std::min(side->recordedHeight, height() / 5);
        layoutSide(*side);
        side->panel->update();
    }
    update();
}

}  // namespace vx
