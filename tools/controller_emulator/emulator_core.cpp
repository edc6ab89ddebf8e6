/*
 * Turns one received frame body into a plan of timed writes, without sending anything itself.
 * handleFrame() counts the frame, takes the fault due for its word, runs the command on the state
 * and shapes the answer lines into frames, with the fault's extra or damaged frames ahead of them.
 * The order of those steps decides what a fault leaves behind: some stop the command from running,
 * others only spoil its answer. The core also keeps bounded logs of received frames and loop-out
 * traffic, and the answers registered for loop-out requests.
 */
#include "controller_emulator/emulator_core.h"

#include "foundation/text/gbk_codec.h"

#include <QRegularExpression>
#include <algorithm>
#include <iterator>

namespace vx::emu {

EmulatorCore::EmulatorCore(ControllerState state)
    : state_(std::move(state)), table_(CommandTable::standard()) {}


QString transportName(Transport transport) {
    switch (transport) {
        case Transport::Udp:
            return QStringLiteral("udp");
        case Transport::Tcp:
            return QStringLiteral("tcp");
        case Transport::Serial:
            return QStringLiteral("serial");
    }
    return QString();
}

QStringList withHugeNumbers(const QStringList& lines) {
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+$"));
    QStringList out;
    for (const QString& line : lines) {
        QStringList f = line.split(u',');
        // Field 0 is the command word and stays, so the reader still recognises the answer.
        for (qsizetype i = 1; i < f.size(); ++i) {
            if (!decimal.match(f[i]).hasMatch())
                continue;
            // Only the next-to-last field can be such a count. In "X,4,0A0B0C0D" the 4 stays
            // because eight characters follow it, and a 0 before an empty last field stays too.
            const bool countsNext =
                i + 1 == f.size() - 1 && f[i + 1].size() == 2 * f[i].toLongLong();
            if (!countsNext)
                f[i] = QStringLiteral("2147483647");
        }
        out.append(f.join(u','));
    }
    return out;
}

QList<QByteArray> malformedFrames(Malformed kind, const QString& line) {
    const QString word = line.section(u',', 0, 0);
    // At least one item, so an answer that is a bare word still gets a junk field.
    const qsizetype items = std::max<qsizetype>(line.count(u','), 1);
    // Items that are no decimal byte, as a damaged or foreign answer holds them.
    static const QStringList junk{QStringLiteral("a.b.c.d"), QStringLiteral("999"),
                                  QStringLiteral("-1"),      QStringLiteral("0x1A"),
                                  QString(),                 QStringLiteral("+5"),
                                  QStringLiteral("2147483648"), QStringLiteral("300")};
    auto junkLine = [&](int salt) {
        QString out = word;
        for (qsizetype i = 0; i < items; ++i)
            out += u',' + junk[(i + salt) % junk.size()];
        return out;
    };
    switch (kind) {
        case Malformed::None:
            return {};
        case Malformed::Cut:
            // "OPEN,OK" has 7 characters, so the first 4 bytes of its frame remain: "<OPE", with
            // no closing bracket.
            return {EmulatorCore::frame(line).left(1 + line.size() / 2)};
        case Malformed::Oversized: {
            QString out = line;
            while (out.size() < FaultRule::kOversizedBytes)
                out += QStringLiteral(",1");
            return {EmulatorCore::frame(out)};
        }
        case Malformed::Garbled: {
            QByteArray bytes = EmulatorCore::frame(line);
            // Every third byte after the word becomes a control or high byte.
            const char noise[] = {'\0', '\x01', '\x7F', '\xFF', '\x9C', '\r'};
            // The offset skips "<", the word and its comma, and the bound spares the closing ">",
            // so the frame still has its limits and its word. In "<OPEN,OK>" only the O of "OK"
            // changes.
            for (qsizetype i = word.size() + 2, n = 0; i + 1 < bytes.size(); i += 3, ++n)
                bytes[i] = noise[n % std::size(noise)];
            return {bytes};
        }
        case Malformed::Junk:
            return {EmulatorCore::frame(junkLine(0))};
        case Malformed::Flood: {
            QList<QByteArray> out;
            // The salt shifts the junk list by one for each frame and the running number ends it,
            // so no two frames of the flood are alike.
            for (int i = 0; i < FaultRule::kMalformedFlood; ++i)
                out << EmulatorCore::frame(junkLine(i) + u',' + QString::number(i));
            return out;
        }
    }
    return {};
}

void EmulatorCore::logFrame(QStringView direction, QStringView transport, const QString& peer,
                            QByteArrayView bytes) const {
    if (!log_)
        return;
    QString text;
    // Decoding comes before escaping, so a two-byte character is logged whole and only real
    // control characters turn into \xNN.
    for (const QChar c : gbk::decode(bytes)) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            text += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
        else
            text += c;
    }
    log_(direction.toString() + u' ' + transport.toString() + u' ' + peer + u' ' + text);
}

// Faults apply in a fixed order. Silence and refuse act before dispatch, so the state stays
// untouched; unanswered acts after it, so the command takes effect although no answer goes out.
ReplyPlan EmulatorCore::handleFrame(const QByteArray& body, Transport transport) {
    ++total_;
    // The list keeps the first kLogLimit bodies and then stops growing, while the counters go on.
    if (received_.size() < kLogLimit)
        received_ << body;
    const auto request = parseRequest(gbk::decode(body));
    const QString key = request ? request->key : QString();
    // A body that doesn't parse is counted under the empty word, and the fault lookup uses that
    // same key.
    ++counts_[key];

    const std::optional<FaultRule> fault = faults_.take(key);
    if (fault && fault->silence)
        return {};
    Reply reply;
    if (!request || (fault && fault->refuse))
        reply.lines = QStringList{QStringLiteral("ERR")};
    else
        reply = table_.dispatch(state_, *request);
    if (fault && fault->unanswered)
        return {};
    // An answer of one line becomes empty here, so the next check sends nothing at all.
    if (fault && fault->partial && !reply.lines.isEmpty())
        reply.lines.removeLast();
    if (reply.lines.isEmpty())
        return {};
    if (fault && fault->huge)
        reply.lines = withHugeNumbers(reply.lines);

    ReplyPlan plan;
    // The delay belongs to the first write of the plan only. Each block that writes something uses
    // it and sets it to 0, so later writes don't wait for it again.
    int delay = fault ? fault->delayMs : 0;
    const bool datagrams = transport == Transport::Udp;
    if (fault && fault->strangerEveryMs >= 0)
        plan.strangerEveryMs = fault->strangerEveryMs;
    if (fault && fault->malformed != Malformed::None) {
        // A pause of a millisecond after every kFloodPace frames, so that a reader that keeps up
        // loses none of them.
        const QList<QByteArray> frames = malformedFrames(fault->malformed, reply.lines.front());
        for (qsizetype i = 0; i < frames.size(); ++i) {
            plan.writes.push_back({frames[i], i == 0 ? delay : (i % kFloodPace == 0 ? 1 : 0)});
            delay = 0;
        }
    }
    // Unrelated frames ahead of the answer.
    if (fault && fault->burst > 0) {
        for (int i = 0; i < fault->burst; ++i)
            plan.writes.push_back({frame(QStringLiteral("NOTE,%1").arg(i)), i == 0 ? delay : 0});
        delay = 0;
    }
    // Unlike the burst, which makes one write per frame, the flood joins its frames into a single
    // write.
    if (fault && fault->flood > 0) {
        QByteArray all;
        for (int i = 0; i < fault->flood; ++i)
            all += frame(QStringLiteral("NOTE,%1").arg(i));
        plan.writes.push_back({all, delay});
        delay = 0;
    }
    // Merge returns before the split step, so it wins when both are set. An answer of several
    // lines is merged within itself; a single line has nothing to join, so it is held for the next
    // answer.
    if (fault && fault->merge && !datagrams) {
        QByteArray all;
        for (const QString& line : reply.lines)
            all += frame(line);
        plan.writes.push_back({all, delay});
        plan.holdForMerge = reply.lines.size() == 1;
        return plan;
    }
    for (const QString& line : reply.lines) {
        const QByteArray bytes = frame(line);
        const int after = plan.writes.empty() ? delay : 0;
        if (fault && fault->split && !datagrams) {
            // "<OPEN,OK>" goes out as "<OPE", then "N,OK>" after kSplitGapMs.
            const qsizetype half = bytes.size() / 2;
            plan.writes.push_back({bytes.left(half), after});
            plan.writes.push_back({bytes.mid(half), kSplitGapMs});
        } else {
            plan.writes.push_back({bytes, after});
        }
    }
    return plan;
}

int EmulatorCore::frameCount(const QString& word) const {
    // Looking up the upper-case form gives "open" and "OPEN" the same count, which relies on the
    // request keys being upper case.
    const auto it = counts_.find(word.toUpper());
    return it == counts_.end() ? 0 : it->second;
}

// Clears only what was recorded. The controller state, the faults and the registered loop-out
// answers stay.
void EmulatorCore::resetCounters() {
    counts_.clear();
    total_ = 0;
    received_.clear();
    loopOut_.clear();
}

void EmulatorCore::recordLoopOut(const QString& via, const QByteArray& bytes) {
    if (loopOut_.size() < kLogLimit)
        loopOut_ << LoopOutRecord{via, bytes};
}

void EmulatorCore::setLoopOutAnswer(const QByteArray& request, const QByteArray& answer) {
    loopOutAnswers_[request] = answer;
}

// An empty result means no answer is registered for these exact bytes, which differs from a
// registered answer of zero bytes.
std::optional<QByteArray> EmulatorCore::loopOutAnswer(const QByteArray& request) const {
    const auto it = loopOutAnswers_.find(request);
    if (it == loopOutAnswers_.end())
        return std::nullopt;
    return it->second;
}

QByteArray EmulatorCore::frame(const QString& line) {
    return '<' + gbk::encode(line) + '>';
}

}  // namespace vx::emu
