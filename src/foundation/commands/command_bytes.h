#pragma once
// Device command byte strings and the builders every driver uses to make them.
//
// A command byte string is a QByteArray holding the raw bytes sent to a device. The builders
// copy a byte list (at most 256 bytes; positions are 8-bit numbers) and may append one check
// byte. The whole family shares one body, doBytesToString(): the named builders only choose
// the check function.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <functional>

namespace vx {

// A check rule: its result's low 8 bits become the appended check byte.
using CheckFunction = std::function<int(QByteArrayView bytes)>;

// The shared body: the bytes in order, plus the low byte of check(bytes) when a check
// function is given.
QByteArray doBytesToString(QByteArrayView bytes, const CheckFunction& check);

// The bytes unchanged, no check byte.
QByteArray bytesToString(QByteArrayView bytes);

// The bytes plus the 8-bit sum of bytes[startIndex..last]; `replace` is appended instead
// when that sum equals `match` (callers without a replacement pass match == replace). A
// startIndex past the last byte gives a check value of 0 (then subject to match/replace).
QByteArray bytesToStringCheckSum(QByteArrayView bytes, quint8 startIndex, quint8 match,
                                 quint8 replace);

// As bytesToStringCheckSum with the XOR of bytes[startIndex..last].
QByteArray bytesToStringCheckXor(QByteArrayView bytes, quint8 startIndex, quint8 match,
                                 quint8 replace);

// The bytes plus the low byte of check(bytes), a rule supplied by the caller.
QByteArray bytesToStringWithCheck(QByteArrayView bytes, const CheckFunction& check);

// The bytes plus the low byte of (owner.*method)(bytes): drivers with check rules of their
// own pass one of their member functions.
template <class Owner, class Result>
QByteArray bytesToStringWithCheckEvent(QByteArrayView bytes,
                                       Result (Owner::*method)(QByteArrayView) const,
                                       const Owner& owner) {
    return doBytesToString(
        bytes, [&owner, method](QByteArrayView b) { return static_cast<int>((owner.*method)(b)); });
}

// A command line as the operator types it:
// - empty text: no bytes;
// - "#" first: the rest of the text as typed, one byte per character (its low 8 bits);
// - otherwise every character that is not 0-9, A-F or a-f is dropped and the rest is read
//   in pairs from the left, one byte per pair; an odd last character is dropped
//   ("AA 55,01" and "AA5501" give the same bytes; "0x55" gives the single byte 05).
QByteArray parseCmdText(QStringView text);

// The decimal form of value with padChar in front until it has at least `width`
// characters; for a negative value the padding goes before the minus sign.
QString intToStrPad(int value, int width, QChar padChar);

}  // namespace vx
