/*
 * Tests how an input becomes an ordered list of capability queries and how the answers become one
 * report. capabilityQueries picks the queries from signal kind, display mode, transport and a
 * lookup of a channel's mode. runCapability hands them to a callback, which here plays the card
 * and counts its calls to know which query it is answering.
 */
#include "codecs/switching/decode_capability.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonObject>

namespace vx::codecs {
namespace {

DecoderInput mainInput(int channel, int signal, DecMode mode, int netPort = 0) {
    DecoderInput in;
    in.channel = channel;
    in.signal = signal;
    in.mode = mode;
    in.netPort = netPort;
    return in;
}

// Writes a query as channel/hdmiId[ids], then s for strict or l for lenient, and * where it may
// fill the summary. An empty list gives an empty text, which is how a row expects no queries.
QString describe(const QList<CapabilityQuery>& qs) {
    QStringList out;
    for (const CapabilityQuery& q : qs) {
        QStringList ids;
        for (int id : q.chnIds)
            ids << QString::number(id);
        out << QStringLiteral("%1/%2[%3]%4%5")
                   .arg(q.channel)
                   .arg(q.hdmiId)
                   .arg(ids.join(u','))
                   .arg(q.strict ? QStringLiteral("s") : QStringLiteral("l"))
                   .arg(q.mayFillSummary ? QStringLiteral("*") : QString());
    }
    return out.join(u' ');
}

TEST(DecodeCapability, QueriesFollowTransportKindAndMode) {
    struct Case {
        DecoderInput in;
        bool http;
        QString expected;
    };
    // Only channel 6 answers sub9, so the kSigIph2 row without HTTP shows the lookup at work:
    // channel 5 gets sixteen ids in fours and channel 6 nine ids in threes, although the input
    // itself says single.
    const auto partnerSub9 = [](int channel) {
        return channel == 6 ? DecMode::sub9 : DecMode::sub16;
    };
    const Case cases[] = {
        {mainInput(3, kSigDecoder2, DecMode::sub16), true, QStringLiteral("3/1[0]s*")},
        {mainInput(3, kSigIph2, DecMode::single), true, QStringLiteral("3/1[0]s* 3/2[0]l")},
        {mainInput(3, kSigDecoder2, DecMode::sub16), false, QString()},
        {mainInput(7, kSigIph24k, DecMode::sub9), false,
         QStringLiteral("7/1[1,2,3]s 7/1[4,5,6]l 7/1[7,8,9]s*")},
        {mainInput(6, kSigIph2, DecMode::single), false,
         QStringLiteral("5/1[1,2,3,4]s 5/1[5,6,7,8]l 5/1[9,10,11,12]l 5/1[13,14,15,16]s* "
                        "6/2[1,2,3]s 6/2[4,5,6]l 6/2[7,8,9]s*")},
        {mainInput(3, kSigDecoder, DecMode::single), true, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(capabilityQueries(c.in, c.http, partnerSub9)), c.expected)
            << c.in.channel << " " << c.in.signal;
    // With subChannel 0 the same input gives two queries over HTTP; a pane gives none.
    DecoderInput pane = mainInput(3, kSigIph2, DecMode::single);
    pane.subChannel = 2;
    EXPECT_TRUE(capabilityQueries(pane, true, {}).isEmpty());
}

TEST(DecodeCapability, PortLabels) {
    // netPort counts from 0 and the label from 1. kSigIph24k names one main channel, the other two
    // kinds a pair.
    EXPECT_EQ(capabilityPortLabel(mainInput(1, kSigIph24k, DecMode::single, 0)),
              QStringLiteral("网口1(主通道1)"));
    EXPECT_EQ(capabilityPortLabel(mainInput(3, kSigIph24k, DecMode::single, 1)),
              QStringLiteral("网口2(主通道3)"));
    EXPECT_EQ(capabilityPortLabel(mainInput(1, kSigIph2, DecMode::single, 0)),
              QStringLiteral("网口1(主通道1和2)"));
    EXPECT_EQ(capabilityPortLabel(mainInput(3, kSigDecoder2, DecMode::single, 1)),
              QStringLiteral("网口2(主通道3和4)"));
}

// The totals are independent of the rows, whose Set 4 and Cur 2 are fixed, so a sum of totals
// cannot be mistaken for a sum of rows.
DecodeAbility ability(int total, int cur, int set, int rows) {
    DecodeAbility a;
    a.total = total;
    a.totalCur = cur;
    a.totalSet = set;
    for (int i = 1; i <= rows; ++i) {
        a.channels.append(QJsonObject{{QStringLiteral("ChnId"), i},
                                      {QStringLiteral("Width"), 1920},
                                      {QStringLiteral("Height"), 1080},
                                      {QStringLiteral("FrameRate"), 25},
                                      {QStringLiteral("Set"), 4},
                                      {QStringLiteral("Cur"), 2}});
    }
    a.count = rows;
    return a;
}

TEST(DecodeCapability, TheReportSumsEveryQueryAndTakesTheFirstSummary) {
    const DecoderInput in = mainInput(7, kSigIph24k, DecMode::sub9, 1);
    const auto queries = capabilityQueries(in, false, {});
    int call = 0;
    // The calls give 1, 2, 3 as current and 10, 20, 30 as set, which add up to 6 and 60 while the
    // total stays 16. The 1 returned by the third call still lets a report through.
    const auto report = runCapability(in, queries, [&](const CapabilityQuery&, DecodeAbility& a) {
        ++call;
        a = ability(16, call, 10 * call, 1);
        return call == 3 ? 1 : 0;
    });
    ASSERT_TRUE(report);
    EXPECT_EQ(report->summary,
              (QStringList{QStringLiteral("超出解码能力"), QStringLiteral("网口2(主通道3)"),
                           QStringLiteral("16"), QStringLiteral("6"), QStringLiteral("60")}));
    EXPECT_EQ(report->rows.size(), 3);
    EXPECT_EQ(report->rows[0], QStringLiteral("1,1920,1080,25,4,2"));
}

TEST(DecodeCapability, ALastQueryWithoutRowsLeavesNoSummary) {
    const DecoderInput in = mainInput(7, kSigIph24k, DecMode::sub16);
    const auto queries = capabilityQueries(in, false, {});
    int call = 0;
    const auto report = runCapability(in, queries, [&](const CapabilityQuery&, DecodeAbility& a) {
        ++call;
        // sub16 makes four queries: the first three bring two rows each, hence six, and the last
        // one, which may fill the summary, brings none.
        a = ability(16, 1, 1, call == 4 ? 0 : 2);
        return 0;
    });
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->summary.isEmpty());
    EXPECT_EQ(report->rows.size(), 6);
}

TEST(DecodeCapability, FailuresByPlaceInTheGroup) {
    struct Case {
        int failingCall, result;
        bool fails;
    };
    // sub9: queries 1 (strict), 2 (lenient), 3 (strict).
    const Case cases[] = {{1, 2, true},  {1, -1, true},   {2, 2, false},
                          {2, -2, true}, {3, 1001, true}, {3, 1, false}};
    const DecoderInput in = mainInput(7, kSigIph24k, DecMode::sub9);
    const auto queries = capabilityQueries(in, false, {});
    // A negative result fails even the lenient query, 2 fails a strict query but not the lenient
    // one, and 1 passes on the strict third.
    for (const Case& c : cases) {
        int call = 0;
        const auto report =
            runCapability(in, queries, [&](const CapabilityQuery&, DecodeAbility& a) {
                a = ability(16, 0, 0, 1);
                return ++call == c.failingCall ? c.result : 0;
            });
        EXPECT_EQ(!report.has_value(), c.fails) << c.failingCall << " " << c.result;
    }
}

}  // namespace
}  // namespace vx::codecs
