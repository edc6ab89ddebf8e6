#pragma once
// Codec messages passed through the wall controller: a JSON message for the codec card in a
// slot goes out Base64-coded in a "<TMSG,slot,port,payload>" frame, and the card's answer
// comes back the same way. Every failure is recorded in the communications monitor and
// gives an empty answer.

#include <QByteArray>
#include <QString>

namespace vx {

class ControllerChannel;

class CodecPassThrough {
public:
    static constexpr int kReadWaitMs = 4000;
    // An answer larger than this is not taken.
    static constexpr qsizetype kMaxAnswerBytes = 4 * 1024 * 1024;

    explicit CodecPassThrough(ControllerChannel& channel) : ch_(channel) {}

    // Sends the JSON message to the card (twice at most) and returns its JSON answer, or
    // nothing on any failure. Holds the link for the whole exchange.
    QByteArray sendTMsg(const QByteArray& json, int slot, int port);

    // The card's address from its network settings message; empty when it does not answer.
    QString getDecoderCardIP(int slot, int port);

    // Records one line for the monitor: the caption, "->", and the text (account fields in
    // JSON masked).
    static void logTMsg(const QString& caption, const QString& text);

private:
    ControllerChannel& ch_;
};

// The pass-through frame for a message.
QByteArray passThroughFrame(int slot, int port, const QByteArray& json);

}  // namespace vx
