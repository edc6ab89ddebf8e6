#include "codecs/cards/card_dialogs.h"

#include "codecs/cards/decoder_cfg_form.h"
#include "codecs/preview/pre_like_cfg_form.h"

namespace vx::codecs {

bool CodecCardDialogs::editChannelPrefer(QStringList& lines) {
    return showPreLikeCfgForm(lines, parent_);
}

bool CodecCardDialogs::editCardNetwork(QByteArray& record, bool extended) {
    return showDecoderCfgForm(record, extended, parent_);
}

}  // namespace vx::codecs
