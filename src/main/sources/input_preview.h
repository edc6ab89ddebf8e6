#pragma once
// The controller group's "预监模式" tab and the input preview behind it: the thumbnail view
// built from the shown channel tree (on the first visit of the tab and after every filter),
// the image buttons that rebuild it in one or two columns, the start of the preview streams
// (with the retry of an invalid preview card address), the frame-rate limited repaint
// requests of the preview service and the 50 ms refresh that copies the tiles into the
// visible thumbnails.

#include "main/sources/thumbnail_view.h"
#include "main/wallops/thumbnail_drag.h"

#include "foundation/lang/resource_texts.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <span>

class QTimer;
class QToolButton;
class QWidget;

namespace vx {

// The registered captions of the list and preview tabs (for the language files).
std::span<const RegisteredText> inputPreviewTabTexts();
namespace codecs {
class PreviewShowForm;
}

class ChannelData;
class ControllerInputPanel;
class CustomSourcePanel;
class InputSrc;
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
    // be null: the preview then makes its own). `service` is the owner's slot of the preview
    // service, never empty: the preview reaches the service through it at every use, since
    // the owner may release the service and put another in its place (the main window's
    // clean-up does) while this preview is still there.
    InputPreview(ControllerInputPanel& panel, const std::unique_ptr<PreviewService>& service,
                 QTimer* update, QTimer* check, QObject* parent = nullptr);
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
    // The thumbnails' mouse: where the main window's client area lies on the screen (the
    // dragged picture stays inside it), the property menu at a point of the screen, and the
    // drop of an input at a point of the screen.
    std::function<QRect()> clientArea;
    std::function<void(QPoint globalPos)> popupMenu;
    std::function<void(QPoint globalPos, const ChannelData& input)> dropInput;
    // With previews on the wall ([Option] PreviewInScreen): repaints the current canvas (and
    // the scene preview's) on every refresh.
    std::function<void()> repaintCanvas;

    PreviewRepaintGate& gate() { return gate_; }
    const PreviewCardRetry& retry() const { return retry_; }
    bool starting() const { return starting_; }

    // The custom source group's "预监模式" tab: thumbnails of the controller leaves of its
    // tree. `findChannel` gives the input of a channel and sub-channel.
    void addSourceGroup(CustomSourcePanel& panel,
                        std::function<const ChannelData*(int, int)> findChannel);
    QWidget* sourcePage = nullptr;
    ThumbnailView* sbInputSrc = nullptr;
    QToolButton* btnSearch = nullptr;
    QToolButton* btnSingle = nullptr;
    QToolButton* btnDouble = nullptr;

    void buildChannelThumbnails();
    // The inputs changed how they show (a decoder's display mode): the group in use builds
    // its thumbnails again when they are shown, else on the next visit of its tab.
    void refreshSearch();
    // The tab captions and image buttons in the current language.
    void setInputTabCaptions();
    // The custom group's thumbnails, of the inputs whose name contains the filter (none: all).
    void buildSourceThumbnails(const QString& filter);
    void startInputPreview(const PreviewFacts& facts);
    // The preview service's callback: 1 connected, 2 disconnected, 3 new tiles.
    void onPreviewEvent(int kind);
    void updatePreviewThumbnails();

private:
    void onTabChanged(int index);
    // What the custom group's search button does: the flat filtered list for a text, then
    // the thumbnails.
    void searchSources();
    void onCheckTimer();
    void connectPictures(ThumbnailView* view);
    void onPicturePressed(ThumbnailView* view, int index, Qt::MouseButton button, QPoint globalPos);
    void onPictureMoved(ThumbnailView* view, int index, QPoint globalPos);
    void onPictureReleased(ThumbnailView* view, int index, QPoint globalPos);
    // The view of the group in use when it shows its thumbnail tab, else null.
    ThumbnailView* shownView() const;

    PreviewService& service() const { return *service_; }

    ControllerInputPanel& panel_;
    const std::unique_ptr<PreviewService>& service_;
    QTimer* update_ = nullptr;
    QTimer* check_ = nullptr;
    PreviewRepaintGate gate_;
    PreviewCardRetry retry_;
    bool built_ = false;
    bool searching_ = false;
    bool starting_ = false;
    ThumbnailDrag drag_;
    ThumbnailView* dragView_ = nullptr;
    int dragIndex_ = -1;
    CustomSourcePanel* custom_ = nullptr;
    std::function<const ChannelData*(int, int)> findChannel_;
    std::vector<const InputSrc*> sourceLeaves_;  // the leaf of each custom thumbnail
    bool sourceBuilt_ = false;
    std::unique_ptr<codecs::PreviewShowForm> floating_;  // the dragged picture
};

}  // namespace vx
