/*
 * Turns commands into "<WORD,field,...>" frames and reads the controller's replies back.
 * FrameBuilder checks each text part as Unicode while it collects the frame, remembers a refusal
 * in ok_, and converts to GBK only in build(). On the way back controllerLineText cuts the text
 * out of its brackets and ReplyFields splits it into numbered fields. A bad number sets a damage
 * mark instead of stopping the reader, so several fields can be read first and intact() asked
 * once.
 */
#include "foundation/device/controller_frame.h"

#include "foundation/delphi/comma_text.h"
#include "foundation/delphi/number_text.h"
#include "foundation/device/controller_channel.h"
#include "foundation/link/frame_text.h"
#include "foundation/text/gbk_codec.h"

namespace vx {

QString ctrlIdSuffix(int group) {
    if (group == 0)
        return QString();
    return u',' + QString::number(group);
}

bool isSafeFrameText(QStringView text, bool allowCommas) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == u'<' || u == u'>')
            return false;
        if (u == u',' && !allowCommas)
            return false;
    }
    return true;
}

FrameBuilder::FrameBuilder(QStringView word) {
    // A refused word is still stored in text_; ok_ alone keeps build() from giving it out, and the
    // add methods can clear it but do not set it again.
    ok_ = !word.isEmpty() && isSafeFrameText(word);
    text_ = u'<' + word.toString();
}

FrameBuilder FrameBuilder::fromCommandText(QStringView text) {
    FrameBuilder b;
    b.ok_ = !text.isEmpty() && isSafeFrameText(text, true);
    b.text_ = u'<' + text.toString();
    return b;
}

FrameBuilder& FrameBuilder::add(qint64 value) {
    text_ += u',' + QString::number(value);
    return *this;
}

FrameBuilder& FrameBuilder::addText(QStringView text) {
    if (!isSafeFrameText(text))
        ok_ = false;
    text_ += u',' + text.toString();
    return *this;
}

FrameBuilder& FrameBuilder::addList(QStringView text) {
    if (!isSafeFrameText(text, true))
        ok_ = false;
    text_ += u',' + text.toString();
    return *this;
}

FrameBuilder& FrameBuilder::groupSuffix(int group) {
    text_ += ctrlIdSuffix(group);
    return *this;
}

std::optional<QByteArray> FrameBuilder::build() const {
    if (!ok_)
        return std::nullopt;
    return gbk::encode(QString(text_ + u'>'));
}

QByteArray getReplyKey(QByteArrayView frame, bool withOk) {
    if (frame.isEmpty())
        return QByteArray();
    // The byte search cannot hit half a Chinese character: second bytes of GBK start at 0x40,
    // above "," and both brackets. "<open,1,2>" gives "open", or "open,OK" with withOk.
    const qsizetype comma = frame.indexOf(',');
    QByteArray key = (comma < 0 ? frame : frame.first(comma)).toByteArray();
    stripAngleBrackets(key);
    if (withOk)
        key += ",OK";
    return key;
}

std::optional<QByteArray> controllerLineText(QByteArrayView line) {
    if (line.size() < 4)
        return std::nullopt;
    QByteArray reply;
    for (char c : line) {
        if (c == '<') {
            // Drops what a cut-off frame left before this one: "<ab<cd>" gives "cd". A line with
            // ">" but no "<" still gives its text: "abc>" gives "abc".
            reply.clear();
        } else if (c == '>') {
            return reply;
        } else {
            reply += c;
        }
    }
    return std::nullopt;
}

ReplyFields::ReplyFields(QByteArrayView line) : ReplyFields(fromText(gbk::decode(line))) {}

ReplyFields ReplyFields::fromText(const QString& line) {
    ReplyFields r;
    r.fields_ = splitCommaText(line);
    for (QString& f : r.fields_)
        f = f.trimmed();
    return r;
}

QString ReplyFields::text(int n) const {
    return has(n) ? fields_[n - 1] : QString();
}

int ReplyFields::number(int n, int def) const {
    if (!has(n))
        return def;
    const std::optional<int> v = signedDecimal(fields_[n - 1]);
    // Only a field that exists can mark the damage; a missing one returned def above, so callers
    // check count() for short replies.
    if (!v)
        damaged_ = true;
    return v.value_or(def);
}

std::optional<int> ReplyFields::tryNumber(int n) const {
    if (!has(n))
        return std::nullopt;
    return signedDecimal(fields_[n - 1]);
}

bool ReplyFields::numbersWithin(int from, int to, int min, int max) const {
    // A range with no existing field passes: with one field, from 2 to 5 checks nothing and gives
    // true.
    for (int n = qMax(from, 1); n <= qMin(to, count()); ++n) {
        const std::optional<int> v = tryNumber(n);
        if (!v || *v < min || *v > max)
            return false;
    }
    return true;
}

bool ReplyFields::allNumbers(int from) const {
    for (int n = qMax(from, 1); n <= count(); ++n) {
        if (!tryNumber(n))
            return false;
    }
    return true;
}

bool ReplyFields::wordIs(QStringView word) const {
    return has(1) && fields_[0].compare(word, Qt::CaseInsensitive) == 0;
}

int queueFrame(ControllerChannel& channel, const FrameBuilder& builder, int timeoutMs) {
    const std::optional<QByteArray> frame = builder.build();
    return frame ? channel.queueCommand(*frame, timeoutMs) : -1;
}

}  // namespace vx
