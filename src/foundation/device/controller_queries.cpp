/*
 * Asks the controller for its identity, cards, network data, port speed and input states, and
 * changes a few settings, each with one command frame and a text reply. Simple exchanges go
 * through keywordExchange and replyResult. Methods that read further lines, or judge the first
 * line themselves, hold an ExclusiveSession from the send to the last read. ReplyFields then
 * splits a line into fields counted from 1, the command word being field 1. Parsed values reach
 * the caller's variables only after the reply has passed its checks, whereas the two line
 * collectors, readHardwareVersions and readCtrlNetwork, append as lines arrive. Negative results
 * mean failure, with -2 for a refusal where that is told apart.
 */
#include "foundation/device/controller_queries.h"

#include "foundation/delphi/number_text.h"
#include "foundation/device/blocking_read.h"
#include "foundation/device/monotonic_clock.h"
#include "foundation/link/ip_address.h"

#include <QSet>
#include <limits>

namespace vx {

namespace {

QString joined(const ReplyFields& f, int from, int to, QChar sep) {
    QStringList parts;
    for (int n = from; n <= to; ++n)
        parts.append(f.text(n));
    return parts.join(sep);
}

// Takes the link, sends the frame and reads lines with an idle limit; the handler decides
// per line. False when the link was not taken or the send failed.
bool sendAndReadLines(ControllerChannel& ch, const std::optional<QByteArray>& frame, int perReadMs,
                      int idleMs, const std::function<LineStep(const QByteArray&)>& handle,
                      bool* stopped = nullptr) {
    // Tested before the link is taken, so a frame that could not be built costs no waiting for the
    // link.
    if (!frame)
        return false;
    // The session lives until the function returns, so the link stays held while the reply lines
    // are read, not just for the send.
    ExclusiveSession session(ch, true, kLinkWaitMs);
    if (!session || !ch.sendToController(*frame))
        return false;
    const bool s = readLinesWithIdleLimit(ch.linkClock(), controllerLines(ch), perReadMs, idleMs,
                                          handle, ch.isDevMode());
    // Written only when the frame went out; after a false return the caller's flag still has its
    // old value.
    if (stopped)
        *stopped = s;
    return true;
}

}  // namespace

// Takes two hex digits at every third character, so it needs exactly one separator between pairs,
// whichever character that is. A pair that is missing, cut short or not hex becomes 0 instead of
// failing the whole text: "AA-BB" gives AA, BB and four zeros.
std::array<quint8, 6> macTextBytes(const QString& mac) {
    std::array<quint8, 6> out{};
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const int v = mac.mid(i * 3, 2).toInt(&ok, 16);
        out[size_t(i)] = ok && mac.mid(i * 3, 2).size() == 2 ? quint8(v) : 0;
    }
    return out;
}

// --- Identity and version ------------------------------------------------------------------

int ControllerQueries::readDeviceId(QString& id) {
    // Fields 2 to 5 form the id, hence the demand for a result of at least 5. Any lower result, a
    // refusal included, comes back as -1 and leaves id as it was.
    const std::optional<QByteArray> reply =
        keywordExchange(ch_, FrameBuilder(u"REID").build(), "REID", 1000);
    const int result = replyResult(reply);
    if (result < 5)
        return -1;
    const ReplyFields f(*reply);
    id = QStringLiteral("%1-%2-%3-%4").arg(f.text(2), f.text(3), f.text(4), f.text(5));
    return result;
}

int ControllerQueries::readDeviceVersion() {
    const std::optional<QByteArray> reply =
        keywordExchange(ch_, FrameBuilder(u"rdvs").build(), "rdvs", 1000);
    if (!reply)
        return -1;
    const qsizetype comma = reply->indexOf(',');
    if (comma < 0)
        return -1;
    // The version is whatever follows the first comma, read as one signed number: "rdvs,12" gives
    // 12. Text that is no number gives -1, the same as no reply.
    return signedDecimal(QString::fromLatin1(reply->mid(comma + 1)).trimmed()).value_or(-1);
}

// Keeps three outcomes apart: an error line means the controller has no groups, while silence or
// an unreadable line means nothing is known. The array is written only for Groups.
ControllerQueries::GroupSetup ControllerQueries::readGroupSetup(std::array<bool, 4>& valid) {
    ExclusiveSession session(ch_, true, kLinkWaitMs);
    if (!session || !ch_.sendToController("<rcng>"))
        return GroupSetup::NotRead;
    const std::optional<QByteArray> line = ch_.readControllerLine(2000);
    if (!line)
        return GroupSetup::NotRead;
    if (isErrLine(*line))
        return GroupSetup::NoGroups;
    const std::optional<std::array<bool, 4>> read = groupSetupOf(*line);
    if (!read)
        return GroupSetup::NotRead;
    valid = *read;
    // Read and discarded while the session is still held, so that it is not taken for the answer
    // to a later frame.
    ch_.readControllerLine(2000);  // the closing line
    return GroupSetup::Groups;
}

// Accepts exactly five fields, the last four being the flags of groups 0 to 3: flags 1,0,1,1 give
// true, false, true, true. One flag other than "0" or "1" rejects the whole line, so no partly
// read setup gets out. The command word itself is not compared here.
std::optional<std::array<bool, 4>> groupSetupOf(QByteArrayView line) {
    const ReplyFields f(line);
    if (f.count() != 5)
        return std::nullopt;
    std::array<bool, 4> read{};
    for (int i = 0; i < 4; ++i) {
        const QString v = f.text(i + 2);
        if (v != u"0" && v != u"1")
            return std::nullopt;
        read[size_t(i)] = v == u"1";
    }
    return read;
}

// Folds "no groups" and "not read" into false; a caller that must tell them apart needs
// readGroupSetup.
bool ControllerQueries::readCtrlConfig(std::array<bool, 4>& valid) {
    return readGroupSetup(valid) == GroupSetup::Groups;
}

// On a channel version nothing is sent and the answer is false at once. Otherwise only a reply of
// exactly "OK" counts as yes.
bool ControllerQueries::readRbp0() {
    if (ch_.isChannelVersion())
        return false;
    const std::optional<QByteArray> reply =
        keywordExchange(ch_, FrameBuilder(u"rbp0").build(), "rbp0", 2000);
    return reply && *reply == "OK";
}

// --- Card lists ----------------------------------------------------------------------------

int ControllerQueries::readCardList(QStringView word, int timeoutMs, bool withKind, CardList& cards,
                                    int& kind) {
    // Shared reader of the card list commands. The slots start at field 3 when field 2 holds the
    // kind, otherwise at field 2, so a reply of 8 fields with a kind has 8 - 3 + 1 = 6 slots.
    // Returns the slot count, which may be 0, or a negative result with cards and kind untouched.
    const std::optional<QByteArray> reply =
        keywordExchange(ch_, FrameBuilder(word).build(), word.toLatin1(), timeoutMs);
    const int result = replyResult(reply);
    if (result < 0)
        return result;
    const ReplyFields f(*reply);
    const int first = withKind ? 3 : 2;
    // A reply with fewer fields than the first slot's number would give a negative count, which
    // callers would take for an error; it is held at 0.
    const int count = qMax(0, f.count() - first + 1);
    if (count > CardList::kCapacity)
        return -1;  // more slots than the list holds
    // Without a kind field the caller's own value is carried through, so the assignment at the end
    // changes nothing.
    const int readKind = withKind ? f.number(2, 0) : kind;
    CardList read;
    for (int n = first; n <= f.count(); ++n) {
        const int code = f.number(n, 0);
        // Code 255 is stored as 0, so both read as the same card type afterwards.
        read.types.append(code == 255 ? 0 : quint8(code));
    }
    // Must stay ahead of the two assignments below: the loop fills only a local list, and a
    // damaged reply is dropped here with the caller's list intact.
    if (!f.intact() || !f.allNumbers())
        return -1;  // a damaged reply: no card list
    kind = readKind;
    cards.types = read.types;
    return count;
}

int ControllerQueries::readCardListV5(CardList& cards, int& kind) {
    // Device-free mode answers with a fixed list and sends nothing. The returned number must match
    // the length of the list, as it does for a real reply.
    if (ch_.isDevMode()) {
        kind = 1;
        cards.types = {10, 0, 12, 0, 3, 0, 33, 33, 34, 34, 42, 42};
        return 12;
    }
    return readCardList(u"rcn5", 6000, true, cards, kind);
}

int ControllerQueries::readCardListV3(CardList& cards) {
    int unused = 0;
    return readCardList(u"rcn3", 6000, false, cards, unused);
}

int ControllerQueries::readDecoderCards(CardList& cards, int& kind) {
    if (ch_.isDevMode()) {
        kind = 1;
        cards.types = {10, 10, 10, 10, 21, 20};
        return 6;
    }
    return readCardList(u"rcn6", 6000, true, cards, kind);
}

// The read's result is ignored: kind is written only by a successful read, so a failure shows as
// 0.
int ControllerQueries::getDeviceKind() {
    CardList cards;
    int kind = 0;
    readCardListV5(cards, kind);
    return kind;
}

int ControllerQueries::readCardListV1(CardRanges& ranges) {
    const std::optional<QByteArray> reply =
        keywordExchange(ch_, FrameBuilder(u"rcn1").build(), "rcn1", 1000);
    const int result = replyResult(reply);
    if (result < 1)
        return -1;
    const ReplyFields f(*reply);
    // After the command word the fields come in threes: 7 fields give (7 - 1) / 3 = 2 triples, in
    // fields 2 to 4 and 5 to 7. One or two fields left over at the end are ignored by the
    // division.
    const int n = (f.count() - 1) / 3;
    if (n <= 0 || n > CardRanges::kCapacity)
        return -1;
    // Checks the fields of all n triples before the caller's list is cleared, and makes the quint8
    // casts below lossless.
    if (!f.numbersWithin(2, 1 + 3 * n, 0, 255))
        return -1;  // a damaged reply: no ranges
    ranges.triples.clear();
    for (int t = 0; t < n; ++t) {
        ranges.triples.append({quint8(f.number(2 + 3 * t)), quint8(f.number(3 + 3 * t)),
                               quint8(f.number(4 + 3 * t))});
    }
    // Success is 0 here, not a count as in the other card lists; the number of ranges is the size
    // of the list.
    return 0;
}

// --- Card information ------------------------------------------------------------------------

int ControllerQueries::readCardVersions(DecoderHWInfo& info) {
    const std::optional<QByteArray> reply =
        keywordExchange(ch_, FrameBuilder(u"rdc1").add(info.slot).build(), "rdc1", 1000);
    const int result = replyResult(reply);
    // Field 16 is the last one used. With a shorter reply or another command word, info is left
    // alone but the result is still returned, so a positive result up to 15 does not mean info was
    // filled.
    if (result > 15) {
        const ReplyFields f(*reply);
        if (f.wordIs(u"rdc1")) {
            // Only the fields used as numbers are tested; the version parts in fields 6 to 15 are
            // copied as text.
            if (!f.tryNumber(3) || !f.tryNumber(4) || !f.tryNumber(5) || !f.tryNumber(16))
                return -1;  // a damaged reply: nothing was read
            info.cpu = quint32(f.number(3));
            info.memory = quint32(f.number(4));
            info.flash = quint32(f.number(5));
            info.osVersion = joined(f, 6, 9, u'.');
            info.appVersion = joined(f, 10, 12, u'.');
            info.firmwareVersion = joined(f, 13, 15, u'.');
            const int fpga = f.number(16);
            // The last decimal digit is the minor part: 123 becomes "12.3" and 7 becomes "0.7".
            info.fpgaVersion = QStringLiteral("%1.%2").arg(fpga / 10).arg(fpga % 10);
        }
    }
    return result;
}

// Reads three IPv4 addresses from fields 3 to 14: address, mask, gateway, four fields each.
// Returns the field count, -2 for an error line and -1 for no or damaged data. The record is
// filled only when there are at least 14 fields and the word matches, so the count has to be
// checked before the record is used.
int ControllerQueries::readTriple(QStringView word, CardAddress& record) {
    ExclusiveSession session(ch_, true, kLinkWaitMs);
    const std::optional<QByteArray> frame = FrameBuilder(word).add(record.slot).build();
    if (!session || !frame || !ch_.sendToController(*frame))
        return -1;
    const std::optional<QByteArray> line = ch_.readControllerLine(1000);
    if (!line)
        return -1;
    if (isErrLine(*line))
        return -2;
    const ReplyFields f(*line);
    if (f.count() > 13 && f.wordIs(word)) {
        if (!f.numbersWithin(3, 14, 0, 255))
            return -1;  // a damaged reply: no address was read
        for (int i = 0; i < 4; ++i) {
            record.ip[size_t(i)] = quint8(f.number(3 + i));
            record.mask[size_t(i)] = quint8(f.number(7 + i));
            record.gateway[size_t(i)] = quint8(f.number(11 + i));
        }
    }
    return f.count();
}

int ControllerQueries::readRdc2(CardAddress& record) {
    return readTriple(u"rdc2", record);
}

int ControllerQueries::readRdc3(CardDetails& record) {
    const std::optional<QByteArray> reply =
        keywordExchange(ch_, FrameBuilder(u"rdc3").add(record.slot).build(), "rdc3", 1000);
    const int result = replyResult(reply);
    if (result > 17) {
        const ReplyFields f(*reply);
        if (f.wordIs(u"rdc3")) {
            // The full int range only asks that fields 3 to 18 are numbers; it does not limit them
            // to their targets. The casts below therefore keep the low bits: 256 in a byte field
            // becomes 0, and -1 in a 32-bit field becomes 4294967295.
            if (!f.numbersWithin(3, 18, std::numeric_limits<int>::min(),
                                 std::numeric_limits<int>::max()))
                return -1;  // a damaged reply: nothing was read
            for (int i = 0; i < 4; ++i)
                record.bytes[size_t(i)] = quint8(f.number(3 + i));
            record.value = quint32(f.number(7));
            record.bytes2 = {quint8(f.number(8)), quint8(f.number(9))};
            record.value16 = quint16(f.number(10));
            // Fields 11..18 in order, except that 16 and 17 take the sixth and fifth place
            // (and 15, whose place 17 takes, the seventh).
            static constexpr int kPlaceOfField[8] = {0, 1, 2, 3, 6, 5, 4, 7};
            for (int i = 0; i < 8; ++i)
                record.values[size_t(kPlaceOfField[i])] = quint32(f.number(11 + i));
        }
    }
    return result;
}

// Collects one line per card until the closing line. The result stays -1 unless that line or an
// error arrives, so after a time-out lines may hold a partial list. On success it is the size of
// the whole list, including entries the caller had put there.
int ControllerQueries::readHardwareVersions(int v1, int v2, QStringList& lines) {
    int result = -1;
    const bool sent = sendAndReadLines(ch_, FrameBuilder(u"RHVR").add(v1).add(v2).build(), 3000,
                                       3000, [&](const QByteArray& line) {
                                           if (isErrLine(line)) {
                                               result = -2;
                                               return LineStep::Stop;
                                           }
                                           // Has to come before the word test, since the closing
                                           // line starts with the same word and would otherwise be
                                           // stored as a card.
                                           if (line == "RHVR,OK") {
                                               result = int(lines.size());
                                               return LineStep::Stop;
                                           }
                                           if (!ReplyFields(line).wordIs(u"RHVR"))
                                               return LineStep::Ignore;
                                           if (lines.size() >= kMaxLines) {
                                               result =
                                                   -1;  // more lines than any controller has cards
                                               return LineStep::Stop;
                                           }
                                           lines.append(QString::fromLatin1(line));
                                           return LineStep::Continue;
                                       });
    return sent ? result : -1;
}

int ControllerQueries::readDDR3Status(int card, int kind, int& value) {
    const std::optional<QByteArray> reply =
        keywordExchange(ch_, FrameBuilder(u"RDDR").add(card).add(kind).build(), "RDDR", 3000);
    const int result = replyResult(reply);
    if (result == 5) {
        const ReplyFields f(*reply);
        // The two fields are high and low part: 3 and 16 give 3 * 256 + 16 = 784. The sum is done
        // in 64 bits because a large field 4 times 256 would overflow an int before the range
        // check could see it.
        const qint64 v = qint64(f.number(4)) * 256 + f.number(5);
        if (!f.allNumbers() || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return -1;  // no status the controller can hold
        value = int(v);
    } else if (result > 0) {
        return -1;  // a reply of another shape: no status was read
    }
    return result;
}

// --- Network and loop-out port -----------------------------------------------------------------

int ControllerQueries::readCtrlNetwork(QStringList& lines, bool forceNetwork, int* leftOut,
                                       const std::function<bool(const QString&)>& isRecord,
                                       int* refused) {
    // Gathers records for about a second instead of stopping at the first, as several controllers
    // may answer. Every path returns -1, so the outcome is in lines, leftOut and refused; the two
    // counters are not written when the send fails.
    ExclusiveSession session(ch_, true, kLinkWaitMs);
    if (!session || !ch_.sendToController("<rnet>", forceNetwork, true))
        return -1;
    const MonotonicClock& clock = ch_.linkClock();
    const qint64 start = clock.nowMs();
    // Starting from the caller's lines lets repeated calls add to one list without duplicates.
    QSet<QString> seen(lines.cbegin(), lines.cend());
    QSet<QString> notTaken;  // bounded by the second the read lasts
    QSet<QString> notRecords;
    // The limit is tested only between reads: one begun at 900 ms may still wait its 500 ms, so
    // the call can last about 1400 ms.
    while (clock.nowMs() - start < 1000) {
        const std::optional<QByteArray> line = ch_.readControllerLine(500, forceNetwork);
        if (!line || !ReplyFields(*line).wordIs(u"RNET"))
            continue;
        const QString text = QString::fromLatin1(*line);
        if (seen.contains(text))
            continue;
        if (isRecord && !isRecord(text)) {
            // A set, so a line that keeps repeating is counted once in refused; the same holds for
            // leftOut.
            notRecords.insert(text);
            continue;
        }
        if (lines.size() < kMaxLines) {
            seen.insert(text);
            lines.append(text);
        } else {
            notTaken.insert(text);
        }
    }
    if (leftOut)
        *leftOut = int(notTaken.size());
    if (refused)
        *refused = int(notRecords.size());
    return -1;
}

namespace {

// A setting's exchange: 0 taken, -2 refused ("ERR"), -1 no answer (it may still take effect).
int settingAnswer(const std::optional<QByteArray>& reply) {
    // An empty reply counts as no answer; any other text except exactly "ERR" counts as taken.
    if (!reply || reply->isEmpty())
        return -1;
    return *reply == "ERR" ? -2 : 0;
}

}  // namespace

int ControllerQueries::setCtrlNetwork(const QString& ip, const QString& mask,
                                      const QString& gateway, const QString& mac) {
    const std::optional<Ipv4Octets> ipBytes = parseIPv4(ip);
    const std::optional<Ipv4Octets> maskBytes = parseIPv4(mask);
    const std::optional<Ipv4Octets> gatewayBytes = parseIPv4(gateway);
    if (!ipBytes || !maskBytes || !gatewayBytes)
        return -1;  // an address that does not parse is never sent to the controller
    // The frame carries 18 numbers in a fixed order: six MAC bytes, then address, mask and gateway
    // with four each. Unlike an address that does not parse, a bad MAC pair does not stop the
    // send; it goes out as 0.
    FrameBuilder b(u"SNET");
    for (quint8 v : macTextBytes(mac))
        b.add(v);
    for (const Ipv4Octets* a : {&*ipBytes, &*maskBytes, &*gatewayBytes}) {
        for (quint8 v : *a)
            b.add(v);
    }
    const std::optional<QByteArray> reply = keywordExchange(ch_, b.build(), "SNET", 1000);
    return settingAnswer(reply);
}

int ControllerQueries::readLoopOutBaud(int& baud) {
    const std::optional<QByteArray> reply =
        keywordExchange(ch_, FrameBuilder(u"rebr").build(), "rebr", 1000);
    if (!reply || !reply->toLower().startsWith("rebr,"))
        return -1;
    const std::optional<int> hundreds = signedDecimal(QString::fromLatin1(reply->mid(5)).trimmed());
    // The reply counts in hundreds, so "rebr,1152" means 115200. The upper bound, 21474836, keeps
    // the multiplication below within an int.
    if (!hundreds || *hundreds < 0 || *hundreds > std::numeric_limits<int>::max() / 100)
        return -1;  // a damaged reply or no baud rate
    baud = *hundreds * 100;
    return 0;
}

int ControllerQueries::setLoopOutBaud(int baud) {
    // Sent in hundreds, with the division dropping the rest: 115200 goes out as 1152, and so does
    // 115250.
    const std::optional<QByteArray> reply =
        keywordExchange(ch_, FrameBuilder(u"chbr").add(baud / 100).build(), "chbr", 1000);
    return settingAnswer(reply);
}

// --- Input signal states ---------------------------------------------------------------------

int ControllerQueries::queryInputSignals() {
    // Only queues the question; the answer is not waited for or returned here. While the channel
    // is busy the question is skipped, not postponed, and the result is 0 either way.
    if (!ch_.isBusy())
        ch_.queueQuery("<rcis>", 2000);
    return 0;
}

int ControllerQueries::queryInputStatus(int group) {
    if (!ch_.isBusy()) {
        // A frame that cannot be built is skipped silently, again with result 0.
        if (const std::optional<QByteArray> frame = FrameBuilder(u"RIS2").add(group).build())
            ch_.queueQuery(*frame, 2000);
    }
    return 0;
}

bool ControllerQueries::readInputStatus1(QByteArray& states) {
    ExclusiveSession session(ch_, true, kLinkWaitMs);
    if (!session || !ch_.sendToController("<RIS1>"))
        return false;
    const std::optional<QByteArray> line = ch_.readControllerLine(2000);
    if (!line || isErrLine(*line))
        return false;
    const ReplyFields f(*line);
    // Needs "1" in field 2 and at least one state after it.
    if (!f.wordIs(u"RIS1") || f.count() < 3 || f.text(2) != u"1")
        return false;
    if (f.count() - 2 > kMaxLines)
        return false;
    QByteArray read;
    // Each state becomes one byte holding the number itself, not its digit: 10 fields give 8
    // bytes, and a "1" is stored as 0x01.
    for (int n = 3; n <= f.count(); ++n)
        read += char(f.number(n, 0));
    // Taken before the damage check, so the closing line is also consumed when the states are then
    // rejected.
    ch_.readControllerLine(10);  // the closing line
    if (!f.intact())
        return false;  // a damaged reply: no states
    states = read;
    return true;
}

}  // namespace vx
