#pragma once
// The card dialogs of this build: the preview preference and the card network settings open;
// the codec settings, account, video stream, on-screen text and encoder relation dialogs are
// not part of it yet and answer nothing, so the caller says "not available".

#include "codecs/cards/decoder_card_actions.h"

class QWidget;

namespace vx::codecs {

class CodecCardDialogs final : public CardDialogs {
public:
    explicit CodecCardDialogs(QWidget* parent) : parent_(parent) {}

    bool editChannelPrefer(QStringList& lines) override;
    bool editCardNetwork(QByteArray& record, bool extended) override;
    std::optional<bool> encDecParam(const EncDecParamArgs&) override { return std::nullopt; }
    std::optional<bool> encoderUsers(const QString&, int) override { return std::nullopt; }
    std::optional<bool> encoderVideo(const QString&, int) override { return std::nullopt; }
    std::optional<bool> encoderOsd(const QString&, int, int) override { return std::nullopt; }
    std::optional<bool> encoderRelation(bool, bool) override { return std::nullopt; }

private:
    QWidget* parent_;
};

}  // namespace vx::codecs
