/*
 * Builds frames for preview card settings and encoder inputs, sends them to the controller and
 * turns the replies into result codes. writePreviewConfig and readEncoderInput hold an exclusive
 * session and judge the reply line by line, while readPreviewConfig and writeEncoderInput leave
 * the exchange to keywordExchange. Values reach the caller only after the reply has passed its
 * checks, so a damaged one leaves them as they were.
 */
#include "foundation/device/preview_card_commands.h"

#include "foundation/delphi/number_text.h"
#include "foundation/device/blocking_read.h"

#include <array>
#include <limits>

namespace vx {

int PreviewCardCommands::writePreviewConfig(const PreviewRecord& record, int extra) {
    FrameBuilder b(u"wpr1");
    for (int i = 0; i <= 12; ++i)
        b.add(record[size_t(i)]);
    b.add(extra);
    const std::optional<QByteArray> frame = b.build();
    ExclusiveSession session(ch_, true, kLinkWaitMs);
    if (!frame || !session || !ch_.sendToController(*frame))
        return -1;
    // Stays -1 when an ERR line or the idle limit ends the loop. Other WPR1 lines restart the 10 s
    // limit; lines of other commands do not.
    int result = -1;
    readLinesWithIdleLimit(
        ch_.linkClock(), controllerLines(ch_), 1000, 10000, [&](const QByteArray& line) {
            if (line == "WPR1,OK") {
                result = 0;
                return LineStep::Stop;
            }
            if (isErrLine(line))
                return LineStep::Stop;
            return ReplyFields(line).wordIs(u"WPR1") ? LineStep::Continue : LineStep::Ignore;
        });
    return result;
}

int PreviewCardCommands::readPreviewConfig(PreviewRecord& record, int& extra) {
    const std::optional<QByteArray> reply =
        keywordExchange(ch_, FrameBuilder(u"rpr1").add(record[0]).build(), "rpr1", 1000);
    const int result = replyResult(reply);
    // A shorter reply leaves record and extra untouched but still returns its result, so callers
    // have to test for more than 12.
    if (result > 12) {
        const ReplyFields f(*reply);
        if (f.wordIs(u"rpr1")) {
            if (!f.numbersWithin(2, 14, 0, std::numeric_limits<int>::max()))
                return -1;  // a damaged reply: nothing was read
            // Fields count from 1 with the word first, so field 2 fills byte 1 and field 13 fills
            // byte 12. Byte 0 keeps the slot that was asked for.
            for (int i = 1; i <= 12; ++i)
                record[size_t(i)] = quint8(f.number(i + 1));
            extra = f.count() >= 14 ? f.number(14) : 8;
        }
    }
    return result;
}

int PreviewCardCommands::readPreviewConfigs(const std::set<int>& cardSlots,
                                            QList<PreviewRecord>& list, int& extra) {
    bool any = false;
    for (int slot : cardSlots) {
        // The slot is stored in one byte of the record, so -1 or 256 is skipped without a frame
        // being sent.
        if (slot < 0 || slot > 255)
            continue;
        PreviewRecord record{};
        record[0] = quint8(slot);
        // Each filled read overwrites `extra`, so after several slots it holds the value of the
        // last one.
        if (readPreviewConfig(record, extra) > 12) {
            list.append(record);
            any = true;
        }
    }
    return any ? 1 : -1;
}

int PreviewCardCommands::writeEncoderInput(int output, const std::array<int, 5>& values,
                                           bool quad) {
    FrameBuilder b(u"WECI");
    // A quad write covers four consecutive outputs with zeros and does not use `values`: output 5
    // gives groups for 5, 6, 7 and 8, each followed by five zeros.
    if (quad) {
        for (int i = 0; i < 4; ++i) {
            b.add(output + i);
            for (int z = 0; z < 5; ++z)
                b.add(0);
        }
    } else {
        b.add(output);
        for (int v : values)
            b.add(v);
    }
    const std::optional<QByteArray> reply = keywordExchange(ch_, b.build(), "WECI", 1000);
    if (!reply || reply->isEmpty())
        return -1;
    return *reply == "ERR" ? -2 : 0;
}

int PreviewCardCommands::readEncoderInput(int output, std::array<int, 5>& values) {
    const std::optional<QByteArray> frame = FrameBuilder(u"RECI").add(output).build();
    ExclusiveSession session(ch_, true, kLinkWaitMs);
    if (!frame || !session || !ch_.sendToController(*frame))
        return -1;
    QByteArray collected;
    bool closed = false;
    readLinesWithIdleLimit(ch_.linkClock(), controllerLines(ch_), 6000, 6000,
                           [&](const QByteArray& line) {
                               if (isErrLine(line))
                                   return LineStep::Stop;
                               if (!ReplyFields(line).wordIs(u"RECI"))
                                   return LineStep::Ignore;
                               // Lines are joined with commas so that one split yields a flat
                               // list. "RECI,7,1,2,3,4,5" and "RECI,OK" give 7 + 2 = 9 items, with
                               // the five values at indexes 2 to 6.
                               if (!collected.isEmpty())
                                   collected += ',';
                               collected += line;
                               if (line == "RECI,OK") {
                                   closed = true;
                                   return LineStep::Stop;
                               }
                               // One data line and the closing line are all there is.
                               return collected.size() > 4096 ? LineStep::Stop : LineStep::Continue;
                           });
    const QList<QByteArray> items = collected.split(',');
    if (!closed || items.size() != 9)
        return -1;
    // Parsed into a temporary first, so a bad fourth item cannot leave the caller with three new
    // values and two old ones.
    std::array<int, 5> read{};
    for (int i = 0; i < 5; ++i) {
        const std::optional<int> v = signedDecimal(QString::fromLatin1(items[2 + i]).trimmed());
        if (!v)
            return -1;  // a damaged reply: nothing was read
        read[size_t(i)] = *v;
    }
    for (int i = 0; i < 5; ++i)
        values[size_t(i)] = read[size_t(i)];
    return 0;
}

}  // namespace vx
