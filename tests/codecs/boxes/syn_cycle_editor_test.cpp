#include "box_fixture.h"
#include "codecs/boxes/syn_cycle_editor.h"
#include "codecs/sources/dec_source.h"
#include "foundation/ini/ini_file.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace vx::codecs::test {
namespace {

class SynCycleTest : public BoxDialogTest {
protected:
    void SetUp() override {
        BoxDialogTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // Group "Gate" with two cameras, group "Hall" with one, one camera at the top.
        auto* gate = root.addChild();
        gate->name = QStringLiteral("Gate");
        auto* hall = root.addChild();
        hall->name = QStringLiteral("Hall");
        gate->sources = {source("{CAM1}", "Gate east"), source("{CAM2}", "Gate west")};
        hall->sources = {source("{CAM3}", "Lobby")};
        root.sources = {source("{CAM4}", "Yard")};
    }

    DecSource* source(const char* id, const char* name) {
        auto s = std::make_unique<DecSource>(QString::fromLatin1(id));
        s->ip = QStringLiteral("10.0.0.1");
        s->setDispName(QString::fromLatin1(name));
        owned.push_back(std::move(s));
        return owned.back().get();
    }

    SynCycleArgs args() {
        SynCycleArgs a;
        // Card output 9 in four windows, output 10 whole.
        a.rows = {{9, 0, QStringLiteral("IP1"), 4},  {9, 1, QStringLiteral("IP1"), 0},
                  {9, 2, QStringLiteral("IP1"), 0},  {10, 0, QStringLiteral("IP2"), 0},
                  {9, 5, QStringLiteral("IP1"), 0}};
        a.sources = &root;
        a.lookup = [](const QString& id, int chn) -> std::optional<ChannelEntry> {
            ChannelEntry e;
            e.chnId = chn;
            e.url = QStringLiteral("rtsp://10.0.0.1/") + id;
            return e;
        };
        a.sceneFolder = dir.filePath(QStringLiteral("scenes"));
        a.setupPath = dir.filePath(QStringLiteral("IPSceneCFG.ini"));
        a.cardPort = run->port();
        a.resolveAddresses = [](std::function<void(std::map<int, QString>)> done) {
            done({{9, kCodecA}, {10, kCodecB}});
        };
        return a;
    }

    // Row `i` of the card list in walking order (outputs and their windows).
    static QTreeWidgetItem* cardRow(SynCycleEditor& e, int i) {
        QList<QTreeWidgetItem*> rows;
        for (int t = 0; t < e.DecCardList->topLevelItemCount(); ++t) {
            rows << e.DecCardList->topLevelItem(t);
            for (int c = 0; c < e.DecCardList->topLevelItem(t)->childCount(); ++c)
                rows << e.DecCardList->topLevelItem(t)->child(c);
        }
        return rows.value(i);
    }

    // The setup: pre-connect, then apply 300 ms later.
    void applyAfterPreConnecting() {
        IniFile ini;
        ini.writeInteger(QStringLiteral("Setup"), QStringLiteral("DelayTime"), 300);
        ini.writeInteger(QStringLiteral("Setup"), QStringLiteral("DelayExecute"), 1);
        ASSERT_TRUE(ini.save(dir.filePath(QStringLiteral("IPSceneCFG.ini"))));
    }

    // Calls the first scene and waits for each card's outcome.
    static std::vector<SynCallOutcome> callFirstScene(SynCycleEditor& e) {
        QSignalSpy called(&e, &SynCycleEditor::called);
        e.callScene(0);
        if (!called.wait(20000))
            return {};
        return called.first().at(0).value<std::vector<SynCallOutcome>>();
    }

    // When the card's message of this type reached its socket; -1 when none came.
    qint64 arrivalOf(const QString& card, int msgType) {
        for (const auto& r : emu().requests()) {
            if (r.address == card && r.msgType == msgType)
                return r.arrivalNs;
        }
        return -1;
    }

    QTemporaryDir dir;
    DecSourceNode root;
    std::vector<std::unique_ptr<DecSource>> owned;
};

TEST_F(SynCycleTest, ListsCardsAndSourcesAndCreatesTheSetup) {
    SynCycleEditor e(args());
    e.show();
    EXPECT_EQ(e.setup().delayTime, 2000);
    EXPECT_FALSE(e.setup().delayExecute);
    IniFile ini;
    ASSERT_TRUE(ini.load(dir.filePath(QStringLiteral("IPSceneCFG.ini"))));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Setup"), QStringLiteral("DelayTime"), 0), 2000);
    // Window 5 of a four-window output is not listed.
    ASSERT_EQ(e.DecCardList->topLevelItemCount(), 2);
    EXPECT_EQ(e.DecCardList->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(e.DecCardList->topLevelItem(0)->child(1)->text(0), QStringLiteral("IP1 (9.2)"));
    // A search for "Lobby" shows nothing of "Hall" (its name does not match).
    e.search(QStringLiteral("Lobby"));
    EXPECT_EQ(e.lstList->topLevelItemCount(), 0);
    e.search(QStringLiteral("Gate"));
    EXPECT_EQ(e.lstList->topLevelItemCount(), 1);
    EXPECT_EQ(e.lstList->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(synModeWindowCount(3), 9);
    EXPECT_EQ(synModeWindowCount(5), 0);
}

TEST_F(SynCycleTest, NewSceneSavesEditsAndCalls) {
    SynCycleEditor e(args());
    e.show();
    EXPECT_EQ(e.mode(), SynCycleEditor::Mode::Browse);
    e.newScene();
    ASSERT_EQ(e.mode(), SynCycleEditor::Mode::New);
    e.save();
    EXPECT_EQ(shown.last(), QStringLiteral("没有配置视频源,请检查!"));
    e.assignAll();  // Gate east, Gate west, Lobby, Yard onto 9.1, 9.2, 10.0
    EXPECT_EQ(cardRow(e, 1)->text(1), QStringLiteral("Gate east"));
    EXPECT_EQ(cardRow(e, 3)->text(1), QStringLiteral("Lobby"));
    QTreeWidgetItem* row = e.lst1->topLevelItem(0);
    row->setText(2, QStringLiteral("19"));
    e.save();
    EXPECT_EQ(shown.last(), QStringLiteral("间隔时间不能小于20秒."));
    row->setText(2, QStringLiteral("20"));
    e.save();
    ASSERT_EQ(e.mode(), SynCycleEditor::Mode::Browse);
    ASSERT_EQ(e.scenes().scenes.size(), 1u);
    const CellScene& s = e.scenes().scenes[0];
    ASSERT_EQ(s.items.size(), 3u);
    EXPECT_EQ(s.items[0].cardIp, kCodecA);
    EXPECT_EQ(s.items[0].displayMode, 4);
    EXPECT_EQ(s.items[2].cardIp, kCodecB);
    EXPECT_EQ(s.items[2].displayMode, 1);

    // Stored: a fresh editor reads it back. Clearing 9.2 in edit mode drops that window.
    SynCycleEditor again(args());
    again.show();
    ASSERT_EQ(again.lst1->topLevelItemCount(), 1);
    again.lst1->setCurrentItem(again.lst1->topLevelItem(0));
    again.editScene();
    again.DecCardList->setCurrentItem(cardRow(again, 2));
    again.clearFocused();
    again.save();
    ASSERT_EQ(again.scenes().scenes[0].items.size(), 2u);

    // "立即调用": every card output at once; each card's outcome shows.
    const auto out = callFirstScene(again);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].result, 0);
    EXPECT_EQ(out[1].result, 0);
    EXPECT_EQ(emu().requestCount(128), 2);
    EXPECT_TRUE(again.memoResult->toPlainText().contains(kCodecB));
}

// With pre-connecting, every card applies after the delay, and the cards take their sources
// together: the apply waits for the slowest card's pre-connection and delay too.
TEST_F(SynCycleTest, CallWithPreConnectAppliesOnEveryCardAfterTheDelay) {
    applyAfterPreConnecting();
    SynCycleEditor e(args());
    e.show();
    e.newScene();
    e.assignAll();
    e.save();
    struct Case {
        const char* what;
        codecemu::CodecFaults secondCard;
        int secondResult;
    };
    codecemu::CodecFaults refuse;
    refuse.errorCode = 1001;
    codecemu::CodecFaults slow;
    slow.delayMs = 700;
    for (const Case& c : {Case{"refusing", refuse, 1001}, Case{"slow", slow, 0}}) {
        SCOPED_TRACE(c.what);
        emu().clearRequests();
        emu().setFaults(kCodecB, c.secondCard);
        const auto out = callFirstScene(e);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0].result, 0);
        EXPECT_EQ(out[1].result, c.secondResult);
        EXPECT_EQ(emu().requestCount(132), 2);
        EXPECT_EQ(emu().requestCount(134), 2);
        const qint64 firstPre = arrivalOf(kCodecA, 132);
        const qint64 firstApply = arrivalOf(kCodecA, 134);
        const qint64 secondPre = arrivalOf(kCodecB, 132);
        ASSERT_TRUE(firstPre >= 0 && firstApply >= 0 && secondPre >= 0);
        EXPECT_GE(firstApply - firstPre, 250'000'000);
        // The second card answers its pre-connection after its delay and waits the 300 ms
        // before its apply is ready; the first card's apply is not sent before then.
        EXPECT_GE(firstApply - secondPre, (c.secondCard.delayMs + 250) * 1'000'000LL);
    }
    // Editing refuses a call.
    e.lst1->setCurrentItem(e.lst1->topLevelItem(0));
    e.editScene();
    e.cancel();
    EXPECT_EQ(e.mode(), SynCycleEditor::Mode::Browse);
}

}  // namespace
}  // namespace vx::codecs::test
