#pragma once
// The card dialogs of this build: the preview preference, the card network settings, the codec
// settings dialog and the encoder's video stream and on-screen text dialogs open; the account
// and encoder relation dialogs are not part of it yet and answer nothing, so the caller says
// "not available".

#include "codecs/boxes/box_worker.h"
#include "codecs/cards/decoder_card_actions.h"

#include <functional>
#include <utility>

class QWidget;

namespace vx::codecs {

class CodecCardDialogs final : public CardDialogs {
public:
    explicit CodecCardDialogs(QWidget* parent, BoxEnv env = {})
        : parent_(parent), env_(std::move(env)) {}

    // The console's account for boxes (user, password).
    std::function<std::pair<QString, QString>()> boxAccount;

    bool editChannelPrefer(QStringList& lines) override;
    bool editCardNetwork(QByteArray& record, bool extended) override;
    std::optional<bool> encDecParam(const EncDecParamArgs& args) override;
    // The box account dialog, with the console's box account from `boxAccount`.
    std::optional<bool> encoderUsers(const QString& ip, int channel) override;
    std::optional<bool> encoderVideo(const QString& ip, int index) override;
    std::optional<bool> encoderOsd(const QString& ip, int osdChannel, int index) override;
    std::optional<bool> encoderRelation(bool, bool) override { return std::nullopt; }

private:
    QWidget* parent_;
    BoxEnv env_;
};

}  // namespace vx::codecs
