#pragma once
// The local live view: the rules of the split video window's panes (cameras dropped on panes,
// the pane menu with splits, snapshots and closing, the selected pane's camera control). The
// split window itself is the caller's widget, reached through LocalVideoPanes.

#include "codecs/localvideo/local_players.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class QAction;
class QMenu;
class QWidget;

namespace vx::codecs {

// What the split window gives.
struct LocalVideoPanes {
    std::function<QWidget*(int)> paneAt;  // any of the 49 panes; null outside
    std::function<int()> activeIndex;
    std::function<int()> paneCount;        // panes of the current split
    std::function<void(int)> setSplit;     // 1, 4, 9, 16, 25, 36 or 49 panes
};

// Where silent snapshots go and in which format (0 BMP, 1 JPEG).
struct SnapshotSettings {
    QString folder;
    int mode = 1;
};

class LocalVideoView : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPanes = 49;

    LocalVideoView(IxPluginsSrv* plugins, LocalVideoPanes panes, QObject* parent = nullptr);
    ~LocalVideoView() override;

    LocalPlayers& players() { return *players_; }
    // The pane menu; the caller may add its own entries. Shown with popupMenu.
    QMenu* menu() const { return menu_; }
    void popupMenu(const QPoint& globalPos);
    // Enables the entries for the active pane and ticks the split the window uses (done
    // before every pop-up).
    void updateMenu();
    void retranslate();

    // The save dialog: the chosen file and filter (1 bitmaps, 2 JPEG), nullopt on Cancel.
    std::function<std::optional<std::pair<QString, int>>(QWidget* parent)> chooseSnapshotFile;
    std::function<SnapshotSettings()> snapshotSettings;
    QWidget* dialogParent = nullptr;

    // A camera dropped on a pane (the selected catalogue source's login, nullopt when no
    // source is selected).
    void dropCamera(int pane, const std::optional<CameraLogin>& camera);
    // The pane became the active one (its menu caption and the camera control follow).
    void paneSelected(int index);
    // The split entry for a pane count; other counts do nothing.
    void chooseSplit(int panes);
    int split() const { return split_; }

    // A PTZ button on the active pane's camera with the speed bar's position; false when the
    // pane has no plug-in camera.
    bool ptzButton(int tag, bool press, int speed);
    // The same on a given pane's camera (a release goes to the pane its press went to).
    bool ptzButtonOnPane(int pane, int tag, bool press, int speed);

    // The menu's snapshot entries.
    void captureToFile();
    void captureSilent();
    void closeActivePane();
    void closeAllPanes();

Q_SIGNALS:
    // A text for the status bar's camera panel (empty clears it).
    void statusText(const QString& text);
    // The camera control of the active pane: enabled with its speed range.
    void ptzStateChanged(bool enabled, int minSpeed, int maxSpeed);

private:
    void buildMenu();
    void showPtzState(int pane);
    // Ticks the entry of that pane count; false when it is no split.
    bool tickSplit(int panes);
    void afterCapture(const std::optional<QString>& file, const QString& error);

    std::unique_ptr<LocalPlayers> players_;
    LocalVideoPanes panes_;
    QMenu* menu_ = nullptr;
    QAction* caption_ = nullptr;
    QMenu* splitMenu_ = nullptr;
    QList<QAction*> splitItems_;
    QAction* captureTo_ = nullptr;
    QAction* captureSilent_ = nullptr;
    QAction* closePane_ = nullptr;
    QAction* closeAll_ = nullptr;
    int split_ = 4;
};

}  // namespace vx::codecs
