#pragma once
// The shared pieces every matrix protocol builds its commands from: signal kind codes, the
// number encoders of text commands (pad2, pad3, hex2, BCD, address letters), a byte frame
// builder that refuses numbers which do not fit their field, and the check bytes of the
// binary families. No protocol keeps a copy of its own.

#include "foundation/commands/check_bytes.h"
#include "foundation/services/matrix_driver.h"

#include <QByteArray>
#include <QString>
#include <initializer_list>

namespace vx::matrix {

// Signal kind codes of a request.
namespace kind {
inline constexpr quint8 kVga = 0xA0;
inline constexpr quint8 kVideo = 0xA1;
inline constexpr quint8 kAudio = 0xA2;
inline constexpr quint8 kVgaAudio = 0xA3;
inline constexpr quint8 kVideoAudio = 0xA4;
inline constexpr quint8 kDvi = 0xA5;
inline constexpr quint8 kDviAudio = 0xA6;
inline constexpr quint8 kHdmi = 0xB0;
inline constexpr quint8 kHdmiAudio = 0xB1;
inline constexpr quint8 kSdi = 0xB2;
inline constexpr quint8 kSdiAudio = 0xB3;
}  // namespace kind

// The kinds that switch audio together with the picture: A3, A4, A6, B1, B3.
bool isAudioVideoKind(quint8 signalKind);

// The most common choice of a kind character: audio (A2) first, then a kind with audio and
// video, then everything else.
template <class T>
T byAudioAvOther(quint8 signalKind, T audio, T audioVideo, T other) {
    if (signalKind == kind::kAudio)
        return audio;
    return isAudioVideoKind(signalKind) ? audioVideo : other;
}

// --- Text encoders --------------------------------------------------------------------------
// Decimal without padding ("%d").
QByteArray dec(int n);
// Decimal padded with "0" to at least 2 or 3 digits; a longer number keeps all its digits.
QByteArray pad2(int n);
QByteArray pad3(int n);
// Upper-case hexadecimal, at least two digits.
QByteArray hex2(int n);
// The decimal text of n read as hexadecimal (12 -> 0x12).
int bcd(int n);

// Fills "%s"/"%d" place holders of a format in order with the given texts (a "%%" is one
// "%"). Numbers are passed through dec().
QByteArray fmt(const char* format, std::initializer_list<QByteArray> args);

// The address letter: "A" for address 1, "B" for 2 ...; address 0 gives zeroChar. A letter
// beyond the byte range is refused.
MatrixCmd addressLetter(quint8 address, char zeroChar);

// --- Binary frames --------------------------------------------------------------------------
// Collects the bytes of a frame. Fields check their range: a number that does not fit is
// refused with an error naming the field, never cut to another number.
class Frame {
public:
    Frame() = default;
    Frame(std::initializer_list<int> constants);

    // A constant byte of the protocol (taken modulo 256).
    Frame& k(int value);
    Frame& k(std::initializer_list<int> values);
    // A number in one byte, 0..255.
    Frame& byte(int value, const char* what);
    // A 1-based number sent zero-based in one byte (n - 1), n 1..256.
    Frame& zeroBased(int value, const char* what);
    // A number in two bytes, 0..65535, low byte first or high byte first.
    Frame& wordLowHigh(int value, const char* what);
    Frame& wordHighLow(int value, const char* what);
    // A number that must lie in min..max, sent as `encoded` in one byte.
    Frame& checked(int value, int min, int max, int encoded, const char* what);
    Frame& refuse(const QString& why);

    int size() const { return int(bytes_.size()); }
    const QByteArray& bytes() const { return bytes_; }
    bool ok() const { return error_.isEmpty(); }

    // The frame as a command, with no check byte or with one appended.
    MatrixCmd plain() const;
    // 8-bit sum of bytes[from..]; when the sum equals `match` the byte `replace` is sent.
    MatrixCmd withSum(int from) const;
    MatrixCmd withSum(int from, quint8 match, quint8 replace) const;
    MatrixCmd withXor(int from) const;
    // 7-bit sum (the sum's low seven bits).
    MatrixCmd withSum7(int from) const;
    // The two's complement of the 8-bit sum: (256 - sum) mod 256.
    MatrixCmd withNegatedSum(int from) const;

private:
    QByteArray bytes_;
    QString error_;
};

// The switch frame of the families that wrap a route in FF ... AA: FF, the address, the
// protocol's code for the signal kind, the input and the output in one byte each, AA.
MatrixCmd ffSwitchFrame(quint8 addr, int code, const MatrixRoute& route);

// Check values over bytes[from..] of a byte string: the shared ones.
using check::sum8;
using check::xor8;

// Joins commands that were each built on their own: the first refusal wins.
MatrixCmd concat(std::initializer_list<MatrixCmd> parts);

}  // namespace vx::matrix
