// The alarm sound's player process: started and stopped without waiting for it, its end (or
// its failure to start) told by finished() later.

#include "alarms/sound_player.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace vx::alarms {
namespace {

class SoundPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QFile f(sound());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
    }
    QString sound() const { return dir.filePath(QStringLiteral("alarm.wav")); }
    // A player program with that shell body; `executable` false leaves it unstartable.
    QString program(const QString& name, const QByteArray& body, bool executable = true) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body + "\n");
        f.close();
        QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            p |= QFile::ExeOwner;
        f.setPermissions(p);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(SoundPlayerTest, ThePlayerIsToldLaterWhetherItPlayed) {
    const struct {
        const char* name;
        QByteArray body;
        bool executable;
        bool ok;
    } cases[] = {
        {"plays to the end", "exit 0", true, true},
        {"cannot decode", "echo 'bad file' ; exit 1", true, false},
        {"cannot start", "exit 0", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoundPlayer player;
        player.setProgram(program(QString::fromLatin1(c.name).replace(u' ', u'_'), c.body, c.executable));
        QSignalSpy finished(&player, &SoundPlayer::finished);
        QString error;
        // Returns without waiting for the process: whether it plays comes later.
        EXPECT_TRUE(player.play(sound(), &error)) << error.toStdString();
        ASSERT_TRUE(vx::test::pumpUntil([&] { return finished.count() == 1; }, 30000));
        EXPECT_EQ(finished.at(0).at(0).toBool(), c.ok);
        if (!c.ok) {
            EXPECT_FALSE(finished.at(0).at(1).toString().isEmpty());
        }
        EXPECT_FALSE(player.playing());
    }
}

TEST_F(SoundPlayerTest, ASoundStoppedOrReplacedEndsWithoutATale) {
    SoundPlayer player;
    player.setProgram(program(QStringLiteral("long"), "exec sleep 60"));
    QSignalSpy finished(&player, &SoundPlayer::finished);
    ASSERT_TRUE(player.play(sound()));
    ASSERT_TRUE(vx::test::pumpUntil([&] { return player.playing(); }, 30000));
    // A new sound stops the one playing; stopping leaves nothing playing at once.
    ASSERT_TRUE(player.play(sound()));
    player.stop();
    EXPECT_FALSE(player.playing());
    vx::test::pumpUntil([] { return false; }, 300);  // the killed players are reaped here
    EXPECT_EQ(finished.count(), 0);
    // Unplayable requests are refused at once, with the reason.
    QString error;
    EXPECT_FALSE(player.play(dir.filePath(QStringLiteral("missing.wav")), &error));
    EXPECT_FALSE(error.isEmpty());
    player.setProgram(dir.filePath(QStringLiteral("no-such-player")));
    EXPECT_FALSE(player.play(sound(), &error));
}

}  // namespace
}  // namespace vx::alarms
