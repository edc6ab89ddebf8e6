#pragma once
// Operations on the card behind a selected controller input, beyond switching sources: the
// preview preference of a network decoder's channels, the network settings of decoder and
// screen-capture input cards, the settings dialogs of an IP encoder input and of decoder
// cards, and what a stream media server shows on the input it feeds.
//
// Card messages run on the card worker with its client and the switching's transport rule,
// controller reads on the controller's sequence worker; their outcome comes back to the
// window's thread, where the dialogs open and the boxes show.
// Controller reads and writes, the operator's rights and the dialogs come from the host. Every
// action checks the input kind first and does nothing for an input it does not apply to.

#include "codecs/switching/decoder_inputs.h"
#include "foundation/device/send_queue.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vx::codecs {

class CardAddressCache;
class CardWorker;
class DecoderCardHost;
struct StrmChannelInfo;

// The settings dialog of a network codec (decoder card, encoder card or box).
struct EncDecParamArgs {
    QString ip;  // empty when the card is reached through the controller
    int cardSlot = 0;
    int ctrlPort = 1;
    int deviceKind = 1;  // 1 decoder card, 2 encoder
    bool networkMode = true;
    bool hideBackground = true;
};

// The dialogs the actions open. A dialog that is not part of this build answers nothing.
class CardDialogs {
public:
    virtual ~CardDialogs() = default;
    // Lines "ChnId=Prefer"; true on OK with the lines edited.
    virtual bool editChannelPrefer(QStringList& lines) = 0;
    // The 20-byte card network record; with the transcoding server when `extended`.
    virtual bool editCardNetwork(QByteArray& record, bool extended) = 0;
    virtual std::optional<bool> encDecParam(const EncDecParamArgs& args) = 0;
    virtual std::optional<bool> encoderUsers(const QString& ip, int channel) = 0;
    // The encoder channel `index` of the card's video stream parameters.
    virtual std::optional<bool> encoderVideo(const QString& ip, int index) = 0;
    // The on-screen text of encoder channel `osdChannel` (channel + index - 1).
    virtual std::optional<bool> encoderOsd(const QString& ip, int osdChannel, int index) = 0;
    virtual std::optional<bool> encoderRelation(bool deviceType3, bool useHttp) = 0;
};

class CardActionHost {
public:
    virtual ~CardActionHost() = default;
    // The user may change cards; otherwise the host told the operator and answers false.
    virtual bool mayChangeCards() = 0;
    // True for a controller result that is no error; errors are shown by the host.
    virtual bool checkDeviceResult(int result) = 0;
    // Queues the first 41 bytes of the parameter block back to the input card, sent once (a
    // controller that does not answer may still hold the write and carry it out later);
    // `done` gets its outcome later, on this thread. False (and `done` never runs) when it
    // could not be queued.
    virtual bool writeInputCardBlock41Later(int channel, const QByteArray& block41,
                                            std::function<void(FrameOutcome)> done) = 0;
    // Tells the operator something no one waits for (no box).
    virtual void tell(const QString& text) = 0;
    // Tells how a write the operator asked for ended, after its dialog closed: in a box that
    // does not stop the operator where there is one (warning: it was not, or may not be,
    // carried out).
    virtual void report(bool warning, const QString& text) {
        (void)warning;
        tell(text);
    }
    // A screen-capture card's address record (slot, address, mask, gateway: 13 bytes) with
    // the read's result, later on this thread; dropped uncalled when the read is cancelled.
    virtual void readCaptureCardAddressLater(
        int channel, std::function<void(std::pair<int, QByteArray>)> done) = 0;
    // Queues a screen-capture card's address record (13 bytes) to the controller, sent once;
    // `done` gets its outcome later, on this thread. False (and `done` never runs) when it
    // could not be queued.
    virtual bool writeInputParamsLater(const QByteArray& record13,
                                       std::function<void(FrameOutcome)> done) = 0;
    virtual void notAvailable() = 0;
    virtual CardDialogs& dialogs() = 0;
};

// What a stream media server shows on the input it feeds: the server line, the window mode
// with the picture size, and each window in use.
QString strmChannelInfoText(const QString& serverIp, int serverPort, int serverInput,
                            const StrmChannelInfo& info);

// The 20-byte record the card network dialog edits, from an input card's parameter block,
// and the block with the edited record put back.
QByteArray cardNetworkRecordOfBlock(int channel, const QByteArray& block);
QByteArray blockWithCardNetworkRecord(const QByteArray& block, const QByteArray& record);

class DecoderCardActions {
public:
    // A card write waits this long for the controller's answer (sent once).
    static constexpr int kCardWriteTimeoutMs = 3000;
    static constexpr int kCardRereadTries = 12;
    static constexpr int kCardRereadDelayMs = 5000;

    // `cards`: the window's side of the cards; `addresses`: the card address cache the
    // worker's switcher shares; `worker` runs the card exchanges. Results that arrive after
    // the actions are gone are dropped.
    DecoderCardActions(DecoderCardHost& cards, CardAddressCache& addresses, CardWorker& worker,
                       CardActionHost& host)
        : cards_(cards), addresses_(addresses), worker_(worker), host_(host) {}

    // "预览偏好": IPH2 and IPH24K inputs.
    void editPreviewPreference(const DecoderInput& input);
    // "解码卡设置": the card settings dialog of any decoder input; `noCache` looks the card
    // address up again.
    void openDecoderSetup(const DecoderInput& input, bool noCache);
    // "输入卡配置": decoder and screen-capture inputs.
    void editInputCardNetwork(const DecoderInput& input);

    enum class EncoderDialog { Network, Users, Video, Osd };
    // "网络设置", "用户管理", "视频设置", "视频OSD": IP encoder inputs.
    void openEncoderDialog(const DecoderInput& input, EncoderDialog which);
    // "编码卡".
    void openEncoderRelation();

    // "信号源信息" of an input a stream media server feeds: `serverInput` is the server's
    // output channel (0..7).
    void showStreamServerInfo(const QString& serverIp, int serverPort, int serverInput,
                              int timeoutMs = 10000);

private:
    void reportCardResult(int result);
    // Tells how a card write of input `channel` ended (the dialog closed when it was queued).
    void reportCardWrite(FrameOutcome outcome, int channel);
    // The network dialogs once the controller answered.
    void editDecoderCardNetwork(const DecoderInput& input, int result, const QByteArray& block);
    void editCaptureCardNetwork(const DecoderInput& input, int result, QByteArray address);
    // After a card write the controller did not answer: the card is read again (the write
    // may have taken effect) until it answers, at most kCardRereadTries times, and the
    // address cache follows what the card holds.
    void rereadCardAfterWrite(int channel, int triesLeft);
    void showEncoderDialog(const DecoderInput& input, EncoderDialog which, const QString& ip);
    // What the card settings dialog gets for the card at `ip` holding input slot `slot`;
    // `deviceKind` 1 is a decoder card, 2 an encoder.
    EncDecParamArgs cardParamArgs(const QString& ip, int slot, int deviceKind) const;

    DecoderCardHost& cards_;
    CardAddressCache& addresses_;
    CardWorker& worker_;
    CardActionHost& host_;
    // Results check it: the actions may go before the worker.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    QObject rereadContext_;  // the context of the reread timers
};

}  // namespace vx::codecs
