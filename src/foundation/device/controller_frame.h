#pragma once
// Text frames of the wall controller: "<", a command word, zero or more fields each
// introduced by ",", and ">". There is no escaping, so a field that holds ",", "<", ">" or a
// control character would break the frame; the builder refuses such a field and the whole
// frame with it, rather than sending something the controller would misread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace vx {

// The group number suffix: "," and the decimal number, or nothing for group 0.
QString ctrlIdSuffix(int group);

// A text may be a frame field when it holds no ",", "<", ">" and no control character.
// With allowCommas, commas pass (free command text typed by the operator, comma lists).
bool isSafeFrameText(QStringView text, bool allowCommas = false);

// Builds one frame in Unicode and converts it to the system code page at the end.
class FrameBuilder {
public:
    // The command word; refused when it is empty or not safe frame text.
    explicit FrameBuilder(QStringView word);
    // A frame whose head is operator-typed command text (commas allowed: "open,1,2").
    static FrameBuilder fromCommandText(QStringView text);

    FrameBuilder& add(qint64 value);
    // A text field; refused (the frame fails) when it is not safe frame text.
    FrameBuilder& addText(QStringView text);
    // A field that is itself a comma list ("a,b,c"): commas pass, brackets and control
    // characters are refused.
    FrameBuilder& addList(QStringView text);
    // The group number suffix as the last field.
    FrameBuilder& groupSuffix(int group);

    bool ok() const { return ok_; }
    // The 8-bit frame, or nothing when a field was refused.
    std::optional<QByteArray> build() const;

private:
    FrameBuilder() = default;
    QString text_;
    bool ok_ = true;
};

// The reply key of a frame: its first comma-separated field with every "<" and ">" removed,
// with ",OK" appended when asked. The letters keep their case.
QByteArray getReplyKey(QByteArrayView frame, bool withOk);

// The text between "<" and ">" of a controller line: "<" starts over, ">" ends. Nothing when
// the line is shorter than 4 characters or holds no ">".
std::optional<QByteArray> controllerLineText(QByteArrayView line);

// The fields of a reply line read as a comma text (commas and blanks separate, quotes
// group), each trimmed. Field numbers are 1-based as the command tables count them: field 1
// is the command word.
class ControllerChannel;
// Queues the built frame on the channel's send queue: 0 queued, -1 refused by the builder or
// by the queue.
int queueFrame(ControllerChannel& channel, const FrameBuilder& builder, int timeoutMs);

class ReplyFields {
public:
    ReplyFields() = default;
    explicit ReplyFields(QByteArrayView line);
    static ReplyFields fromText(const QString& line);

    int count() const { return int(fields_.size()); }
    bool has(int n) const { return n >= 1 && n <= count(); }
    QString text(int n) const;  // empty when the field does not exist
    // The field as a whole decimal number (signedDecimal); def when missing or no number. A
    // field that exists but holds no decimal number ("a.b.c.d", "0x1A", "", "+5") gives def
    // and marks the reply as damaged: a reader checks intact() before it takes what it read.
    int number(int n, int def = 0) const;
    std::optional<int> tryNumber(int n) const;
    // Every field from..to (those that exist) is a decimal number within min..max. Replies
    // are checked with it before their numbers enter arithmetic.
    bool numbersWithin(int from, int to, int min, int max) const;
    // Every field number() was asked for held a decimal number (or did not exist).
    bool intact() const { return !damaged_; }
    // Every field from `from` to the last is a decimal number: a reply of numbers only
    // (echoed addresses included) that is whole.
    bool allNumbers(int from = 2) const;
    // Field 1 equals the word, letters compared without case.
    bool wordIs(QStringView word) const;
    const QStringList& all() const { return fields_; }

private:
    QStringList fields_;
    mutable bool damaged_ = false;
};

}  // namespace vx
