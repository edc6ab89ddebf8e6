#pragma once
// The status bar of both web map windows: four panels at least 220, 320, 320 and 50 pixels
// wide (panel 0 a live view's stream state, growing with its text up to 440 pixels, where it
// is cut at a word's end with "…" and its tool tip is the whole text; 1 the pointer's
// coordinates, 2 the drop or marker, 3 the page state and clicks), and the texts the page's
// values give them.

#include <QHash>
#include <QStatusBar>
#include <array>

class QLabel;

namespace vx::maps {

class MapStatusBar final : public QStatusBar {
    Q_OBJECT
public:
    explicit MapStatusBar(QWidget* parent = nullptr);
    void setPanel(int index, const QString& text);
    // The panel's whole text.
    QString panel(int index) const;

    static constexpr int kStatePanelMaxWidth = 440;

private:
    std::array<QLabel*, 4> panels_{};
    std::array<QString, 4> texts_;
};

// "当前：经度(lng)：%s  纬度(lat)：%s" when both pointer values are there; empty otherwise.
QString pointerStatusText(const QHash<QString, QString>& values);
// "点击：经度(lng)：%s  纬度(lat)：%s" when both click values are there and not empty.
QString clickStatusText(const QHash<QString, QString>& values);

}  // namespace vx::maps
