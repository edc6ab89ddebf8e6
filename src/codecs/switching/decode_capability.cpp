/*
 * Works out which decoding capability queries an input needs, runs them and formats the outcome.
 * capabilityQueries() makes the list, with flags that say how strictly each answer is judged and
 * whether it may supply the summary. runCapability() sends them in that order through the caller's
 * ask function and adds up the answers, and text() lays out the report.
 */
#include "codecs/switching/decode_capability.h"

#include "codecs/boxes/box_texts.h"

#include <QJsonObject>

namespace vx::codecs {

namespace {

QList<QList<int>> groupsOf(DecMode mode) {
    if (mode == DecMode::sub16)
        return {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    if (mode == DecMode::sub9)
        return {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    return {{0}};
}

// For sub16 this makes four queries: the first and fourth are strict, and only the fourth may fill
// the summary. A mode with a single group gets one query that is both.
void addGroup(QList<CapabilityQuery>& out, int channel, int hdmiId, DecMode mode) {
    const QList<QList<int>> groups = groupsOf(mode);
    for (int i = 0; i < groups.size(); ++i) {
        CapabilityQuery q;
        q.channel = channel;
        q.hdmiId = hdmiId;
        q.chnIds = groups[i];
        const bool first = i == 0;
        const bool last = i == groups.size() - 1;
        q.strict = first || last;
        q.mayFillSummary = last;
        out << q;
    }
}

}  // namespace

QList<CapabilityQuery> capabilityQueries(const DecoderInput& in, bool http,
                                         const std::function<DecMode(int)>& modeOf) {
    QList<CapabilityQuery> out;
    if (!in.isMain())
        return out;
    const bool iph2 = in.signal == kSigIph2;
    if (in.signal != kSigDecoder2 && !iph2 && in.signal != kSigIph24k)
        return out;
    if (http) {
        CapabilityQuery q;
        q.channel = in.channel;
        q.chnIds = {0};
        q.mayFillSummary = true;
        out << q;
        // q is reused, so the second query keeps the channel and the id 0 and differs only in HDMI
        // id and flags.
        if (iph2) {
            q.hdmiId = 2;
            q.strict = false;
            q.mayFillSummary = false;
            out << q;
        }
        return out;
    }
    if (iph2) {
        // Channels go in pairs starting at an odd number: 5 and 6 both give 5, 6.
        const int odd = in.channel % 2 != 0 ? in.channel : in.channel - 1;
        for (int channel : {odd, odd + 1})
            addGroup(out, channel, hdmiIdOf(channel), modeOf ? modeOf(channel) : in.mode);
        return out;
    }
    if (in.signal == kSigIph24k)
        addGroup(out, in.channel, 1, in.mode);
    return out;  // DECODER2 through the controller: nothing to ask
}

QString capabilityPortLabel(const DecoderInput& in) {
    const bool second = in.netPort != 0;
    if (in.signal == kSigIph24k)
        return boxText(second ? "SCapPort2Main3" : "SCapPort1Main1");
    return boxText(second ? "SCapPort2Main34" : "SCapPort1Main12");
}

std::optional<CapabilityReport> runCapability(
    const DecoderInput& in, const QList<CapabilityQuery>& queries,
    const std::function<int(const CapabilityQuery&, DecodeAbility&)>& ask) {
    CapabilityReport r;
    int sumCur = 0;
    int sumSet = 0;
    for (const CapabilityQuery& q : queries) {
        DecodeAbility a;
        const int result = ask(q, a);
        // A strict query accepts only 0 and 1. Another one fails only on -1 or -2, so a result of
        // 3 passes and its rows and totals still count. One failure discards the whole report.
        const bool failed =
            q.strict ? (result != 0 && result != 1) : (result == -1 || result == -2);
        if (failed)
            return std::nullopt;
        sumCur += a.totalCur;
        sumSet += a.totalSet;
        for (const QJsonValue& v : a.channels) {
            const QJsonObject o = v.toObject();
            QStringList f;
            for (const char* key : {"ChnId", "Width", "Height", "FrameRate", "Set", "Cur"})
                f << QString::number(o.value(QLatin1String(key)).toInt());
            r.rows << f.join(u',');
        }
        // The first permitted answer with a count above zero wins; later ones leave the summary
        // alone.
        if (q.mayFillSummary && r.summary.isEmpty() && a.count > 0 &&
            (result == 0 || result == 1)) {
            r.summary << boxText(result == 0 ? "SCapDecodingOk" : "SCapOverCapacity")
                      << capabilityPortLabel(in) << QString::number(a.total);
        }
    }
    // The sums cover all queries, so they wait until the loop ends. They bring the summary from
    // three entries to the five that text() requires; without a summary, text() gives just the
    // column line and the rows.
    if (r.summary.size() == 3)
        r.summary << QString::number(sumCur) << QString::number(sumSet);
    return r;
}

QString CapabilityReport::text() const {
    QStringList lines;
    if (summary.size() >= 5) {
        lines << summary[0] << summary[1] << QStringLiteral("Total: ") + summary[2]
              << QStringLiteral("TotalCur: ") + summary[3]
              << QStringLiteral("TotalSet: ") + summary[4];
    }
    lines << QStringLiteral("ChnId,Width,Height,FrameRate,Set,Cur");
    lines << rows;
    return lines.join(QStringLiteral("\r\n"));
}

}  // namespace vx::codecs
