/*
 * Exchanges adjustment values with the controller, one short command word per family. Writes go
 * through writeValues or a frame built in place and are queued; most reads hand a frame and a fill
 * callback to keywordRead or lineRead, which take the link, wait, check the reply and only then
 * let the callback copy fields out. Field 1 of a reply is its word, so values start at field 2 or
 * later, and each minimum field count must cover the last field its callback reads without a
 * check.
 */
#include "foundation/device/input_param_commands.h"

#include "foundation/device/blocking_read.h"

#include <limits>

namespace vx {

namespace {

constexpr int kWriteTimeoutMs = 2000;
constexpr int kLineWaitMs = 2000;
// The line after a keyword reply that some reads drop; the closing line has usually come.
constexpr int kDropWaitMs = 100;

// The fields first.. as numbers; values are left as they were when one is no number.
void copyFields(const ReplyFields& f, int first, int count, ParamValues& values) {
    // The numbers gather in a local list because a bad field shows only after it has been read.
    // The caller's list is replaced whole or not at all.
    ParamValues read;
    for (int n = first; n < first + count; ++n)
        read.append(f.number(n));
    if (f.intact())
        values = read;
}

FrameBuilder& addAll(FrameBuilder& b, std::initializer_list<int> values) {
    for (int v : values)
        b.add(v);
    return b;
}

}  // namespace

// --- Shared exchanges -------------------------------------------------------------------------

int InputParamCommands::keywordRead(const std::optional<QByteArray>& frame, QByteArrayView keyword,
                                    int timeoutMs, int minFields, const Fill& fill, bool dropLine) {
    if (!frame)
        return -1;
    ExclusiveSession session(ch_, true, kLinkWaitMs);
    if (!session || !ch_.sendToController(*frame))
        return -1;
    // The session is still held here, so the frame, its reply and the dropped line belong to one
    // exchange.
    const QByteArray reply = ch_.waitReplyOf(keyword, timeoutMs);
    const int result = replyResult(reply);
    // The extra line is consumed before the reply is judged, so a refused or short reply does not
    // leave it behind for the next read.
    if (dropLine)
        ch_.readControllerLine(kDropWaitMs);
    if (result < minFields)
        return -1;
    const ReplyFields f(reply);
    // This check has to come before the callback, since some callbacks write straight into the
    // caller's variables and could not undo a half-read reply.
    if (!f.allNumbers())
        return -1;  // a damaged reply: nothing was read
    fill(f);
    return f.intact() ? result : -1;  // a field that is no number: nothing was read
}

int InputParamCommands::lineRead(const std::optional<QByteArray>& frame, int minFields,
                                 const Fill& fill, int dropLines) {
    if (!frame)
        return -1;
    ExclusiveSession session(ch_, true, kLinkWaitMs);
    if (!session || !ch_.sendToController(*frame))
        return -1;
    const std::optional<QByteArray> line = ch_.readControllerLine(kLineWaitMs);
    // Silence and an error line return before any line is dropped; a reply that is merely too
    // short still has its following lines consumed.
    if (!line || isErrLine(*line))
        return -1;
    for (int i = 0; i < dropLines; ++i)
        ch_.readControllerLine(kLineWaitMs);
    const ReplyFields f(*line);
    if (f.count() < minFields)
        return -1;
    // A line with OK in field 2 is let through although that field is no number. A callback that
    // then reads it as a number still makes the read fail at the intact check.
    if (f.text(2).compare(u"OK", Qt::CaseInsensitive) != 0 && !f.allNumbers())
        return -1;  // a damaged reply: nothing was read
    fill(f);
    return f.intact() ? f.count() : -1;  // a field that is no number: nothing was read
}

int InputParamCommands::writeValues(QStringView word, std::initializer_list<int> head,
                                    const ParamValues& values, int count) {
    // Only too few values are refused. Extra ones are ignored, which lets writeWrv4 take the ten
    // values readRev4 returns and send the first four.
    if (values.size() < count)
        return -1;  // a short record is never sent as garbage
    FrameBuilder b(word);
    addAll(b, head);
    for (int i = 0; i < count; ++i)
        b.add(values[i]);
    return queueFrame(ch_, b, kWriteTimeoutMs);
}

// --- VGA ----------------------------------------------------------------------------------------

int InputParamCommands::writeVGAParams(int input, const ParamValues& values) {
    return writeValues(u"wpm1", {input}, values, 8);
}

int InputParamCommands::readVGAParams(int input, ParamValues& values) {
    // Eight values from field 2 end at field 9, hence the minimum of 9. The other list reads
    // follow the same sum, such as fields 2 to 4 with a minimum of 4 in readRev1.
    return keywordRead(FrameBuilder(u"rpm1").add(input).build(), "rpm1", 2000, 9,
                       [&](const ReplyFields& f) { copyFields(f, 2, 8, values); });
}

int InputParamCommands::resetVGAParams(int input, ParamValues& values) {
    // The reset's own reply carries the new values in the same places as a read, so no second
    // exchange is needed.
    return keywordRead(FrameBuilder(u"spm1").add(input).build(), "spm1", 1000, 9,
                       [&](const ReplyFields& f) { copyFields(f, 2, 8, values); });
}

int InputParamCommands::writeVGA2Params(int input, const ParamValues& values) {
    return writeValues(u"wrv1", {input}, values, 3);
}

int InputParamCommands::readRev1(int input, ParamValues& values) {
    return keywordRead(FrameBuilder(u"rev1").add(input).build(), "rev1", 2000, 4,
                       [&](const ReplyFields& f) { copyFields(f, 2, 3, values); });
}

int InputParamCommands::writeVGAColor(quint32 value) {
    // The value is sent as four separate numbers, lowest byte first: 0x30201002 goes out as 2, 16,
    // 32, 48.
    return queueFrame(ch_,
                      FrameBuilder(u"winc")
                          .add(value & 0xFF)
                          .add((value >> 8) & 0xFF)
                          .add((value >> 16) & 0xFF)
                          .add((value >> 24) & 0xFF),
                      kWriteTimeoutMs);
}

int InputParamCommands::readVGAColor(int input, quint32& value) {
    return keywordRead(
        FrameBuilder(u"rinc").add(input).build(), "rinc", 1000, 5,
        [&](const ReplyFields& f) {
            // The low byte is kept from the caller's value and not taken from the reply, so it
            // must hold the input number before a write back. With 2 there and fields 3 to 5 of
            // 16, 32 and 48 the result is 0x30201002. The cast before the shift keeps a top byte
            // of 128 or more from overflowing a signed int.
            value = (value & 0xFF) | (quint32(f.number(3) & 0xFF) << 8) |
                    (quint32(f.number(4) & 0xFF) << 16) | (quint32(f.number(5) & 0xFF) << 24);
        },
        true);
}

int InputParamCommands::writeVGA2Color(quint32 value) {
    return queueFrame(ch_,
                      FrameBuilder(u"wrv2")
                          .add(value & 0xFF)
                          .add((value >> 8) & 0xFF)
                          .add((value >> 16) & 0xFF)
                          .add((value >> 24) & 0xFF),
                      kWriteTimeoutMs);
}

int InputParamCommands::readRev2(int input, quint32& value) {
    return keywordRead(
        FrameBuilder(u"rev2").add(input).build(), "rev2", 1000, 4, [&](const ReplyFields& f) {
            // Same packing as readVGAColor, but the three colour bytes sit one field earlier, in 2
            // to 4, and no extra line is dropped.
            value = (value & 0xFF) | (quint32(f.number(2) & 0xFF) << 8) |
                    (quint32(f.number(3) & 0xFF) << 16) | (quint32(f.number(4) & 0xFF) << 24);
        });
}

int InputParamCommands::writeWrv3(int value) {
    return queueFrame(ch_, FrameBuilder(u"wrv3").add(value), kWriteTimeoutMs);
}

int InputParamCommands::writeWrv4(int input, const ParamValues& values) {
    return writeValues(u"WRV4", {input}, values, 4);
}

int InputParamCommands::readRev4(int input, ParamValues& values) {
    // Ten values in fields 2 to 11; writeWrv4 sends back just the first four.
    return keywordRead(FrameBuilder(u"REV4").add(input).build(), "REV4", 1000, 11,
                       [&](const ReplyFields& f) { copyFields(f, 2, 10, values); });
}

// --- Video input -------------------------------------------------------------------------------

int InputParamCommands::writeVideoParams(int input, int brightness, int contrast) {
    return queueFrame(ch_, FrameBuilder(u"wpm2").add(input).add(brightness).add(contrast),
                      kWriteTimeoutMs);
}

int InputParamCommands::readVideoParams(int input, VideoParams& params) {
    const int result =
        lineRead(FrameBuilder(u"rpm2").add(input).build(), 0, [&](const ReplyFields& f) {
            // With a minimum of 0, an OK line of fewer than three fields counts as a successful
            // read that leaves brightness and contrast as they were.
            if (f.count() >= 3) {
                params.brightness = f.number(2);
                params.contrast = f.number(3);
            }
        });
    if (result < 0)
        return result;
    // The crop is filled in a copy and stored only if the second exchange succeeds. Its failure
    // does not fail the call: the old crop stays and the result is that of the first exchange.
    VideoCrop crop = params.crop;
    const int cropRead = lineRead(FrameBuilder(u"rpm4").add(input).build(), 13, [&](const ReplyFields& f) {
        for (int i = 0; i < 4; ++i)
            crop.values[size_t(i)] = f.number(2 + i);
        for (int i = 0; i < 4; ++i) {
            // The limits come in pairs after the four values: fields 6 and 7 for the horizontal
            // start, up to 12 and 13 for the vertical length. That makes 13 the minimum.
            crop.limits[size_t(i)][0] = f.number(6 + 2 * i);
            crop.limits[size_t(i)][1] = f.number(7 + 2 * i);
        }
        // One usable direction is enough: a start of 0 with a length of 720 counts even when the
        // vertical length is 0, while a negative start rules its direction out.
        crop.present = (crop.values[0] >= 0 && crop.values[1] > 0) ||
                       (crop.values[2] >= 0 && crop.values[3] > 0);
    });
    if (cropRead >= 0)
        params.crop = crop;
    return result;
}

int InputParamCommands::resetVideoParams(int input, VideoParams& params) {
    {
        // The braces end this session before the pause below, so the link is not held for that
        // second and readVideoParams can take it for its own exchanges.
        ExclusiveSession session(ch_, true, kLinkWaitMs);
        const std::optional<QByteArray> frame = FrameBuilder(u"spm4").add(input).build();
        if (!session || !frame || !ch_.sendToController(*frame))
            return -1;
        // The reply is consumed but not examined. Whether the call succeeds is decided by the read
        // that follows.
        ch_.readControllerLine(kLineWaitMs);
    }
    ch_.delay(1000);
    return readVideoParams(input, params);
}

int InputParamCommands::writeVideoParams4(int input, int item, int value) {
    // Each call changes one crop value, so moving a whole crop takes four queued frames.
    return queueFrame(ch_, FrameBuilder(u"wpm4").add(input).add(item).add(value), kWriteTimeoutMs);
}

// --- Monitor outputs ---------------------------------------------------------------------------

int InputParamCommands::writeMonitorVideoParams(int addr1, int addr2, const ParamValues& values) {
    return writeValues(u"wpm3", {addr1, addr2}, values, 8);
}

int InputParamCommands::readMonitorVideoParams(int addr1, int addr2, ParamValues& values) {
    return lineRead(FrameBuilder(u"rpm3").add(addr1).add(addr2).build(), 8,
                    [&](const ReplyFields& f) {
                        copyFields(f, 2, 7, values);
                        // Fields 2 to 8 give seven values, and field 9 is optional. When it is
                        // absent a 0 takes its place, so that the list has the eight entries
                        // writeMonitorVideoParams demands.
                        values.append(f.count() > 8 ? f.number(9) : 0);
                    });
}

int InputParamCommands::resetMonitorVideoParams(int addr1, int addr2, ParamValues& values) {
    return keywordRead(FrameBuilder(u"spm3").add(addr1).add(addr2).build(), "spm3", 2000, 10,
                       [&](const ReplyFields& f) {
                           // In the reset's reply the values start at field 4, two later than in
                           // the read, so the seven end at field 10 and the optional eighth is
                           // field 11.
                           copyFields(f, 4, 7, values);
                           values.append(f.count() > 10 ? f.number(11) : 0);
                       });
}

int InputParamCommands::writeMVideoParams(int addr1, int addr2, const ParamValues& values) {
    return writeValues(u"wpm5", {addr1, addr2}, values, 7);
}

int InputParamCommands::readMVideoParams(int addr1, int addr2, ParamValues& values) {
    return lineRead(
        FrameBuilder(u"rpm5").add(addr1).add(addr2).build(), 8,
        [&](const ReplyFields& f) { copyFields(f, 2, 7, values); }, 2);
}

int InputParamCommands::writeMVideoParams6(int input, const ParamValues& values) {
    return writeValues(u"wpm6", {input}, values, 6);
}

int InputParamCommands::readMVideoParams6(int input, ParamValues& values) {
    return lineRead(FrameBuilder(u"rpm6").add(input).build(), 7,
                    [&](const ReplyFields& f) { copyFields(f, 2, 6, values); });
}

int InputParamCommands::writeMonitorVideo3Params(int addr1, int addr2,
                                                 const MonitorVideo3Params& p) {
    FrameBuilder b(u"wpm7");
    b.add(addr1).add(addr2);
    // Only the six values are sent. The standard and the limits are filled by reads and have no
    // place in this frame.
    for (int v : p.values)
        b.add(v);
    return queueFrame(ch_, b, kWriteTimeoutMs);
}

namespace {

void fillMonitorVideo3(const ReplyFields& f, MonitorVideo3Params& p) {
    const int standard = f.number(2);
    // Any number other than 0 and 1 is stored as -1, so users of the field have three cases to
    // handle.
    p.standard = standard == 0 || standard == 1 ? standard : -1;
    for (int i = 0; i < 6; ++i)
        p.values[size_t(i)] = f.number(3 + i);
    // Six values take fields 3 to 8 and eight limits take 9 to 16, which is why both callers ask
    // for at least 16 fields.
    for (int i = 0; i < 8; ++i)
        p.limits[size_t(i)] = f.number(9 + i);
}

}  // namespace

int InputParamCommands::readMonitorVideo3Params(int addr1, int addr2, MonitorVideo3Params& p) {
    return lineRead(FrameBuilder(u"rpm7").add(addr1).add(addr2).build(), 16,
                    [&](const ReplyFields& f) { fillMonitorVideo3(f, p); });
}

int InputParamCommands::resetMonitorVideo3Params(int addr1, int addr2, MonitorVideo3Params& p) {
    return lineRead(FrameBuilder(u"spm7").add(addr1).add(addr2).build(), 16,
                    [&](const ReplyFields& f) { fillMonitorVideo3(f, p); });
}

// --- VGA automatic adjust, input region, EDID ----------------------------------------------------

int InputParamCommands::writeVGAAuto(int input, bool on, bool force) {
    // Force wins over the on flag: it sends 3 even when on is false. Otherwise 2 means on and 1
    // off.
    return queueFrame(ch_, FrameBuilder(u"wvau").add(input).add(force ? 3 : (on ? 2 : 1)),
                      kWriteTimeoutMs);
}

int InputParamCommands::readVGAAuto(int input, bool& on) {
    return keywordRead(
        FrameBuilder(u"rvau").add(input).build(), "rvau", 1000, 3,
        [&](const ReplyFields& f) { on = f.number(3) == 2; }, true);
}

bool InputParamCommands::hasVGAAuto() {
    bool on = false;
    // Support is probed with a real exchange on input 1: a valid reply is enough, whatever state
    // it reports. Nothing is remembered, so each call blocks for an exchange.
    return readVGAAuto(1, on) >= 0;
}

int InputParamCommands::writeHrgs(int input, bool on, const Rect& rect,
                                  const std::array<quint8, 8>& bytes) {
    FrameBuilder b(u"hrgs");
    b.add(input).add(on ? 1 : 0).add(rect.left).add(rect.top).add(rect.right).add(rect.bottom);
    for (quint8 v : bytes)
        b.add(v);
    return queueFrame(ch_, b, kWriteTimeoutMs);
}

int InputParamCommands::readHrgr(int input, bool& on, Rect& rect, std::array<quint8, 8>& bytes) {
    const std::optional<QByteArray> frame = FrameBuilder(u"hrgr").add(input).build();
    ExclusiveSession session(ch_, true, kLinkWaitMs);
    if (!frame || !session || !ch_.sendToController(*frame))
        return -1;
    const QByteArray reply = ch_.waitReplyOf("hrgr", 1000);
    const int result = replyResult(reply);
    const ReplyFields f(reply);
    if (result < 15 || !f.wordIs(u"HRGR"))
        return -1;
    // The widest int range makes this a test that the fields are numbers, not a limit on their
    // size. It stands before the first assignment, so a failed read leaves on, rect and bytes
    // untouched.
    if (!f.numbersWithin(3, 15, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
        return -1;  // a damaged reply: nothing was read
    // The fields lie where writeHrgs puts them: on/off in 3, the rectangle in 4 to 7, the bytes in
    // 8 to 15. A byte field above 255 keeps its low eight bits, so 300 becomes 44.
    on = f.number(3) == 1;
    rect = Rect(f.number(4), f.number(5), f.number(6), f.number(7));
    for (int i = 0; i < 8; ++i)
        bytes[size_t(i)] = quint8(f.number(8 + i));
    return result;
}

int InputParamCommands::writeEDID(int input, const QString& hex) {
    // The ranges are spelled out because Unicode has digits beyond ASCII. A comma or an angle
    // bracket in the text would also collide with the frame's own punctuation.
    for (QChar c : hex) {
        const bool digit =
            (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
        if (!digit)
            return -1;
    }
    return queueFrame(ch_, FrameBuilder(u"EDID").add(input).addText(hex), kWriteTimeoutMs);
}

}  // namespace vx
