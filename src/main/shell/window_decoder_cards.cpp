/*
 * The codec card dialogs and actions are tied here to the input panels' menu and to one window
 * action. The constructor builds the dialogs, then the host that refers to them, then the actions
 * that refer to the host, and binds the handlers last. A menu choice turns the selected channel
 * into a decoder input and passes it to the actions, which come back through the host for rights,
 * messages and controller traffic. Controller reads and writes report through callbacks instead of
 * making the window wait. If the decoder feature lacks its cards, worker or addresses, nothing is
 * built or bound.
 */
#include "main/shell/window_decoder_cards.h"

#include "codecs/boxes/box_worker.h"
#include "main/shell/enc_dec_account.h"

#include "codecs/cards/card_dialogs.h"
#include "codecs/cards/decoder_card_actions.h"
#include "codecs/media/strm_media_server.h"
#include "codecs/sources/catalogue_files.h"
#include "codecs/sources/dec_source.h"
#include "codecs/switching/card_worker.h"
#include "codecs/switching/decoder_switcher.h"
#include "foundation/app/debug_log.h"
#include "foundation/device/controller_queries.h"
#include "foundation/device/device_jobs.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/input_card_blocks.h"
#include "foundation/device/queued_outcome.h"
#include "foundation/ui/prompt.h"
#include "main/channels/channel_data.h"
#include "main/channels/channel_list.h"
#include "main/connection/wall_groups.h"
#include "main/context/main_context.h"
#include "main/rights/rights_checks.h"
#include "main/services/decoder_source_switching.h"
#include "main/services/main_services.h"
#include "main/services/not_available.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "main/shell/window_decoders.h"
#include "main/shell/window_source_panels.h"
#include "main/sources/input_source_panels.h"

namespace vx {

namespace {

// The destructor empties the handlers of these items. An item newly bound to the card actions in
// wire() belongs here too, or its handler would outlive the actions it points to.
constexpr const char* kCardMenuItems[] = {
    "btnPreLike",        "btnDecoderSetup",    "actInputPropCfg", "actEncoderNetSet",
    "actEncoderUserSet", "actEncoderVideoSet", "actEncoderOsdSet"};

}  // namespace

// Gives the card actions their way to the window, the controller and the dialogs. It owns none of
// the three, so they must outlive it.
class WindowDecoderCards::Host final : public codecs::CardActionHost {
public:
    Host(MainWindow& window, DeviceMagr& magr, codecs::CardDialogs& dialogs)
        : window_(window), magr_(magr), dialogs_(dialogs) {}

    bool mayChangeCards() override { return checkRight(Right::NotNormalUser, &window_); }
    // The qualified name is needed: inside this class the plain one finds this member and hides
    // the free function with two parameters.
    bool checkDeviceResult(int result) override { return vx::checkDeviceResult(result, true); }
    // When no frame can be built from the block, this returns false, nothing is queued and `done`
    // is not called by it. The frame test must stay first, since the queueing dereferences it.
    bool writeInputCardBlock41Later(int channel, const QByteArray& block41,
                                    std::function<void(FrameOutcome)> done) override {
        const std::optional<QByteArray> frame = inputCardBlock41Frame(channel, block41);
        return frame && queueWithOutcome(magr_, *frame,
                                         codecs::DecoderCardActions::kCardWriteTimeoutMs, &window_,
                                         std::move(done), 1);
    }
    void tell(const QString& text) override {
        window_.showStatusMessage(text);
        debugLog(QStringLiteral("Card"), text);
    }
    // The text also goes to the status bar and the log, so it remains there after the box is
    // closed. The operator's answer has no effect.
    void report(bool warning, const QString& text) override {
        tell(text);
        PromptRequest request;
        request.kind = warning ? PromptKind::Warning : PromptKind::Information;
        request.text = text;
        request.parent = &window_;
        prompts().askLater(request, [](PromptButton) {});
    }
    // Read on the controller's sequence worker; the window's thread does not wait.
    void readCaptureCardAddressLater(
        int channel, std::function<void(std::pair<int, QByteArray>)> done) override {
        // The job runs after this method may have returned, so it captures the channel by value
        // and touches neither the window nor the host.
        magr_.jobs().run(
            [channel](ControllerChannel& ch) {
                CardAddress a;
                a.slot = quint8(channel);
                const int r = ControllerQueries(ch).readRdc2(a);
                // The record is one slot byte followed by three fields of four bytes: address at 1
                // to 4, mask at 5 to 8, gateway at 9 to 12. For i = 2 the loop fills bytes 3, 7
                // and 11.
                QByteArray record(13, '\0');
                record[0] = char(a.slot);
                for (int i = 0; i < 4; ++i) {
                    record[1 + i] = char(a.ip[size_t(i)]);
                    record[5 + i] = char(a.mask[size_t(i)]);
                    record[9 + i] = char(a.gateway[size_t(i)]);
                }
                // The record is handed over whatever the query answered, so the query's result
                // travels with it and the receiver has to look at that first.
                return std::pair<int, QByteArray>(r, record);
            },
            std::move(done));
    }
    // Refuses like the block 41 write: a record that yields no frame returns false, with nothing
    // queued.
    bool writeInputParamsLater(const QByteArray& record13,
                               std::function<void(FrameOutcome)> done) override {
        const std::optional<QByteArray> frame = inputParamsFrame(record13);
        return frame && queueWithOutcome(magr_, *frame,
                                         codecs::DecoderCardActions::kCardWriteTimeoutMs, &window_,
                                         std::move(done), 1);
    }
    void notAvailable() override { showFeatureNotAvailable(&window_); }
    codecs::CardDialogs& dialogs() override { return dialogs_; }

private:
    MainWindow& window_;
    DeviceMagr& magr_;
    codecs::CardDialogs& dialogs_;
};

// The source panels are optional. Without them panels_ stays null, and only the window action for
// the encoder relation is bound.
WindowDecoderCards::WindowDecoderCards(MainWindow& window, DeviceMagr& magr,
                                       WindowDecoders& decoders, WindowSourcePanels* sources)
    : window_(window), decoders_(decoders), panels_(sources ? &sources->panels() : nullptr) {
    codecs::DecoderCardHost* cards = decoders.cards();
    codecs::CardWorker* worker = decoders.worker();
    // All three are dereferenced further down. Returning here leaves actions_ null, which is how
    // the destructor knows that nothing was bound.
    if (!cards || !worker || !decoders.cardAddresses())
        return;
    codecs::BoxEnv env;
    env.passThrough = decoders.passThrough();
    dialogs_ = std::make_unique<codecs::CodecCardDialogs>(&window, env);
    // The account is fetched when a dialog asks for it, not now, so the configuration of that
    // moment counts. The window is captured by reference and must still exist then.
    dialogs_->boxAccount = [&window] {
        const EncDecAccount a = ensureEncDecAccount(window.context().config());
        return std::make_pair(a.user, a.password);
    };
    dialogs_->controller = &magr;
    // The list is built anew at each request, so it follows channels that were rebuilt in the
    // meantime.
    dialogs_->relationInputs = [&window] {
        // The inputs of the controller-input tree, in its order.
        QList<codecs::RelationInput> inputs;
        for (const auto& e : window.context().channels().channels()) {
            // Placeholders and channels without a node are left out, so a position in this list is
            // not an index into the channel list.
            if (e->isPlaceholder() || !e->hasNode())
                continue;
            codecs::RelationInput in{e->channel, e->subChannel, int(e->signalType),
                                     e->getDisplayName(), {}};
            // Crops do not become inputs of their own: a channel with two crops gives one entry
            // carrying two captions.
            for (const auto& crop : e->subWins)
                in.crops << crop->caption;
            inputs << in;
        }
        return inputs;
    };
    host_ = std::make_unique<Host>(window, magr, *dialogs_);
    actions_ = std::make_unique<codecs::DecoderCardActions>(*cards, *decoders.cardAddresses(),
                                                            *worker, *host_);
    // Must come after actions_ is set, because the handlers take its raw pointer.
    wire();
}

WindowDecoderCards::~WindowDecoderCards() {
    if (!actions_)
        return;
    window_.actions().setHandler(QStringLiteral("BtnInOutSetRelation"), {});
    if (!panels_)
        return;
    // These handlers hold the raw pointer to the actions that go with this object, so an empty
    // handler replaces each of them.
    for (const char* name : kCardMenuItems)
        panels_->setMenuHandler(QString::fromLatin1(name), {});
    panels_->setMenuHandler(QStringLiteral("actInputInfo"), [this] { decoders_.showInputInfo(); });
}

// Null without panels as well as when the panels report no selection; callers test for it.
ChannelData* WindowDecoderCards::selectedChannel() const {
    return panels_ ? panels_->selectedChannel() : nullptr;
}

void WindowDecoderCards::wire() {
    codecs::DecoderCardActions* a = actions_.get();
    // Bound before the test for panels, since the relation dialog needs no selected input.
    window_.actions().setHandler(QStringLiteral("BtnInOutSetRelation"),
                                 [a] { a->openEncoderRelation(); });
    if (!panels_)
        return;
    // Each item acts on the selected input as the switching sees it.
    const auto on = [this](const char* name, std::function<void(const codecs::DecoderInput&)> f) {
        // The selection is looked up when the item is chosen, not when it is bound, and with
        // nothing selected the item does nothing. The callback is moved into the handler because
        // `f` ends with this call.
        panels_->setMenuHandler(QString::fromLatin1(name), [this, f = std::move(f)] {
            if (const ChannelData* e = selectedChannel())
                f(decoderInputOf(*e));
        });
    };
    using Dialog = codecs::DecoderCardActions::EncoderDialog;
    on("btnPreLike", [a](const codecs::DecoderInput& in) { a->editPreviewPreference(in); });
    on("btnDecoderSetup", [a](const codecs::DecoderInput& in) { a->openDecoderSetup(in, false); });
    on("actInputPropCfg", [a](const codecs::DecoderInput& in) { a->editInputCardNetwork(in); });
    const std::pair<const char*, Dialog> encoder[] = {{"actEncoderNetSet", Dialog::Network},
                                                      {"actEncoderUserSet", Dialog::Users},
                                                      {"actEncoderVideoSet", Dialog::Video},
                                                      {"actEncoderOsdSet", Dialog::Osd}};
    for (const auto& [name, which] : encoder) {
        // The copy is needed because a lambda may not capture a structured binding before C++20.
        const Dialog d = which;
        on(name, [a, d](const codecs::DecoderInput& in) { a->openEncoderDialog(in, d); });
    }
    panels_->setMenuHandler(QStringLiteral("actInputInfo"), [this] { showInputInfo(); });
}

// Bound only by wire(), so actions_ is set whenever this runs.
void WindowDecoderCards::showInputInfo() {
    const ChannelData* e = selectedChannel();
    if (!e)
        return;
    const int signal = int(e->signalType);
    // Decoder and capture inputs report their card; any other input the server feeding it.
    if (codecs::isDecoderSignal(signal) || codecs::isVncSignal(signal) || !e->isStrmMediaMapped()) {
        decoders_.showInputInfo();
        return;
    }
    // The server list as the console keeps it in its settings.
    codecs::StrmMediaSrvMgr list;
    // Loaded at each call, so the dialog shows the servers as they are stored now.
    codecs::loadServersFromIni(list, window_.context().config(), QStringLiteral("SRV"),
                               QStringLiteral("StrmMediaSrvItems"));
    const int index = e->inMapStrmMediaServer;
    // The channel's index and the stored list are kept apart and need not agree. With three
    // servers, 0 to 2 are accepted, while -1 or 3 ends in the notice.
    if (index < 0 || index >= int(list.servers.size())) {
        showFeatureNotAvailable(&window_);
        return;
    }
    // Refers into the local list, so it holds only until this method returns.
    const codecs::StrmMediaSrvItem& server = list.servers[size_t(index)];
    actions_->showStreamServerInfo(server.serverIp, server.serverPort,
                                   codecs::strmChannelIndex(e->inMapPort));
}

}  // namespace vx
