#pragma once
// The meeting sources of the main window ("视频会议输入"): the list stored in section "RDV" of
// Config/Config.ini, shown in the navigation group's tree "tvMeeting", replaced as a whole
// from the media servers "网络服务器" found, and put on the decoder input behind the selected
// wall window by a double click. The card's record goes to the controller once; the console
// records the source on the input only once the controller confirmed it, and tells a refusal,
// a record that did not go out and one left unanswered (it may still take effect).

#include "codecs/sources/dec_source.h"
#include "codecs/media/network_server.h"
#include "foundation/device/send_queue.h"
#include "main/services/codec_services.h"

#include <QObject>
#include <functional>

class QTreeWidget;

namespace vx {

class DeviceMagr;
class MainWindow;
class WallOperations;
struct MainServices;

class MainMeetings final : public QObject, public MeetingSources {
    Q_OBJECT
public:
    MainMeetings() = default;
    ~MainMeetings() override;

    std::optional<QString> findNameById(const QString& id) const override;
    const codecs::RdvSourceMgr& list() const { return list_; }

    // The tree in the navigation group; the list is loaded.
    void attach(MainWindow& window, DeviceMagr& magr, WallOperations& ops);
    void load();
    void save();
    // After the media server dialog: the servers found replace the list (nothing changes and
    // the group stays hidden when none was found).
    void pickUp(const std::vector<codecs::NetworkServer>& servers);
    // The source on a controller input, without waiting: false when nothing went out (refused
    // at once); else `done` (optional) gets later whether the controller confirmed it.
    bool switchSource(const codecs::RdvSource& source, int channel, bool showErrors,
                      int subChannel, std::function<void(bool taken)> done = {});
    bool switchSourceByIndex(int index, int channel, bool showErrors, int subChannel);
    // The double click on the tree.
    void activateSelected();

    // The controller's wait for the card record's answer (it is sent once).
    static constexpr int kRecordTimeoutMs = 3000;
    // Queues the record to the card, sent once; `done` gets the frame's outcome later. False
    // (and no `done`) when it could not be queued. Tests replace it.
    std::function<bool(int channel, const QByteArray& record, std::function<void(FrameOutcome)> done)>
        writeRecord;

private:
    void fillTree();
    // The source recorded on the inputs of the card's output (its windows' captions follow).
    void recordSource(const codecs::RdvSource& source, int channel, int subChannel);
    // A record the controller did not take, told (a box that does not stop the operator when
    // `showErrors`) and logged.
    void tellNotTaken(FrameOutcome outcome, const QString& caption, int channel, bool showErrors);

    MainWindow* window_ = nullptr;
    WallOperations* ops_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    codecs::RdvSourceMgr list_;
};

// Installs the meeting sources (before the window is made); returns them.
MainMeetings* addMeetingService(MainServices& services);

}  // namespace vx
