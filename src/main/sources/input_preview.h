#pragma once
// The controller group's "预监模式" tab and the input preview behind it: the thumbnail view
// built from the shown channel tree (on the first visit of the tab and after every filter),
// the image buttons that rebuild it in one or two columns, the start of the preview streams
// (with the retry of an invalid preview card address), the frame-rate limited repaint
// requests of the preview service and the 50 ms refresh that copies the tiles into the
// visible thumbnails.

#include "main/sources/thumbnail_view.h"

#include <QObject>
#include <QStringList>
#include <functional>

class QTimer;
class QToolButton;
class QWidget;

namespace vx {

class ControllerInputPanel;
class PreviewService;

// What the connection knows about the controller's preview cards.
struct PreviewFacts {
    bool enabled = false;    // the controller has a preview card
    QString cardIP;          // the preview card's address
    QStringList previewIPs;  // lines slot=address
    int deviceKind = 0;
    bool devMode = false;  // developer simulation: the local test stream
    QString exeFolder;     // where the local test stream "1.h264" lies
    QString quality = QStringLiteral("low");
};

class InputPreview : public QObject {
    Q_OBJECT
public:
    // `update` is the 50 ms refresh timer, `check` the preview card check timer (either may
    // be null: the preview then makes its own).
    InputPreview(ControllerInputPanel& panel, PreviewService& service, QTimer* update,
                 QTimer* check, QObject* parent = nullptr);
    ~InputPreview() override;

    QWidget* page = nullptr;
    ThumbnailView* sbCin = nullptr;
    QToolButton* btnSearchImg = nullptr;
    QToolButton* btnSingleImg = nullptr;
    QToolButton* btnDoubleImg = nullptr;

    bool thumbColumns = false;  // two thumbnails per row
    // The main window is ready and not busy (thumbnails refresh only then); unset: ready.
    std::function<bool()> windowReady;
    std::function<void(int percent)> showProgress;
    std::function<void(const QString&)> debugLog;
    // The check timer fired: read the preview card address again (and start again).
    std::function<void()> reloadCardAddress;

    PreviewRepaintGate& gate() { return gate_; }
    const PreviewCardRetry& retry() const { return retry_; }
    bool starting() const { return starting_; }

    void buildChannelThumbnails();
    void startInputPreview(const PreviewFacts& facts);
    // The preview service's callback: 1 connected, 2 disconnected, 3 new tiles.
    void onPreviewEvent(int kind);
    void updatePreviewThumbnails();

private:
    void onTabChanged(int index);
    void onCheckTimer();

    ControllerInputPanel& panel_;
    PreviewService& service_;
    QTimer* update_ = nullptr;
    QTimer* check_ = nullptr;
    PreviewRepaintGate gate_;
    PreviewCardRetry retry_;
    bool built_ = false;
    bool searching_ = false;
    bool starting_ = false;
};

}  // namespace vx
