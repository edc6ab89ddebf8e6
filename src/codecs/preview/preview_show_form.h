#pragma once
// The borderless window that shows one preview picture above the console. Mouse actions
// pass through it to what lies beneath.

#include <QWidget>

class QLabel;

namespace vx::codecs {

class PreviewShowForm : public QWidget {
    Q_OBJECT
public:
    explicit PreviewShowForm(QWidget* parent = nullptr);

    QLabel* img1 = nullptr;
    void setPicture(const QImage& picture);
};

}  // namespace vx::codecs
