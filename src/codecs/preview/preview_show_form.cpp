/*
 * Builds a frameless, always-on-top tool window filled by one label, and swaps that label's pixmap
 * for each picture given.
 */
#include "codecs/preview/preview_show_form.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace vx::codecs {

PreviewShowForm::PreviewShowForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("VXPreviewShowForm"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    img1 = new QLabel(this);
    img1->setObjectName(QStringLiteral("img1"));
    // The pixmap is stretched to the label's size, without keeping its aspect ratio.
    img1->setScaledContents(true);
    img1->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(img1);
}

// QPixmap belongs to the user-interface thread, so call this there.
void PreviewShowForm::setPicture(const QImage& picture) {
    img1->setPixmap(QPixmap::fromImage(picture));
}

}  // namespace vx::codecs
