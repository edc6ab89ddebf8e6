/*
 * Opens the card and box dialogs that the card actions ask for, handing each call on with the
 * stored parent window and, where the dialog talks to a box, the box environment. The account and
 * encoder input dialogs also depend on members the owner fills in after construction. An empty
 * optional means the dialog could not be opened at all, which the card actions report as not
 * available.
 */
#include "codecs/cards/card_dialogs.h"

#include "codecs/boxes/box_settings_dlg.h"
#include "codecs/boxes/encoder_relation_form.h"
#include "codecs/boxes/stream_dialogs.h"
#include "codecs/accounts/box_user_form.h"

#include "codecs/cards/decoder_cfg_form.h"
#include "codecs/preview/pre_like_cfg_form.h"

namespace vx::codecs {

bool CodecCardDialogs::editChannelPrefer(QStringList& lines) {
    return showPreLikeCfgForm(lines, parent_);
}

bool CodecCardDialogs::editCardNetwork(QByteArray& record, bool extended) {
    return showDecoderCfgForm(record, extended, parent_);
}

std::optional<bool> CodecCardDialogs::encDecParam(const EncDecParamArgs& args) {
    BoxSettingsArgs a;
    a.target = {args.ip, args.cardSlot, args.ctrlPort, args.networkMode};
    a.deviceKind = args.deviceKind;
    a.hideBackground = args.hideBackground;
    return showBoxSettingsDlg(a, env_, {}, parent_);
}

// The encoder inputs these open for are 16-channel CVBS encoder cards.
std::optional<bool> CodecCardDialogs::encoderVideo(const QString& ip, int index) {
    return showVideoParamDlg(ip, index, 2, kIpCvbs16DeviceType, env_, {}, parent_);
}

std::optional<bool> CodecCardDialogs::encoderOsd(const QString& ip, int, int index) {
    return showOsdParamDlg(ip, index, env_, {}, parent_);
}

std::optional<bool> CodecCardDialogs::encoderUsers(const QString& ip, int) {
    // Without an account source no form is shown, and the empty optional tells the caller so.
    if (!boxAccount)
        return std::nullopt;
    BoxAccountOptions options;
    options.boxIP = ip;
    std::tie(options.superUser, options.superPass) = boxAccount();
    BoxUserForm form(options, parent_);
    form.exec();
    // True says that the form was shown, however the user closed it.
    return true;
}

std::optional<bool> CodecCardDialogs::encoderRelation(bool deviceType3, bool useHttp) {
    if (!controller || !relationInputs)
        return std::nullopt;
    EncoderRelationOptions options;
    options.kind3 = deviceType3;
    options.useHttp = useHttp;
    options.env = env_;
    // The relation form gets an account callback only when an account source exists; it captures
    // this object, so the object must outlive the form.
    if (boxAccount)
        options.openUsers = [this](const QString& ip, int channel) { encoderUsers(ip, channel); };
    showEncoderRelationForm(*controller, relationInputs(), std::move(options), parent_);
    return true;
}

}  // namespace vx::codecs
