#pragma once
// Controller inputs as the decoder switching sees them: the input's channel and sub-channel
// (0 the input itself, 1..16 the panes of a multi-input decoder), the controller's signal
// type code and the decoder display mode. The main window maps its own channel entries onto
// this value type, so the switching rules stay apart from the window.

#include <QString>

namespace vx::codecs {

// Controller signal type codes of the inputs that take network sources.
inline constexpr int kSigDecoder = 9;
inline constexpr int kSigDecoder2 = 10;
inline constexpr int kSigVnc = 11;
inline constexpr int kSigVnc2 = 12;
inline constexpr int kSigDecoderII = 14;
inline constexpr int kSigIph2 = 31;
inline constexpr int kSigIph24k = 32;
inline constexpr int kSigIpCvbs16 = 34;

// Decoder display modes and the number of panes each has.
enum class DecMode : int { single = 0, sub4 = 1, two = 2, sub9 = 3, sub16 = 4, singleCycle = 5 };
int paneCount(DecMode mode);  // 0, 4, 2, 9, 16, 0
// A pane (sub-input) keeps only single and single-cycle; anything else becomes single.
DecMode paneMode(DecMode mode);
DecMode decModeFromInt(int value);

// Network decoder inputs take JSON channel parameters: DECODER2, DECODERII, IPH2, IPH24K.
bool isNetDecoderSignal(int signal);
// Decoder inputs: the network decoders and DECODER (which takes the binary source record).
bool isDecoderSignal(int signal);
bool isVncSignal(int signal);

struct DecoderInput {
    int channel = 0;
    int subChannel = 0;
    int signal = 0;
    DecMode mode = DecMode::single;
    int netPort = 0;  // 0 the card's first network port, 1 its second
    QString keyName;  // "InCard_<slot>.<port>"

    bool isMain() const { return subChannel == 0; }
};

// The card output an input belongs to: 1 for an odd channel, 2 for an even one.
inline int hdmiIdOf(int channel) {
    return channel % 2 != 0 ? 1 : 2;
}

// The other output of the same card: the next channel for an odd one, the previous for an
// even one.
inline int partnerChannelOf(int channel) {
    return channel % 2 != 0 ? channel + 1 : channel - 1;
}

}  // namespace vx::codecs
