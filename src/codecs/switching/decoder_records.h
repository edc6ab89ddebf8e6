#pragma once
// What the decoder switching writes and reads: the channel parameter a network decoder card
// takes for one pane, the 165-byte source record of a DECODER input, the 714-byte parameter
// block an input card reports, the codec card inventory of the controller, and the texts the
// operator reads about them.

#include "codecs/switching/decoder_inputs.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <set>

namespace vx {
struct CardDetails;
struct DecoderHWInfo;
}  // namespace vx

namespace vx::codecs {

class DecSource;

// ---- Channel parameters ----

struct ChannelParam {
    int hdmiId = 1;
    int mode = 1;  // 1 a single pane, 4 a pane of a multi-input output
    QString json;
};
// The pane's channel parameter for a source (none: the pane switched off). ChnId is the
// sub-channel, or 1 for a main input; the URL is the source's effective URL. The JSON is empty
// when the source's URL template does not make a URL.
ChannelParam makeDecChannelParam(const DecSource* source, int channel, int subChannel);
// The channel parameter a switch sends: as above, but a source of its own type 11 (a capture
// stream) is sent as "rtsp://<url>:8554/qxcapture". Nothing without a URL.
std::optional<QString> switchChannelJson(const DecSource& source, int subChannel);

// ---- Source record of a DECODER input ----

inline constexpr int kDecoderSourceRecordBytes = 165;
// The text in the system code page, at most size - 1 bytes examined: single-byte characters
// are kept, a double-byte character only when it is a GBK ideograph; the rest stays zero.
QByteArray copyGbkField(const QString& text, int size);
QByteArray decoderSourceRecord(const DecSource& source);

// ---- Clearing ----

struct ClearPlan {
    QString list;  // disabled channel parameters joined by commas
    int count = 1;
    QList<int> panes;  // the panes (ChnId) the list or the clear message empties
    // The card's clear-sources message instead of channel parameters.
    bool useClearMessage() const { return count == 9 || count == 16; }
};
ClearPlan clearPlan(const DecoderInput& input);

// ---- Display modes on the wire ----

int previewModeOf(DecMode mode);           // 1, 4, 9, 16
DecMode modeFromPreview(int previewMode);  // 1 single, 4 sub4, 9 sub9, 16 sub16, else single
int streamServerModeOf(DecMode mode);      // 1 single, 2 sub4, 5 two, 3 sub9, others 1
// The card output a preview mode message names: 0 for DECODER, DECODERII and IPH24K inputs,
// else the output by channel parity.
int previewHdmiIdOf(const DecoderInput& input);

// ---- Channel configuration text ----

// One block of lines per reply element: "ChnId: ", "ChnEnable: ", ... each ending in CR LF.
// The password is not shown.
QString channelConfigText(const QJsonArray& elements);
// The text of one query's answer, pane by pane as asked: the element the card sent, or a
// block with empty fields where the card named nothing (it has no source there); asking for pane 0
// (the whole output) and getting nothing gives one block with every field empty.
QString channelConfigAnswerText(const QList<int>& asked, const QJsonArray& elements);
// The pane lists queried for an input by its display mode.
QStringList channelConfigQueries(const DecoderInput& input);

// ---- Input card parameter block ----

inline constexpr int kCardParamsBytes = 714;
inline constexpr int kCardParamsShortKind = 0x0101;
struct CardSourceInfo {
    int type = 0;
    QString url;
    int protocol = 0;
    int port = 0;
    int state = 0;
};
struct CardParams {
    int kind = 0;
    std::array<int, 4> ip{}, mask{}, gateway{};
    int sourceCount = 1;
    std::array<int, 3> software{}, firmware{};
    int width = 0, height = 0, refresh = 0;
    int left = 0, right = 0, top = 0, bottom = 0;
    QList<CardSourceInfo> sources;
    QString ipText() const;
};
// Nothing for a block shorter than 714 bytes.
std::optional<CardParams> parseCardParams(const QByteArray& block);
// The information text of a DECODER input.
QString cardParamsText(int channel, const CardParams& p);

// The 19-byte network settings record the card settings dialog edits: the channel, block
// bytes 2..17 and the 16-bit value at 25.
QByteArray networkSettingsRecord(int channel, const QByteArray& block);
// The block with the edited record put back and the source count byte cleared.
QByteArray applyNetworkSettings(const QByteArray& block, const QByteArray& record);

// ---- Screen-capture cards ----

// The state record of a capture input and the version record of its card, as the operator
// reads them.
QString captureStateText(const CardDetails& d);
QString captureVersionText(const DecoderHWInfo& v);

// ---- Codec card inventory ----

inline constexpr int kCodeEncoderCard = 60;
inline constexpr int kCodePreviewCard = 21;
struct CodecCardInventory {
    bool encoderCard = false;
    bool previewCard = false;
    std::set<int> previewSlots;
    int lastPreviewSlot = 0;
    int outputCards = 0;          // each card counted once
    bool wrongSlotOrder = false;  // an output card after an encoder card
    int outputChannels() const { return outputCards * 2; }
};
CodecCardInventory codecCardInventory(const QList<int>& codes);

// The encoder channel index of an IP encoder input ("InCard_a.b"): ((b - 1) div 5) * 4 +
// sub-channel, plus 8 when a is even; nothing for a key of another form.
std::optional<int> encoderChannelIndex(const QString& keyName, int subChannel);

}  // namespace vx::codecs
