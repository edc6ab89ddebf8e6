#pragma once
// The meeting sources of the main window ("视频会议输入"): the list stored in section "RDV" of
// Config/Config.ini, shown in the navigation group's tree "tvMeeting", replaced as a whole
// from the media servers "网络服务器" found, and put on the decoder input behind the selected
// wall window by a double click. The console records the source on the input only when the
// card took it.

#include "codecs/sources/dec_source.h"
#include "codecs/media/network_server.h"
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
    // The source on a controller input; true when the card took the record.
    bool switchSource(const codecs::RdvSource& source, int channel, bool showErrors, int subChannel);
    bool switchSourceByIndex(int index, int channel, bool showErrors, int subChannel);
    // The double click on the tree.
    void activateSelected();

    // Writes the record to the card (tests replace it); the controller's result.
    std::function<int(int channel, const QByteArray& record)> writeRecord;

private:
    void fillTree();

    MainWindow* window_ = nullptr;
    WallOperations* ops_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    codecs::RdvSourceMgr list_;
};

// Installs the meeting sources (before the window is made); returns them.
MainMeetings* addMeetingService(MainServices& services);

}  // namespace vx
