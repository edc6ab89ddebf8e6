// What the wall operations reach of the screen-capture clients: lookups by position and id,
// and a plain VNC client sent to a capture input.

#include "main/services/capture_client_switching.h"
#include "main/capture/vnc_client.h"

#include <gtest/gtest.h>
#include <optional>

namespace vx {
namespace {

class CaptureClientSwitchingTest : public ::testing::Test {
protected:
    CaptureClientSwitchingTest() {
        VNCClient vnc;
        vnc.idStr = QStringLiteral("{VNC}");
        vnc.ip = QStringLiteral("10.0.0.7");
        vnc.name = QStringLiteral("Hall PC");
        vnc.online = true;
        clients.append(vnc);
        VNCClient stream;
        stream.idStr = QStringLiteral("{QX}");
        stream.ip = QStringLiteral("10.0.0.8");
        stream.vncType = VNCType::vtQXDE;
        clients.append(stream);
        CaptureClientSwitching::Steps steps;
        steps.sendVNCParams = [this](const VncParams& p, std::function<void(bool)> accepted) {
            sent.push_back(p);
            answers.push_back(std::move(accepted));
            return queued;
        };
        steps.recordMappedClient = [this](int channel, const QString& name) {
            recorded.push_back({channel, name});
        };
        steps.tell = [this](const QString& why) { told << why; };
        switching = std::make_unique<CaptureClientSwitching>(nullptr, clients, steps);
    }

    // What the switch answered at once (a plain client's settings are only queued); nullopt
    // when no answer came.
    std::optional<bool> switchNow(const QString& id, int channel) {
        std::optional<bool> outcome;
        switching->switchVNCSourceLater(id, channel, 0, [&outcome](bool ok) { outcome = ok; });
        return outcome;
    }
    // The id at a position of the list, as drops name clients.
    QString clientAt(int position) const {
        const std::optional<ScreenCaptureClient> c = switching->vncClientAt(position);
        return c ? c->idStr : QString();
    }

    VNCClientMgr clients;
    std::vector<VncParams> sent;
    std::vector<std::pair<int, QString>> recorded;
    std::vector<std::function<void(bool)>> answers;  // the controller's, given later
    bool queued = true;
    QStringList told;
    std::unique_ptr<CaptureClientSwitching> switching;
};

TEST_F(CaptureClientSwitchingTest, FindsClientsByPositionAndId) {
    EXPECT_EQ(switching->vncClientAt(1)->idStr, QStringLiteral("{VNC}"));
    EXPECT_EQ(switching->vncClientAt(2)->kind, VNCType::vtQXDE);
    EXPECT_FALSE(switching->vncClientAt(0));
    EXPECT_FALSE(switching->vncClientAt(3));
    EXPECT_EQ(switching->findVNCClient(QStringLiteral("{vnc}"))->displayName,
              QStringLiteral("Hall PC"));
    EXPECT_FALSE(switching->findVNCClient(QStringLiteral("{none}")));
}

TEST_F(CaptureClientSwitchingTest, APlainClientGoesToTheInputWithItsAddressAndPort) {
    EXPECT_EQ(switchNow(clientAt(1), 5), true);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, (std::array<quint8, 5>{5, 10, 0, 0, 7}));
    EXPECT_EQ(sent[0].value1, 5900);
    EXPECT_EQ(sent[0].value2, 1);
    // Recorded on the input once the controller accepted it, not when it was queued.
    EXPECT_TRUE(recorded.empty());
    ASSERT_EQ(answers.size(), 1u);
    answers[0](true);
    ASSERT_EQ(recorded.size(), 1u);
    // The input records the client's id, which the window caption looks the client up by.
    EXPECT_EQ(recorded[0], (std::pair<int, QString>{5, QStringLiteral("{VNC}")}));
    ASSERT_TRUE(switching->findVNCClient(recorded[0].second));
    EXPECT_EQ(switching->findVNCClient(recorded[0].second)->displayName,
              switching->vncClientAt(1)->displayName);
}

TEST_F(CaptureClientSwitchingTest, AClientTheControllerDidNotTakeIsNotRecorded) {
    // Refused, timed out or dropped by the controller.
    EXPECT_EQ(switchNow(QStringLiteral("{VNC}"), 5), true);
    ASSERT_EQ(answers.size(), 1u);
    answers[0](false);
    // Not even queued.
    queued = false;
    EXPECT_EQ(switchNow(QStringLiteral("{VNC}"), 6), false);
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_TRUE(recorded.empty());
}

TEST_F(CaptureClientSwitchingTest, RefusesWhatCannotBeSwitched) {
    EXPECT_EQ(switchNow(clientAt(0), 5), false);
    EXPECT_EQ(switchNow(clientAt(1), 0), false);
    EXPECT_EQ(switchNow(clientAt(1), 256), false);
    // Streaming clients go through the decoder switch, which this build does not have.
    EXPECT_EQ(switchNow(clientAt(2), 5), false);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(told.isEmpty());
}

// A client whose stored address is none a send could carry (kept by an older list, edited by
// hand) is refused, and the refusal says which client and why, never nothing.
TEST_F(CaptureClientSwitchingTest, AClientWithoutAUsableAddressIsToldNotSentInSilence) {
    for (const char* address : {"10.0.0.5 abc", "0.0.0.00", "0x0a.0.0.1", "0.0.0.0", ""}) {
        SCOPED_TRACE(address);
        told.clear();
        clients.item(0)->ip = QString::fromLatin1(address);
        EXPECT_EQ(switchNow(QStringLiteral("{VNC}"), 5), false);
        EXPECT_TRUE(sent.empty());
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(QStringLiteral("Hall PC"))) << told[0].toStdString();
    }
}

}  // namespace
}  // namespace vx
