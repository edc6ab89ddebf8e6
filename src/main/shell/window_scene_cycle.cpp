/*
 * Collects the net-decoder inputs from the window's channel list into rows for the cycle editor
 * and opens it over the catalogue's active root. Card addresses are not fetched here: the editor
 * gets a callback that looks them up on the card worker and hands the finished map on. Nothing is
 * kept between calls, so each opening walks the channel list anew.
 */
#include "main/shell/window_scene_cycle.h"

#include "codecs/boxes/syn_cycle_editor.h"
#include "codecs/scene_tour.h"
#include "codecs/sources/dec_source.h"
#include "codecs/switching/card_worker.h"
#include "codecs/switching/decoder_switcher.h"
#include "foundation/app/data_root.h"
#include "main/channels/channel_list.h"
#include "main/context/main_context.h"
#include "main/services/decoder_source_switching.h"
#include "main/shell/main_window.h"

#include <map>

namespace vx {
WindowSceneCycle::WindowSceneCycle(MainWindow& window, codecs::DecSourceMgr& catalogue,
                                   codecs::CardWorker* worker)
    : window_(window), catalogue_(catalogue), worker_(worker) {}

WindowSceneCycle::~WindowSceneCycle() = default;

bool WindowSceneCycle::openEditor() {
    codecs::SynCycleArgs args;
    std::vector<codecs::DecoderInput> outputs;
    const ChannelList& channels = window_.context().channels();
    for (int i = 0; i < channels.count(); ++i) {
        const ChannelData* e = channels.at(i);
        if (!e || e->isPlaceholder())
            continue;
        const codecs::DecoderInput in = decoderInputOf(*e);
        if (!codecs::isNetDecoderSignal(in.signal))
            continue;
        codecs::SynCardRow row;
        row.channel = in.channel;
        row.subChannel = in.subChannel;
        row.name = e->getDisplayName();
        // Only a main input gets a window count and a place in outputs; a sub-channel still
        // becomes a row, but with the default count and no address lookup.
        if (in.isMain()) {
            row.windowCount = codecs::synModeWindowCount(int(in.mode));
            outputs.push_back(in);
        }
        args.rows.push_back(row);
    }
    args.sources = &catalogue_.activeRoot();
    args.lookup = codecs::catalogueSnapshot(catalogue_);
    args.setupPath = configFile(QStringLiteral("IPSceneCFG.ini"));
    // The callback captures the worker pointer and a copy of outputs, so it does not depend on
    // this function's locals once it has returned.
    if (codecs::CardWorker* worker = worker_) {
        // Every output's card address is looked up on the card worker, not here.
        args.resolveAddresses = [worker, outputs](
                                    std::function<void(std::map<int, QString>)> done) {
            worker->run(
                [outputs](codecs::DecoderSwitcher& s) {
                    std::map<int, QString> ips;
                    for (const codecs::DecoderInput& in : outputs) {
                        // An output without an address is left out of the map, so a missing
                        // channel key means that no address was found.
                        const QString ip = s.channelCardIp(in);
                        if (!ip.isEmpty())
                            ips[in.channel] = ip;
                    }
                    return ips;
                },
                [done](std::map<int, QString> ips) { done(ips); });
        };
    }
    codecs::showSynCycleEditor(std::move(args), &window_);
    return true;
}

}  // namespace vx
