#include "main/services/decoder_source_switching.h"

#include "codecs/switching/decoder_switcher.h"
#include "main/channels/channel_list.h"
#include "main/services/catalogue_sources.h"

namespace vx {

codecs::DecoderInput decoderInputOf(const ChannelData& e) {
    codecs::DecoderInput in;
    in.channel = e.channel;
    in.subChannel = e.subChannel;
    in.signal = int(e.signalType);
    in.mode = codecs::decModeFromInt(int(e.getDecoderMode()));
    in.netPort = e.decoderPairIndex;
    in.keyName = e.keyName;
    return in;
}

DecoderSourceSwitching::DecoderSourceSwitching(std::unique_ptr<SourceSwitching> inner,
                                               CatalogueSources& catalogue,
                                               codecs::DecoderSwitcher& switcher,
                                               ChannelList& channels, Steps steps)
    : inner_(inner ? std::move(inner) : std::make_unique<UnavailableSourceSwitching>()),
      catalogue_(catalogue),
      switcher_(switcher),
      channels_(channels),
      steps_(std::move(steps)) {}

std::optional<DecSourceInfo> DecoderSourceSwitching::decSourceAt(int position) const {
    const codecs::DecSource* s = catalogue_.sourceAt(position);
    if (!s)
        return std::nullopt;
    return CatalogueSources::describe(*s);
}

bool DecoderSourceSwitching::switchDecSourceByIndex(int position, int channel, bool showErrors,
                                                    int subChannel) {
    if (position < 1)
        return false;
    return switchSource(catalogue_.sourceAt(position), channel, showErrors, subChannel);
}

bool DecoderSourceSwitching::doSwitchDecSource(const QString& sourceId, int channel,
                                               bool showErrors, int subChannel) {
    return switchSource(catalogue_.catalogue().activeList().findByIdStr(sourceId), channel,
                        showErrors, subChannel);
}

bool DecoderSourceSwitching::switchSource(const codecs::DecSource* source, int channel,
                                          bool showErrors, int subChannel) {
    ChannelData* e = channels_.findChannel(channel, subChannel);
    if (!source || !e || e->isPlaceholder())
        return false;
    if (subChannel > 0 && e->signalType == SignalType::DECODER && steps_.canTake &&
        !steps_.canTake(*e, CatalogueSources::describe(*source))) {
        if (showErrors && steps_.showError) {
            steps_.showError(QStringLiteral(
                "该输入通道不支持该分辨率的视频。如需显示高清视频，请切换到单路模式下再重试。"));
        }
        return false;
    }
    if (!switcher_.switchSource(*source, decoderInputOf(*e), showErrors))
        return false;
    // The input shows the source: the first listed decoder entry of that input records it.
    for (int i = 0; i < channels_.count(); ++i) {
        ChannelData* d = channels_.at(i);
        if (d && d->listed && d->isDecoder() && d->channel == channel &&
            d->subChannel == subChannel) {
            d->setInMapIDStr(source->idStr());
            if (steps_.recorded)
                steps_.recorded(*d);
            break;
        }
    }
    return true;
}

}  // namespace vx
