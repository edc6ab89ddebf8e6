#include "codecs/platforms/server_fetcher.h"
#include "codecs/sources/source_texts.h"
#include "platform_emulator/platform_emulator.h"
#include "testsupport/event_wait.h"

#include <QHostAddress>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <semaphore>

namespace vx::codecs {
namespace {

using platformemu::PlatformEmulator;

// Fetches through the fetcher as the window does: the catalogue's settings name a Dornel
// platform on the emulator, whose cameras are copied into the local list.
class FetcherMerge : public ::testing::Test {
protected:
    void SetUp() override {
        emu.cameras = 6;
        ASSERT_TRUE(emu.listen(QHostAddress::LocalHost, 0, 0, 0));
        catalogue.decSrcFactory = QStringLiteral("Dornel");
        catalogue.serverUrl = QStringLiteral("127.0.0.1:%1").arg(emu.dornelPort());
        catalogue.userName = emu.userName;
        catalogue.password = emu.password;
        catalogue.addToLocalList = true;
        fetcher.limits.timeoutMs = 30000;
    }

    DecSource* addLocal(const QString& id, const QString& name) {
        auto s = std::make_unique<DecSource>(id);
        s->setDispName(name);
        DecSource* raw = catalogue.localSources.add(std::move(s));
        catalogue.localNode.sources.push_back(raw);
        return raw;
    }

    // Asks for a fetch; the outcome lands in `results` in the order fetches end.
    void fetch() {
        fetcher.fetch(catalogue, [this](std::optional<QString> failure, const QString&) {
            results.push_back(failure.value_or(QStringLiteral("ok")));
        });
    }

    // Every member of every local group is a source of the local list.
    bool groupsPointIntoTheList() const {
        QSet<const DecSource*> listed;
        for (int i = 0; i < catalogue.localSources.count(); ++i)
            listed.insert(catalogue.localSources.at(i));
        std::vector<const DecSourceNode*> todo{&catalogue.localNode};
        for (int guard = 0; !todo.empty() && guard < 100000; ++guard) {
            const DecSourceNode* n = todo.back();
            todo.pop_back();
            for (const DecSource* s : n->sources) {
                if (!listed.contains(s))
                    return false;
            }
            for (const auto& c : n->nodes)
                todo.push_back(c.get());
        }
        return true;
    }

    PlatformEmulator emu;
    DecSourceMgr catalogue;
    ServerFetcher fetcher{QString(), QString()};
    QStringList results;
};

TEST_F(FetcherMerge, WindowKeepsTickingWhileTwentyThousandSourcesAreMerged) {
    constexpr int kMany = 20000;
    emu.cameras = kMany;
    for (int i = 0; i < kMany; ++i)
        addLocal(QStringLiteral("local-%1").arg(i), QStringLiteral("Local %1").arg(i));
    // The window's thread ticks; the merge waits on its worker until the window has ticked
    // twice after the merge began: a merge on the window's thread would never see a tick.
    std::atomic<int> ticks{0};
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(1);
    std::atomic<bool> sawTicks{false};
    std::atomic<bool> onWindowThread{false};
    QThread* window = QThread::currentThread();
    fetcher.beforeMerge = [&] {
        onWindowThread = QThread::currentThread() == window;
        const int at = ticks.load();
        for (int i = 0; i < 30000 && ticks.load() < at + 2; ++i)
            QThread::msleep(1);
        sawTicks = ticks.load() >= at + 2;
    };
    fetch();
    ASSERT_TRUE(vx::test::pumpUntil([&] { return !results.isEmpty(); }, 240000));
    EXPECT_EQ(results, QStringList{QStringLiteral("ok")});
    EXPECT_FALSE(onWindowThread);
    EXPECT_TRUE(sawTicks);
    EXPECT_FALSE(fetcher.busy());
    // The merged list: the local sources first, as they were, then every fetched copy.
    ASSERT_EQ(catalogue.localSources.count(), 2 * kMany);
    EXPECT_EQ(catalogue.localSources.at(0)->idStr(), QStringLiteral("local-0"));
    EXPECT_EQ(catalogue.localSources.at(kMany)->dispName(), catalogue.serverSources.at(0)->dispName());
    EXPECT_EQ(catalogue.localNode.sources.size(), std::size_t(2 * kMany));
    EXPECT_EQ(catalogue.serverSources.count(), kMany);
    EXPECT_EQ(catalogue.localSources.findByIdStr(catalogue.serverSources.at(kMany - 1)->idStr()),
              catalogue.localSources.at(2 * kMany - 1));
}

TEST_F(FetcherMerge, EditsAndFetchesAskedForDuringTheMergeAreKept) {
    // A first fetch puts the platform's copies into the local list.
    DecSource* kept = addLocal(QStringLiteral("mine"), QStringLiteral("Mine"));
    fetch();
    ASSERT_TRUE(vx::test::pumpUntil([&] { return results.size() == 1; }, 60000));
    ASSERT_EQ(results[0], QStringLiteral("ok"));
    ASSERT_EQ(catalogue.localSources.count(), 7);
    DecSource* copy = catalogue.localSources.at(1);
    const QString copyId = copy->idStr();
    const QString copyName = copy->dispName();

    // The next merge is held on its worker while the window changes the catalogue and asks
    // for one more fetch.
    std::counting_semaphore<16> release(0);
    std::atomic<int> merges{0};
    fetcher.beforeMerge = [&] {
        ++merges;
        release.acquire();
    };
    fetch();
    ASSERT_TRUE(vx::test::pumpUntil([&] { return merges.load() == 1; }, 60000));
    EXPECT_TRUE(fetcher.busy());
    kept->setDispName(QStringLiteral("Renamed"));
    copy->setDispName(QStringLiteral("Renamed copy"));  // the fetch brings its name back
    DecSourceNode* group = catalogue.localNode.addChild();
    group->name = QStringLiteral("Lobby");
    group->sources = {kept, copy};
    DecSource* added = addLocal(QStringLiteral("added"), QStringLiteral("Added meanwhile"));
    fetch();  // waits for its turn
    release.release();
    // The list changed under the merge: it runs again from the list as it is now.
    ASSERT_TRUE(vx::test::pumpUntil([&] { return merges.load() == 2; }, 60000));
    release.release();
    ASSERT_TRUE(vx::test::pumpUntil([&] { return merges.load() == 3; }, 60000));
    release.release();
    ASSERT_TRUE(vx::test::pumpUntil([&] { return results.size() == 3; }, 60000));
    EXPECT_EQ(results, (QStringList{"ok", "ok", "ok"}));
    EXPECT_FALSE(fetcher.busy());

    // Nothing was lost or doubled, and the sources kept their places and objects.
    ASSERT_EQ(catalogue.localSources.count(), 8);
    EXPECT_EQ(catalogue.localSources.at(0), kept);
    EXPECT_EQ(kept->dispName(), QStringLiteral("Renamed"));
    EXPECT_EQ(catalogue.localSources.at(1), copy);
    EXPECT_EQ(copy->idStr(), copyId);
    EXPECT_EQ(copy->dispName(), copyName);
    EXPECT_EQ(catalogue.localSources.at(7), added);
    EXPECT_EQ(catalogue.localSources.findByIdStr(QStringLiteral("ADDED")), added);
    ASSERT_EQ(catalogue.localNode.nodes.size(), 1u);
    EXPECT_EQ(catalogue.localNode.nodes[0]->sources, (std::vector<DecSource*>{kept, copy}));
    EXPECT_EQ(catalogue.localNode.sources.size(), 8u);
    EXPECT_TRUE(groupsPointIntoTheList());
    EXPECT_EQ(catalogue.serverSources.count(), 6);
}

TEST_F(FetcherMerge, ListThatKeepsChangingEndsTheFetchWithAMessageAndChangesNothing) {
    catalogue.serverSources.add(std::make_unique<DecSource>(QStringLiteral("KEEP")));
    std::counting_semaphore<64> release(0);
    std::atomic<int> merges{0};
    fetcher.beforeMerge = [&] {
        ++merges;
        release.acquire();
    };
    fetch();
    for (int run = 1; run <= ServerFetcher::kMergeRuns; ++run) {
        ASSERT_TRUE(vx::test::pumpUntil([&] { return merges.load() == run; }, 60000));
        addLocal(QStringLiteral("edit-%1").arg(run), QStringLiteral("Edit %1").arg(run));
        release.release();
    }
    ASSERT_TRUE(vx::test::pumpUntil([&] { return !results.isEmpty(); }, 60000));
    EXPECT_EQ(results, QStringList{srcText("SPlatformListChanged")});
    EXPECT_EQ(merges.load(), ServerFetcher::kMergeRuns);
    EXPECT_FALSE(fetcher.busy());
    EXPECT_EQ(catalogue.localSources.count(), ServerFetcher::kMergeRuns);
    ASSERT_EQ(catalogue.serverSources.count(), 1);
    EXPECT_EQ(catalogue.serverSources.at(0)->idStr(), QStringLiteral("KEEP"));
}

TEST(DecSourceListRevision, CountsChangesOfMembersAndOrderOnly) {
    DecSourceList list;
    std::uint64_t last = list.revision();
    const auto changed = [&] {
        const bool moved = list.revision() != last;
        last = list.revision();
        return moved;
    };
    DecSource* a = list.add(std::make_unique<DecSource>(QStringLiteral("a")));
    EXPECT_TRUE(changed());
    list.insert(0, std::make_unique<DecSource>(QStringLiteral("b")));
    EXPECT_TRUE(changed());
    a->setDispName(QStringLiteral("renamed"));
    EXPECT_EQ(list.findByIdStr(QStringLiteral("A")), a);
    EXPECT_FALSE(changed());
    list.move(0, 1);
    EXPECT_TRUE(changed());
    list.removeAt(0);
    EXPECT_TRUE(changed());
    DecSourceList other;
    other.add(std::make_unique<DecSource>(QStringLiteral("c")));
    list = std::move(other);  // a list taken over counts as a change, even from an older one
    EXPECT_TRUE(changed());
    EXPECT_EQ(list.indexOfIdStr(QStringLiteral("c")), 0);
    list.clear();
    EXPECT_TRUE(changed());
}

}  // namespace
}  // namespace vx::codecs
