/*
 * Keeps one list of meeting sources in step with the configuration, the navigation tree and the
 * media servers found, and puts a source on a decoder input. attach comes first: it sets the
 * window and wall pointers, without which loading, saving and switching return early. A switch is
 * asynchronous: the input is checked, the card record is queued, and the later outcome either
 * records the source on the matching inputs or reports the failure. Tree rows and list items share
 * one order, which is how a double click finds its source.
 */
#include "main/services/meeting_service.h"

#include "codecs/sources/meeting_sources.h"
#include "foundation/config/oem_config.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/input_card_blocks.h"
#include "foundation/device/queued_outcome.h"
#include "foundation/delphi/format_text.h"
#include "foundation/app/debug_log.h"
#include "codecs/sources/source_texts.h"
#include "main/oplog/operation_log.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ui/prompt.h"
#include "main/channels/channel_data.h"
#include "main/channels/channel_list.h"
#include "main/channels/channel_store.h"
#include "main/context/main_context.h"
#include "main/services/main_services.h"
#include "main/shell/main_window.h"
#include "main/shell/nav_bar_widget.h"
#include "main/shell/nav_group_table.h"
#include "main/wallops/wall_operations.h"
#include "wall/wnd_mgr.h"

#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx {

MainMeetings::~MainMeetings() = default;

std::optional<QString> MainMeetings::findNameById(const QString& id) const {
    // The name is returned as a copy, because the entry found lives in list_, which load and
    // pickUp refill.
    if (const codecs::RdvSource* s = list_.findByIdStr(id))
        return s->name;
    return std::nullopt;
}

void MainMeetings::attach(MainWindow& window, DeviceMagr& magr, WallOperations& ops) {
    window_ = &window;
    ops_ = &ops;
    // Only an empty hook gets the default, so one set before attach stays. The default keeps a
    // reference to magr, which must live as long as the hook is used.
    if (!writeRecord) {
        writeRecord = [this, &magr](int channel, const QByteArray& record,
                                    std::function<void(FrameOutcome)> done) {
            // A record of any other size is refused before a frame is built; the caller then gets
            // false and `done` is not called.
            if (record.size() != InputCardBlocks::kBlock312Bytes)
                return false;
            // Sent once: a controller that does not answer may hold it and carry it out later.
            const std::optional<QByteArray> frame = inputCardBlockFrame(channel, 3, record);
            return frame &&
                   queueWithOutcome(magr, *frame, kRecordTimeoutMs, this, std::move(done), 1);
        };
    }
    // Without a navigation bar or its meeting group there is no tree; fillTree and
    // activateSelected test for that, while the list still loads and can be switched by index.
    if (QWidget* host = window.navBar() ? window.navBar()->content(nav_group::kMeeting) : nullptr) {
        tree_ = new QTreeWidget(host);
        tree_->setObjectName(QStringLiteral("tvMeeting"));
        tree_->setHeaderHidden(true);
        tree_->setRootIsDecorated(false);
        if (host->layout())
            host->layout()->addWidget(tree_);
        connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { activateSelected(); });
    }
    // Loading comes last because it needs window_ for the configuration and tree_ for the rows.
    load();
}

void MainMeetings::fillTree() {
    if (!tree_)
        return;
    tree_->clear();
    for (const codecs::RdvSource& s : list_.items) {
        auto* item = new QTreeWidgetItem(tree_, {codecs::meetingSourceCaption(s)});
        item->setData(0, Qt::UserRole, s.idStr);
    }
}

void MainMeetings::load() {
    if (!window_)
        return;
    codecs::loadMeetingSources(window_->context().config(), list_);
    // The group shows only when the OEM configuration has the network server and the list holds at
    // least one source.
    window_->setNavBarGroupVisible(nav_group::kMeeting,
                                   getOEMConfig().networkServer && !list_.items.empty(), true);
    fillTree();
}

void MainMeetings::save() {
    if (!window_)
        return;
    codecs::saveMeetingSources(window_->context().config(), list_);
    window_->context().config().updateFile();
}

void MainMeetings::pickUp(const std::vector<codecs::NetworkServer>& servers) {
    if (!window_)
        return;
    // Hiding first means that an empty result leaves the group hidden while the list, the tree and
    // the stored configuration stay as they were.
    window_->setNavBarGroupVisible(nav_group::kMeeting, false, true);
    if (servers.empty())
        return;
    window_->setNavBarGroupVisible(nav_group::kMeeting, true, true);
    list_ = codecs::meetingSourcesFromServers(servers);
    fillTree();
    save();
}

bool MainMeetings::switchSourceByIndex(int index, int channel, bool showErrors, int subChannel) {
    // The index counts from 1: with three sources, 1 to 3 pick items 0 to 2, while 0 and 4 return
    // false.
    if (index < 1 || index > int(list_.items.size()))
        return false;
    return switchSource(list_.items[std::size_t(index - 1)], channel, showErrors, subChannel);
}

bool MainMeetings::switchSource(const codecs::RdvSource& source, int channel, bool showErrors,
                                int subChannel, std::function<void(bool)> done) {
    if (!getOEMConfig().supportDecoder || !ops_ || !window_)
        return false;
    ChannelList& channels = ops_->channels();
    // A negative sub-channel is looked up as 0, but the check below still gets the original value.
    // With -1 the input of sub-channel 0 is found and the check can then answer
    // NegativeSubChannel.
    const ChannelData* input = channels.findChannel(channel, std::max(0, subChannel));
    if (!input || input->isPlaceholder())
        return false;
    // Only the need for a DECODERII input is told to the operator, and only with showErrors; the
    // other two refusals return false silently.
    switch (codecs::checkMeetingSwitch(subChannel, input->signalType == SignalType::DECODERII,
                                       input->getDecoderMode() == WndMode::wmSingle)) {
        case codecs::MeetingSwitchCheck::Ok:
            break;
        case codecs::MeetingSwitchCheck::NeedsDecoderII:
            if (showErrors)
                showError(codecs::meetingSubInputError(), window_);
            return false;
        case codecs::MeetingSwitchCheck::NotSingleMode:
        case codecs::MeetingSwitchCheck::NegativeSubChannel:
            return false;
    }
    // The answer may arrive after this object is gone. The guarded pointer is null by then, and
    // the callback ends without calling `done`.
    QPointer<MainMeetings> self(this);
    const QString caption = codecs::meetingSourceCaption(source);
    const bool queued =
        writeRecord &&
        writeRecord(channel, codecs::meetingSourceRecord(source, subChannel),
                    [self, source, caption, channel, subChannel, showErrors,
                     done = std::move(done)](FrameOutcome outcome) {
                        if (!self)
                            return;
                        const bool taken = frameTaken(outcome);
                        if (taken)
                            self->recordSource(source, channel, subChannel);
                        else
                            self->tellNotTaken(outcome, caption, channel, showErrors);
                        if (done)
                            done(taken);
                    });
    // A record that was not queued brings no callback, so its failure is told here; `done` is not
    // called and the caller learns of it from the return value.
    if (!queued)
        tellNotTaken(FrameOutcome::Dropped, caption, channel, showErrors);
    return queued;
}

void MainMeetings::recordSource(const codecs::RdvSource& source, int channel, int subChannel) {
    if (!window_ || !ops_)
        return;
    // The inputs record the source only when the card took it.
    ChannelList& channels = ops_->channels();
    bool changed = false;
    // The loop does not stop at the first match: every decoder entry with this channel and
    // sub-channel gets the source and is saved. The captions are refreshed once afterwards, and
    // only if an entry matched.
    for (int i = 0; i < channels.count(); ++i) {
        ChannelData* d = channels.at(i);
        if (d && d->isDecoder() && d->channel == channel && d->subChannel == subChannel) {
            d->setInMapIDStr(source.idStr);
            saveChannelData(window_->context().config(), channels, d);
            changed = true;
        }
    }
    if (changed)
        ops_->updateAllWndCaptions();
}

void MainMeetings::tellNotTaken(FrameOutcome outcome, const QString& caption, int channel,
                                bool showErrors) {
    // Any outcome other than a timeout or a refusal counts as not sent, including the Dropped that
    // switchSource passes when queueing fails.
    const char* name = outcome == FrameOutcome::TimedOut  ? "SRDVSourceUnanswered"
                       : outcome == FrameOutcome::Refused ? "SRDVSourceRefused"
                                                          : "SRDVSourceNotSent";
    const QString text = delphiFormat(codecs::srcText(name), {caption, channel});
    // The debug log gets the text even without a window. The operation log needs the window but
    // not showErrors, so a quiet switch still leaves a trace.
    debugLog(QStringLiteral("Meeting"), text);
    if (!window_)
        return;
    window_->context().operationLog().addOperationLog(QStringLiteral("Meeting"), text);
    if (!showErrors)
        return;
    // It comes after the double click, from the controller's answer: a box that does not stop
    // the operator.
    PromptRequest request;
    // A timeout is only a warning, because the controller may still carry the record out.
    request.kind = outcome == FrameOutcome::TimedOut ? PromptKind::Warning : PromptKind::Error;
    request.text = text;
    request.parent = window_;
    prompts().askLater(request, [](PromptButton) {});
}

void MainMeetings::activateSelected() {
    if (!getOEMConfig().supportDecoder || !ops_ || !tree_ || !tree_->currentItem())
        return;
    WndMgr* canvas = ops_->currentCanvas();
    WndObj* wnd = ops_->selectedWnd();
    if (!canvas || canvas->channelMode() || !wnd)
        return;
    // fillTree adds one top-level row per source in list order, so the row is also the list index;
    // row 2 is list_.items[2]. An item that is not top-level gives -1 and is refused below.
    const int row = tree_->indexOfTopLevelItem(tree_->currentItem());
    const ChannelData* e = ops_->channels().getWndChannel(wnd, true);
    if (row < 0 || !e || e->isPlaceholder() || !e->isDecoder())
        return;
    switchSource(list_.items[std::size_t(row)], e->channel, true, e->subChannel);
}

MainMeetings* addMeetingService(MainServices& services) {
    auto service = std::make_unique<MainMeetings>();
    // The pointer is taken before the move, which empties `service`. The services own the object,
    // so the pointer is valid only while they keep it.
    MainMeetings* raw = service.get();
    services.meetingSources = std::move(service);
    return raw;
}

}  // namespace vx
