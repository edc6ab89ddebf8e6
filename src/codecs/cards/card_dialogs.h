#pragma once
// The card dialogs of this build: the preview preference, the card network settings, the codec
// settings dialog, the encoder's video stream, on-screen text and account dialogs, and the
// encoder inputs form ("视频源选择") once the controller and the input list are given.

#include "codecs/boxes/box_worker.h"
#include "codecs/boxes/encoder_relation.h"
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
    // The encoder inputs form reads and routes through this controller link, and lists
    // these inputs.
    ControllerChannel* controller = nullptr;
    std::function<QList<RelationInput>()> relationInputs;

    bool editChannelPrefer(QStringList& lines) override;
    bool editCardNetwork(QByteArray& record, bool extended) override;
    std::optional<bool> encDecParam(const EncDecParamArgs& args) override;
    // The box account dialog, with the console's box account from `boxAccount`.
    std::optional<bool> encoderUsers(const QString& ip, int channel) override;
    std::optional<bool> encoderVideo(const QString& ip, int index) override;
    std::optional<bool> encoderOsd(const QString& ip, int osdChannel, int index) override;
    std::optional<bool> encoderRelation(bool deviceType3, bool useHttp) override;

private:
    QWidget* parent_;
    BoxEnv env_;
};

}  // namespace vx::codecs
