#pragma once
// The main window's decoder feature: the decoder source panel in the navigation group
// "解码器输入", putting its sources on wall windows (drag and drop, double click, Enter in
// its filter box), the decoder display modes of the input menu, clearing a decoder input's
// sources, its connection state and the information of decoder inputs. The switching rules
// live in the codecs library; this class only connects them to the window.

#include "codecs/switching/decoder_records.h"
#include "foundation/ui/busy_cursor.h"
#include "wall/wall_types.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace vx {

class WndObj;

namespace codecs {
class CardWorker;
class DecoderCardCommands;
struct CardCommandWindow;
class DecSource;
class DecoderHelper;
class CardAddressCache;
class DecoderCardHost;
class DecoderSourcePanel;
class CodecPassThroughLink;
class IpSceneCycle;
class StrmMediaServerHelper;
class StrmServerSwitcher;
}  // namespace codecs
class CatalogueSources;
class ChannelData;
struct CardList;
struct ControllerInfo;
class DeviceMagr;
class InputSourcePanels;
class MainWindow;
class SourceSwitching;
class WallOperations;
class WindowConnection;
class WindowSourcePanels;
class WindowSceneCycle;
class WindowWallOps;

class WindowDecoders : public QObject {
    Q_OBJECT
public:
    WindowDecoders(MainWindow& window, DeviceMagr& magr, WindowConnection& connection,
                   WindowWallOps& wallOps, WindowSourcePanels* sources);
    ~WindowDecoders() override;

    codecs::DecoderSourcePanel* panel() const { return panel_; }
    // The window's side of the cards (controller reads, queued source records) and the card
    // addresses the worker's switcher keeps; none without the decoder feature.
    codecs::DecoderCardHost* cards() const;
    const std::shared_ptr<codecs::CardAddressCache>& cardAddresses() const { return addresses_; }
    // Where card exchanges run off the window's thread; none without the decoder feature.
    codecs::CardWorker* worker() const { return worker_.get(); }
    // The stream media server client whose settings (its time-out) the server switches use;
    // none without a server list.
    codecs::StrmMediaServerHelper* strmServerClient() const { return strmHelper_.get(); }

    // The focused source of the panel onto the selected wall window: a decoder input takes
    // it, a stream media server opens it on the input it feeds (the camera groups show);
    // other windows take nothing.
    void activateSelectedSource();
    // A source of the catalogue's active list onto window `window` (0-based) of the stream
    // media server output feeding the input, sent from the card worker; false (nothing sent)
    // when the input has no server or the source is unknown.
    // `outcome(took)` runs once the server answered (not when false is returned).
    bool switchStrmServerSource(const QString& sourceId, int channel, int window, bool showErrors,
                                std::function<void(bool)> outcome = {});
    // The source a network decoder input (or one of its panes) connects to in advance, sent
    // by the card worker; an empty id clears it. False (nothing sent) when the input is no
    // network decoder or the source is unknown.
    bool setPreConnectSource(int channel, int subChannel, const QString& sourceId);
    // The display mode of a decoder input (its partner output on a two-output card too);
    // with `send` the card learns it.
    void setDecoderWorkMode(ChannelData* entry, WndMode mode, bool send);
    // Asks the card for the display mode of the entry's output; `answer` gets it later.
    void readDecoderWorkMode(const ChannelData& entry,
                             std::function<void(std::optional<WndMode>)> answer);
    // Input menu commands for the selected input; the card's answers come later.
    void clearVideoSource();
    void showConnectionState();
    void showInputInfo();
    void showDecodingCapability();
    // The controller's codec card list, read while connecting: encoder and preview cards.
    // The list is read on the device manager's worker; `info` (which must outlive the read)
    // and the window follow on the window's thread, then `done` runs. Nothing runs once this
    // object is gone.
    void loadCodecCards(ControllerInfo& info, std::function<void()> done);
    // Applies a read list (`read` and `kind` as readDecoderCards answered).
    void applyCodecCards(ControllerInfo& info, int read, int kind, const CardList& list);
    const codecs::CodecCardInventory& codecCards() const { return codecCards_; }
    // The controller's pass-through to the codec cards: workers' messages run as controller
    // sequences; its blocking call waits on the window's thread.
    codecs::CodecPassThroughLink* passThrough() const { return link_.get(); }

private:
    class Host;
    ChannelData* selectedChannel() const;
    // The main entry of a stream media server's input, when there is a server client and the
    // input is fed by a server; none otherwise.
    const ChannelData* strmServerInput(int channel) const;
    void wirePanel(CatalogueSources& catalogue);
    void wirePopup();
    void wireMenu();
    void applyCameraGroups(bool decoderInput, bool streamMapped);
    // After the editor's OK: the catalogue read again on a worker, then shown.
    void reloadCatalogue(CatalogueSources& catalogue);
    // Builds the panel over the catalogue (over several turns for a large one).
    void showCatalogue(CatalogueSources& catalogue);
    void refreshInUse();
    codecs::CardCommandWindow commandWindow();
    // "开启轮巡": starts (down) or stops (up) the decoder-card scene cycle; [IPDec] SceneCycle
    // keeps the state.
    void ipSceneCycle(bool active, bool atStart = false);
    // A tour that ran when the console last ended ([IPDec] SceneCycle) starts again; one
    // that cannot is told without a box.
    void resumeIpSceneCycle();

    // The card dropped these sources: the inputs forget them.
    void forgetClearedSources(const codecs::DecoderInput& input, const codecs::ClearPlan& plan);

    MainWindow& window_;
    DeviceMagr& magr_;
    WallOperations& ops_;
    InputSourcePanels* panels_ = nullptr;
    // The source panels' hooks these wrap, given back at the end.
    struct SavedHooks;
    std::unique_ptr<SavedHooks> savedHooks_;
    WindowSourcePanels* sources_ = nullptr;
    std::unique_ptr<Host> host_;
    std::unique_ptr<codecs::CodecPassThroughLink> link_;
    std::shared_ptr<codecs::CardAddressCache> addresses_;
    std::unique_ptr<codecs::StrmMediaServerHelper> strmHelper_;
    std::unique_ptr<codecs::StrmServerSwitcher> strm_;
    codecs::DecoderSourcePanel* panel_ = nullptr;  // child of the navigation group
    SourceSwitching* decorated_ = nullptr;
    WindowConnection& connection_;
    codecs::CodecCardInventory codecCards_;
    std::shared_ptr<codecs::CardWorker> worker_;
    std::unique_ptr<WindowSceneCycle> sceneCycle_;
    std::unique_ptr<codecs::DecoderCardCommands> commands_;
    BusyCursor busyCursor_{Qt::WaitCursor};
    BusyCursor catalogueBusy_{Qt::BusyCursor};  // while the catalogue is read or built
    std::unique_ptr<codecs::IpSceneCycle> ipCycle_;
    QString tourStatus_;  // the tour's last status on the status bar
};

}  // namespace vx
