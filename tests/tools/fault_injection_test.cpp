// Injected faults: silence, delay, "ERR", split, merged and partial answers, and the frame counter
// that shows resends.

#include "emulator_fixture.h"

#include <QElapsedTimer>

namespace vx::emu::test {
namespace {

class FaultInjection : public EmulatorTest {};

TEST_F(FaultInjection, SilenceDropsTheFrameButCountsIt) {
    emu().faults().setFor(QStringLiteral("open"), FaultRule::silent(2));
    // A console resends a frame that got no answer: the first two sends are lost.
    for (int send = 1; send <= 2; ++send) {
        link->send("<open,1,1,0,0,0,10,10>");
        Link::idle(150);
        EXPECT_TRUE(link->takeFrames().isEmpty()) << send;
        EXPECT_TRUE(state().walls[0].windows.empty()) << send;
    }
    EXPECT_EQ(ask("<open,1,1,0,0,0,10,10>"), lines({"OPEN,OK"}));
    EXPECT_EQ(emu().frameCount("OPEN"), 3);
    EXPECT_EQ(state().walls[0].windows.size(), 1u);
    // Other words were never affected.
    EXPECT_EQ(ask("<rdvs>"), lines({"RDVS,1", "RDVS,OK"}));
}

TEST_F(FaultInjection, RefusedFrameIsNotCarriedOut) {
    emu().faults().setFor(QStringLiteral("save"), FaultRule::refused());
    EXPECT_EQ(ask("<save,3>"), lines({"ERR"}));
    EXPECT_EQ(ask("<save,3>"), lines({"ERR"}));
    EXPECT_TRUE(state().scenes.empty());
    emu().faults().clearFor(QStringLiteral("SAVE"));
    EXPECT_EQ(ask("<save,3>"), lines({"SAVE,OK"}));
}

TEST_F(FaultInjection, PartialAnswerLosesItsClosingLine) {
    state().scenes[{0, 4}].windows = {Window{.id = 1, .channel = 2, .rect = Rect(0, 0, 10, 10)}};
    emu().faults().setFor(QStringLiteral("call"), FaultRule::partialReply(1));
    link->send("<call,4>");
    ASSERT_TRUE(link->waitFrames(1));
    Link::idle(150);
    EXPECT_EQ(link->takeFrames(), (QList<QByteArray>{"CALL,1,2,0,0,10,10,0"}));
    // A one-line answer is left out whole; the fault was used up by the call above.
    emu().faults().setFor(QStringLiteral("save"), FaultRule::partialReply(1));
    link->send("<save,5>");
    Link::idle(150);
    EXPECT_TRUE(link->takeFrames().isEmpty());
    EXPECT_EQ(ask("<call,4>").size(), 2);
}

TEST_F(FaultInjection, DelayedAnswerComesLate) {
    emu().faults().setFor(QStringLiteral("REID"), FaultRule::delayed(400, 1));
    QElapsedTimer clock;
    clock.start();
    link->send("<REID>");
    Link::idle(150);
    EXPECT_TRUE(link->takeFrames().isEmpty());
    ASSERT_TRUE(link->waitFrames(2));
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_EQ(link->takeFrames(), (QList<QByteArray>{"REID,12,34,56,78", "REID,OK"}));
    // Used up after one frame.
    EXPECT_EQ(ask("<REID>").size(), 2);
}

TEST_F(FaultInjection, SplitAnswerComesInTwoDatagrams) {
    emu().faults().setFor(QStringLiteral("open"), FaultRule::splitReply());
    link->send("<open,1,1,0,0,0,10,10>");
    ASSERT_TRUE(link->waitChunks(2));
    Link::idle(100);
    const QList<QByteArray> chunks = link->chunks();
    ASSERT_EQ(chunks.size(), 2);
    EXPECT_EQ(chunks.join(), QByteArray("<OPEN,OK>"));
    EXPECT_FALSE(chunks[0].contains('>'));
    // Datagrams stand alone, so neither half is a frame.
    EXPECT_TRUE(link->takeFrames().isEmpty());
}

TEST_F(FaultInjection, SplitAnswerOverTcpStillJoinsIntoFrames) {
    emu().faults().setFor(QStringLiteral("REID"), FaultRule::splitReply());
    TcpLink tcp(emu().tcpPort());
    tcp.send("<REID>");
    ASSERT_TRUE(tcp.waitFrames(2));
    EXPECT_EQ(tcp.takeFrames(), (QList<QByteArray>{"REID,12,34,56,78", "REID,OK"}));
    EXPECT_GE(tcp.chunks().size(), 2);
}

TEST_F(FaultInjection, MergedAnswerLinesShareOneDatagram) {
    emu().faults().setFor(QStringLiteral("REID"), FaultRule::mergeReplies(1));
    link->send("<REID>");
    ASSERT_TRUE(link->waitChunks(1));
    Link::idle(100);
    EXPECT_EQ(link->chunks(), QList<QByteArray>{"<REID,12,34,56,78><REID,OK>"});
}

TEST_F(FaultInjection, MergedSingleLineWaitsForTheNextAnswer) {
    emu().faults().setFor(QStringLiteral("open"), FaultRule::mergeReplies(1));
    link->send("<open,1,1,0,0,0,10,10>");
    Link::idle(150);
    EXPECT_TRUE(link->chunks().isEmpty());
    link->send("<shut,1>");
    ASSERT_TRUE(link->waitChunks(1));
    Link::idle(100);
    EXPECT_EQ(link->chunks(), QList<QByteArray>{"<OPEN,OK><SHUT,OK>"});
}

TEST_F(FaultInjection, MergedSingleLineGoesAloneWhenNothingFollows) {
    emu().faults().setFor(QStringLiteral("open"), FaultRule::mergeReplies(1));
    link->send("<open,1,1,0,0,0,10,10>");
    ASSERT_TRUE(link->waitChunks(1, ReplyWriter::kMergeHoldMs + kWaitMs));
    EXPECT_EQ(link->chunks(), QList<QByteArray>{"<OPEN,OK>"});
}

TEST_F(FaultInjection, GlobalFaultAppliesToWordsWithoutTheirOwn) {
    emu().faults().setGlobal(FaultRule::refused());
    emu().faults().setFor(QStringLiteral("rdvs"), FaultRule::delayed(0));
    EXPECT_EQ(ask("<REID>"), lines({"ERR"}));
    EXPECT_EQ(ask("<rrot>"), lines({"ERR"}));
    EXPECT_EQ(ask("<rdvs>"), lines({"RDVS,1", "RDVS,OK"}));
    emu().faults().clear();
    EXPECT_EQ(ask("<REID>").size(), 2);
}

TEST_F(FaultInjection, FaultsWorkOnTheSerialLine) {
    SerialLink serial(emu().ptyPath());
    ASSERT_TRUE(serial.isOpen());
    emu().faults().setFor(QStringLiteral("rrot"), FaultRule::silent(1));
    serial.send("<rrot>");
    Link::idle(150);
    EXPECT_TRUE(serial.takeFrames().isEmpty());
    EXPECT_EQ(serial.exchange("<rrot>"), lines({"RROT,0", "RROT,OK"}));
    EXPECT_EQ(emu().frameCount("rrot"), 2);
}

TEST(FaultPlan, TimesCountDownAndZeroClears) {
    FaultPlan plan;
    plan.setFor(QStringLiteral("open"), FaultRule::silent(2));
    plan.setGlobal(FaultRule::refused(1));
    EXPECT_TRUE(plan.take(QStringLiteral("OPEN"))->silence);
    EXPECT_TRUE(plan.take(QStringLiteral("Open"))->silence);
    EXPECT_TRUE(plan.take(QStringLiteral("open"))->refuse);  // the word's own is used up
    EXPECT_FALSE(plan.take(QStringLiteral("open")).has_value());
    plan.setFor(QStringLiteral("x"), FaultRule::delayed(5));
    EXPECT_EQ(plan.take(QStringLiteral("x"))->delayMs, 5);
    EXPECT_EQ(plan.take(QStringLiteral("x"))->delayMs, 5);  // -1: every frame
    plan.setFor(QStringLiteral("x"), FaultRule::delayed(5, 0));
    EXPECT_FALSE(plan.take(QStringLiteral("x")).has_value());
}

TEST(FaultPlan, FaultsFromTheirTextForm) {
    struct Case {
        const char* text;
        const char* word;  // nullptr: refused
        FaultRule rule;
    };
    const Case cases[] = {
        {"open=silent", "open", FaultRule::silent()},
        {"rcn5=refused/2", "rcn5", FaultRule::refused(2)},
        {"*=delay:300", "", FaultRule::delayed(300)},
        {"TMSG=split", "TMSG", FaultRule::splitReply()},
        {"REID=merge/1", "REID", FaultRule::mergeReplies(1)},
        {"CALL=partial", "CALL", FaultRule::partialReply()},
        {"open", nullptr, {}},
        {"=silent", nullptr, {}},
        {"open=loud", nullptr, {}},
        {"open=delay:", nullptr, {}},
        {"open=delay:-5", nullptr, {}},
        {"open=silent/0", nullptr, {}},
        {"open=silent/", nullptr, {}},
        {"a,b=silent", nullptr, {}},
    };
    for (const Case& c : cases) {
        QString error;
        const std::optional<NamedFault> f = parseFault(QString::fromLatin1(c.text), &error);
        ASSERT_EQ(f.has_value(), c.word != nullptr) << c.text;
        if (!f) {
            EXPECT_TRUE(error.contains(QString::fromLatin1(c.text))) << error.toStdString();
            continue;
        }
        EXPECT_EQ(f->word, QString::fromLatin1(c.word)) << c.text;
        EXPECT_EQ(f->rule.silence, c.rule.silence) << c.text;
        EXPECT_EQ(f->rule.refuse, c.rule.refuse) << c.text;
        EXPECT_EQ(f->rule.split, c.rule.split) << c.text;
        EXPECT_EQ(f->rule.merge, c.rule.merge) << c.text;
        EXPECT_EQ(f->rule.partial, c.rule.partial) << c.text;
        EXPECT_EQ(f->rule.delayMs, c.rule.delayMs) << c.text;
        EXPECT_EQ(f->rule.times, c.rule.times) << c.text;
    }
}

}  // namespace
}  // namespace vx::emu::test
