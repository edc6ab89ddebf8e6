// A snapshot of a console with many decoder sources: it asks the console of one source per
// class and of the sources inputs name, yet answers for every source as the console does, and
// a look that finds the list unchanged reads no source again.

#include "fake_console.h"
#include "remote/console_snapshot.h"

#include <gtest/gtest.h>

namespace vx::remote {
namespace {

// Sources S0..S(n-1), of class i % 3; the class decides the inputs (channel 10 + class),
// except for the named source, which an input (channel 20) shows.
class ClassedConsole : public test::FakeConsole {
public:
    explicit ClassedConsole(int count) {
        auto l = std::make_shared<DecoderSourceList>();
        for (int i = 0; i < count; ++i) {
            l->entries.push_back({QStringLiteral("S%1").arg(i), QStringLiteral("Camera %1").arg(i)});
            l->classes.push_back(i % 3);
        }
        l->index();
        list = std::move(l);
        sources = list->entries;
    }

    std::shared_ptr<const DecoderSourceList> decoderSourceList() const override { return list; }
    std::vector<QString> namedDecoderSources() const override { return {named}; }
    std::optional<std::pair<int, int>> inputForDecoderSource(const QString& id) const override {
        ++asked;
        if (id == named)
            return std::pair{20, 0};
        const int c = classOf(id);
        return c == 2 ? std::nullopt : std::optional(std::pair{10 + c, 0});
    }
    std::optional<std::vector<std::pair<int, int>>> inputsTakingDecoderSource(
        const QString& id) const override {
        ++asked;
        if (id == named)
            return std::vector<std::pair<int, int>>{{20, 0}};
        const int c = classOf(id);
        return c < 0 ? std::vector<std::pair<int, int>>{}
                     : std::vector<std::pair<int, int>>{{10 + c, 0}, {10 + c, 1}};
    }

    int classOf(const QString& id) const {
        const int i = list->byId.value(id, -1);
        return i < 0 ? -1 : list->classes[size_t(i)];
    }

    std::shared_ptr<const DecoderSourceList> list;
    QString named = QStringLiteral("S4");
    mutable int asked = 0;
};

TEST(ConsoleSnapshotSources, ASnapshotAsksPerClassAndAnswersForEverySource) {
    ClassedConsole console(30000);
    const ConsoleSnapshot snap = ConsoleSnapshot::take(console, QString());
    // Three classes and the named source, two questions each.
    EXPECT_LE(console.asked, 8);
    const SnapshotConsole read(snap);
    ASSERT_EQ(read.decoderSources().size(), 30000u);
    const QString ids[] = {QStringLiteral("S0"), QStringLiteral("S1"), QStringLiteral("S2"),
                           QStringLiteral("S4"), QStringLiteral("S7"), QStringLiteral("S29999"),
                           QStringLiteral("unknown"), QStringLiteral("s0")};
    for (const QString& id : ids) {
        EXPECT_EQ(read.hasDecoderSource(id), console.classOf(id) >= 0) << id.toStdString();
        if (console.classOf(id) < 0) {
            EXPECT_EQ(read.inputForDecoderSource(id), std::nullopt) << id.toStdString();
            continue;
        }
        EXPECT_EQ(read.inputForDecoderSource(id), console.inputForDecoderSource(id)) << id.toStdString();
        EXPECT_EQ(read.inputsTakingDecoderSource(id), console.inputsTakingDecoderSource(id))
            << id.toStdString();
        EXPECT_EQ(read.decoderSourceMatchesInput(id, 20, 0), id == console.named) << id.toStdString();
    }
}

TEST(ConsoleSnapshotSources, AClassWhoseSourcesAreAllNamedIsAnsweredPerSource) {
    ClassedConsole console(3);  // one source per class; S1 named
    console.named = QStringLiteral("S1");
    const ConsoleSnapshot snap = ConsoleSnapshot::take(console, QString());
    const SnapshotConsole read(snap);
    EXPECT_EQ(read.inputForDecoderSource(QStringLiteral("S1")), std::pair(20, 0));
    EXPECT_EQ(read.inputForDecoderSource(QStringLiteral("S0")), std::pair(10, 0));
    EXPECT_EQ(read.inputForDecoderSource(QStringLiteral("S2")), std::nullopt);
    EXPECT_TRUE(read.hasDecoderSource(QStringLiteral("S2")));
}

TEST(ConsoleSnapshotSources, AnUnchangedListIsSharedAndADifferentOneIsPublished) {
    ClassedConsole console(1000);
    SnapshotPublisher publisher;
    publisher.setConsole(&console);
    ASSERT_TRUE(publisher.publish());
    const auto first = publisher.current();
    EXPECT_FALSE(publisher.publish());
    EXPECT_EQ(publisher.current(), first);
    EXPECT_EQ(first->sources.list, console.list);  // not copied
    // The same sources in a new list are no change; a renamed source is.
    auto same = std::make_shared<DecoderSourceList>(*console.list);
    console.list = same;
    EXPECT_FALSE(publisher.publish());
    auto renamed = std::make_shared<DecoderSourceList>(*console.list);
    renamed->entries[999].name = QStringLiteral("Yard");
    console.list = renamed;
    ASSERT_TRUE(publisher.publish());
    EXPECT_EQ(SnapshotConsole(*publisher.current()).decoderSources()[999].name, QStringLiteral("Yard"));
}

}  // namespace
}  // namespace vx::remote
