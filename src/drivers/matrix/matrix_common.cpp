/*
 * Turns numbers into the text and byte fields of matrix commands. The text helpers return plain
 * byte strings, while Frame gathers bytes through chained calls and keeps the first error instead
 * of stopping the chain. One of its closing methods then yields either the finished command, with
 * or without a check byte, or the refusal, so a caller needs to test just the final result.
 */
#include "drivers/matrix/matrix_common.h"

#include "foundation/commands/command_bytes.h"

namespace vx::matrix {

bool isAudioVideoKind(quint8 k) {
    return k == kind::kVgaAudio || k == kind::kVideoAudio || k == kind::kDviAudio ||
           k == kind::kHdmiAudio || k == kind::kSdiAudio;
}

QByteArray dec(int n) {
    return QByteArray::number(n);
}

QByteArray pad2(int n) {
    return intToStrPad(n, 2, u'0').toLatin1();
}

QByteArray pad3(int n) {
    return intToStrPad(n, 3, u'0').toLatin1();
}

QByteArray hex2(int n) {
    QByteArray h = QByteArray::number(n, 16).toUpper();
    return h.size() < 2 ? QByteArray(2 - h.size(), '0') + h : h;
}

int bcd(int n) {
    // The decimal digits become hexadecimal ones, so 100 gives 0x100, which no longer fits one
    // byte.
    return QByteArray::number(n).toInt(nullptr, 16);
}

QByteArray fmt(const char* format, std::initializer_list<QByteArray> args) {
    QByteArray out;
    auto next = args.begin();
    for (const char* p = format; *p; ++p) {
        // Looking at p[1] stays inside the string, since a "%" at the end is followed by the
        // closing zero. Widths are not understood: "%02d" is copied as it stands.
        if (*p == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else if (*p == '%' && (p[1] == 's' || p[1] == 'd')) {
            // A place holder without a text left is dropped.
            if (next != args.end())
                out += *next++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

MatrixCmd addressLetter(quint8 address, char zeroChar) {
    if (address == 0)
        return QByteArray(1, zeroChar);
    // Address 26 gives "Z" and 191 gives byte 255; from 192 on it is refused.
    const int code = 0x41 + address - 1;
    if (code > 255)
        return MatrixCmd::refused(matrixAddressNotWritable(address));
    return QByteArray(1, char(code));
}

Frame::Frame(std::initializer_list<int> constants) {
    k(constants);
}

Frame& Frame::k(int value) {
    bytes_.append(char(value & 0xFF));
    return *this;
}

Frame& Frame::k(std::initializer_list<int> values) {
    for (int v : values)
        k(v);
    return *this;
}

Frame& Frame::refuse(const QString& why) {
    if (error_.isEmpty())
        error_ = why;
    bytes_.append('\0');  // keeps later positions where the frame puts them
    return *this;
}

Frame& Frame::checked(int value, int min, int max, int encoded, const char* what) {
    // The range is tested on value, but encoded is what goes out, so the error names the number
    // the caller knows.
    if (value < min || value > max)
        return refuse(matrixValueOutOfRange(what, value, min, max));
    return k(encoded);
}

Frame& Frame::byte(int value, const char* what) {
    return checked(value, 0, 255, value, what);
}

Frame& Frame::zeroBased(int value, const char* what) {
    return checked(value, 1, 256, value - 1, what);
}

Frame& Frame::wordLowHigh(int value, const char* what) {
    // Two bytes are added even on a refusal: one by checked(), one by k(). 300 (0x012C) goes out
    // as 2C 01.
    checked(value, 0, 0xFFFF, value & 0xFF, what);
    return k(value >> 8);
}

Frame& Frame::wordHighLow(int value, const char* what) {
    checked(value, 0, 0xFFFF, value >> 8, what);
    return k(value);
}

MatrixCmd Frame::plain() const {
    if (!ok())
        return MatrixCmd::refused(error_);
    return bytesToString(bytes_);
}

MatrixCmd Frame::withSum(int from) const {
    // The check covers the bytes gathered so far and is then appended, so it has to be the last
    // step.
    if (!ok())
        return MatrixCmd::refused(error_);
    return bytesToString(QByteArray(bytes_ + char(sum8(bytes_, from))));
}

MatrixCmd Frame::withSum(int from, quint8 match, quint8 replace) const {
    if (!ok())
        return MatrixCmd::refused(error_);
    // The start position is passed on as a byte, so from must lie in 0..255.
    return bytesToStringCheckSum(bytes_, quint8(from), match, replace);
}

MatrixCmd Frame::withXor(int from) const {
    if (!ok())
        return MatrixCmd::refused(error_);
    return bytesToString(QByteArray(bytes_ + char(xor8(bytes_, from))));
}

MatrixCmd Frame::withSum7(int from) const {
    if (!ok())
        return MatrixCmd::refused(error_);
    return bytesToString(QByteArray(bytes_ + char(sum8(bytes_, from) & 0x7F)));
}

MatrixCmd Frame::withNegatedSum(int from) const {
    if (!ok())
        return MatrixCmd::refused(error_);
    return bytesToString(QByteArray(bytes_ + char(check::negSum8(bytes_, from))));
}

MatrixCmd concat(std::initializer_list<MatrixCmd> parts) {
    QByteArray out;
    for (const MatrixCmd& p : parts) {
        // Bytes of the parts before a refusal are dropped, so no half command goes out.
        if (!p.ok())
            return p;
        out += p.bytes;
    }
    return out;
}

MatrixCmd ffSwitchFrame(quint8 addr, int code, const MatrixRoute& route) {
    // The address and code are constants taken modulo 256; the input and output are range checked.
    return Frame{0xFF, addr, code}
        .byte(route.input, "input")
        .byte(route.output, "output")
        .k(0xAA)
        .plain();
}

}  // namespace vx::matrix
