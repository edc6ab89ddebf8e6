// The joystick keyboard: Pelco-D frames to actions, the reader on a pseudo-terminal fed
// split frames, junk and bad checksums, and its settings dialog.

#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "main/joystick/joystick_cfg_form.h"
#include "main/joystick/joystick_reader.h"
#include "main/services/not_available.h"
#include "main/support/prompt_recorder.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QTest>

namespace vx {
namespace {

// Tests the joystick input in layers: one frame decoded alone, a decoder that gathers frames from
// arbitrary reads, a reader that polls a source and signals each frame, and the form that edits
// the link. A frame is seven bytes, 0xFF first and the low byte of the sum of the next five last,
// so hand-written frames need a matching last byte unless they are meant to be rejected. The
// decoder keeps state between reads: unfinished bytes, and the last action, which a stop frame
// repeats. kUp, kStop and kBad feed both the decoder and the reader tests.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

struct FrameCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters and
    // digits.
    const char* name;
    QByteArray frame;
    // Empty means the frame must be rejected.
    std::optional<JoystickFrame> decoded;
};

class PelcoDFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(PelcoDFrames, Decode) {
    // For "Up", 0x01 + 0x08 + 0x20 gives the checksum 0x29, and the result is address 1, action 8
    // and the sixth byte, 0x20, as the value. Left and right take the fifth byte instead,
    // diagonals the sixth. A stop frame decoded alone has action 0, since only JoystickDecoder
    // knows the action before it.
    EXPECT_EQ(decodePelcoD(GetParam().frame), GetParam().decoded);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, PelcoDFrames, ::testing::Values(
    FrameCase{"Up", bytes({0xFF, 0x01, 0x00, 0x08, 0x00, 0x20, 0x29}), JoystickFrame{1, 8, 0x20, false}},
    FrameCase{"DownLeftBeforeDown", bytes({0xFF, 0x01, 0x00, 0x14, 0x10, 0x20, 0x45}), JoystickFrame{1, 11, 0x20, false}},
    FrameCase{"UpLeft", bytes({0xFF, 0x02, 0x00, 0x0C, 0x10, 0x30, 0x4E}), JoystickFrame{2, 12, 0x30, false}},
    FrameCase{"DownRight", encodePelcoD(3, 0, 0x12, 0x05, 0x06), JoystickFrame{3, 13, 6, false}},
    FrameCase{"UpRight", encodePelcoD(3, 0, 0x0A, 0x05, 0x06), JoystickFrame{3, 14, 6, false}},
    FrameCase{"LeftTakesPanSpeed", encodePelcoD(1, 0, 0x04, 0x3F, 0x01), JoystickFrame{1, 9, 0x3F, false}},
    FrameCase{"Right", encodePelcoD(1, 0, 0x02, 0x11, 0x01), JoystickFrame{1, 10, 0x11, false}},
    FrameCase{"IrisCloseFirst", encodePelcoD(1, 0x06, 0xFF, 1, 1), JoystickFrame{1, 1, 0, false}},
    FrameCase{"IrisOpen", encodePelcoD(1, 0x02, 0, 0, 0), JoystickFrame{1, 2, 0, false}},
    FrameCase{"FocusNear", encodePelcoD(1, 0x01, 0, 0, 0), JoystickFrame{1, 3, 0, false}},
    FrameCase{"FocusFarBeforeZoom", encodePelcoD(1, 0, 0xC0, 0, 0), JoystickFrame{1, 4, 0, false}},
    FrameCase{"ZoomWide", encodePelcoD(1, 0, 0x40, 0, 0), JoystickFrame{1, 5, 0, false}},
    FrameCase{"ZoomTele", encodePelcoD(1, 0, 0x20, 0, 0), JoystickFrame{1, 6, 0, false}},
    FrameCase{"Stop", bytes({0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01}), JoystickFrame{1, 0, 0, true}},
    FrameCase{"OtherCommand", encodePelcoD(9, 0x10, 0x01, 0, 0), JoystickFrame{9, 0, 0, false}},
    FrameCase{"BadChecksum", bytes({0xFF, 0x01, 0x00, 0x08, 0x00, 0x20, 0x28}), std::nullopt},
    FrameCase{"NoSync", bytes({0xFE, 0x01, 0x00, 0x08, 0x00, 0x20, 0x29}), std::nullopt},
    FrameCase{"Short", bytes({0xFF, 0x01, 0x00, 0x08, 0x00, 0x20}), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

const QByteArray kUp = bytes({0xFF, 0x01, 0x00, 0x08, 0x00, 0x20, 0x29});
const QByteArray kStop = bytes({0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01});
// kUp with its checksum one too low.
const QByteArray kBad = bytes({0xFF, 0x01, 0x00, 0x08, 0x00, 0x20, 0x28});

std::vector<int> actions(const std::vector<JoystickFrame>& frames) {
    std::vector<int> out;
    for (const JoystickFrame& f : frames)
        out.push_back(f.action);
    return out;
}

TEST(JoystickDecoder, FindsFramesAcrossReadsJunkAndBadChecksums) {
    struct Case {
        const char* name;
        // Each element is passed to feed() as one read.
        std::vector<QByteArray> reads;
        std::vector<int> actions;
    };
    // In "SyncByteInsideJunk" the first seven bytes are FF 02 FF 01 00 08 00. Their sum ends in
    // 0x0A, not 0x00, so they are no frame, yet the real one starts at the third byte. Skipping
    // all seven after a bad checksum would lose it.
    const std::vector<Case> cases{
        {"TwoFramesInOneRead", {kUp + kUp}, {8, 8}},
        {"StopRepeatsTheLastAction", {kUp, kStop}, {8, 8}},
        {"SplitFrame", {kUp.left(3), kUp.mid(3, 2), kUp.mid(5)}, {8}},
        {"JunkBefore", {bytes({0x00, 0x13, 0x37}) + kUp}, {8}},
        {"BadChecksumThenGood", {kBad + kUp}, {8}},
        {"SyncByteInsideJunk", {bytes({0xFF, 0x02}) + kUp}, {8}},
        {"ShortReadsOneByteEach",
         [] {
             std::vector<QByteArray> r;
             for (char c : QByteArray(kUp + kStop))
                 r.push_back(QByteArray(1, c));
             return r;
         }(),
         {8, 8}},
    };
    for (const Case& c : cases) {
        // A fresh decoder for each case, so neither pending bytes nor the last action carry over.
        JoystickDecoder d;
        std::vector<JoystickFrame> frames;
        for (const QByteArray& r : c.reads) {
            // One read may complete no frame, one or several.
            const auto more = d.feed(r);
            frames.insert(frames.end(), more.begin(), more.end());
        }
        EXPECT_EQ(actions(frames), c.actions) << c.name;
        // Rejected bytes must be gone too, not just left unreported.
        EXPECT_EQ(d.pending(), 0) << c.name;
    }
}

TEST(JoystickDecoder, KeepsABoundedTailOfJunk) {
    JoystickDecoder d;
    // Every byte could start a frame, but seven of them never make one: five times 0xFF sums to
    // 0x4FB, whose low byte 0xFB is not the 0xFF in last place.
    d.feed(QByteArray(3 * JoystickDecoder::kMaxPending, '\xFF'));
    EXPECT_LE(d.pending(), JoystickDecoder::kMaxPending);
    // Whatever is left of the junk must not hide the next good frame.
    EXPECT_EQ(actions(d.feed(kUp)), std::vector<int>{8});
}

// A pseudo-terminal: the test writes to the master, the reader reads the slave as a serial
// port.
class JoystickOnPty : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256] = {};
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        port.setPortName(QString::fromLocal8Bit(name));
        ASSERT_TRUE(port.open(QIODevice::ReadOnly)) << port.errorString().toStdString();
        QObject::connect(&reader, &JoystickReader::frameReceived, &reader,
                         [this](const JoystickFrame& f) { frames.push_back(f); });
        reader.start();
    }
    void TearDown() override {
        // Stopped before the port closes, because each poll reads from the port.
        reader.stop();
        port.close();
        ::close(master);
        ::close(slave);
    }
    void feed(const QByteArray& data) {
        ASSERT_EQ(::write(master, data.constData(), size_t(data.size())), data.size());
        // Gives the reader time to poll before the next piece is written, so that the pieces
        // arrive as separate reads.
        QTest::qWait(3 * JoystickReader::kPollIntervalMs);
    }

    int master = -1;
    int slave = -1;
    QSerialPort port;
    std::vector<JoystickFrame> frames;
    // Declared last and so destroyed first, while the port and the frame list it uses still exist.
    // readAll() returns what has arrived, possibly nothing, without waiting.
    JoystickReader reader{[this]() -> std::optional<QByteArray> { return port.readAll(); }};
};

TEST_F(JoystickOnPty, ReadsSplitFramesAndSkipsJunkAndBadChecksums) {
    feed(bytes({0x55, 0xAA}) + kUp.left(4));
    EXPECT_TRUE(frames.empty());
    // Completes the first frame; the bad one after it adds nothing. The stop frame, split after
    // its sync byte, and two more kUp bring the total to four, with the stop at index 1.
    feed(kUp.mid(4) + kBad);
    feed(kStop.left(1));
    feed(kStop.mid(1) + kUp + kUp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.size() >= 4; }, 30000));
    EXPECT_EQ(actions(frames), (std::vector<int>{8, 8, 8, 8}));
    EXPECT_TRUE(frames[1].stopFrame);
    EXPECT_EQ(frames[0].address, 1);
    EXPECT_EQ(frames[0].value, 0x20);
}

// The console's joystick link: the device manager's serial port on a pseudo-terminal, polled
// by the reader's timer without a wait on the window's thread.
TEST(JoystickOnTheDeviceLink, FramesArriveWithoutTheWindowWaiting) {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    auto links = std::make_shared<StaticLinkSettings>();
    MatrixSet& joystick = links->devices[toIndex(ComType::ctJoystick)];
    joystick.valid = true;
    joystick.comSet.comType = link_kind::kSerial;
    joystick.comSet.comName = QString::fromLocal8Bit(name);
    joystick.comSet.comBaund = 4800;
    DeviceMagr::Options o;
    o.settings = links;
    o.deviceSocketBasePort = 0;
    DeviceMagr magr(std::move(o));
    magr.setActive(true);
    ASSERT_TRUE(magr.openComPorts(nullptr));
    JoystickReader reader(joystickLinkRead(magr));
    std::vector<JoystickFrame> frames;
    QObject::connect(&reader, &JoystickReader::frameReceived, &reader,
                     [&frames](const JoystickFrame& f) { frames.push_back(f); });
    // Counted before polling starts; the same count at the end shows that no poll blocked this
    // thread.
    const int waitsBefore = magr.ownerThreadWaits();
    reader.start();
    const QByteArray data = kUp.left(3);
    ASSERT_EQ(::write(master, data.constData(), size_t(data.size())), data.size());
    // Lets the first three bytes be polled alone, so the frame has to be joined from two reads.
    QTest::qWait(3 * JoystickReader::kPollIntervalMs);
    const QByteArray rest = kUp.mid(3) + kStop;
    ASSERT_EQ(::write(master, rest.constData(), size_t(rest.size())), rest.size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.size() >= 2; }, 30000));
    EXPECT_EQ(actions(frames), (std::vector<int>{8, 8}));
    EXPECT_TRUE(frames[1].stopFrame);
    EXPECT_EQ(magr.ownerThreadWaits(), waitsBefore);
    reader.stop();
    ::close(master);
    ::close(slave);
}

TEST(JoystickCfgForm, SetupFollowsTheSwitchAndEditsACopyOfTheLink) {
    MatrixSet stored;
    stored.valid = false;
    stored.comSet.comType = 2;
    stored.comSet.comName = QStringLiteral("/dev/ttyS3");
    stored.comSet.comBaund = 2400;
    struct Case {
        const char* name;
        bool answer;  // the link dialog's OK
        QString shown;
    };
    for (const Case& c : {Case{"ok", true, QStringLiteral("UDP,127.0.0.9:7000")},
                          Case{"cancel", false, QStringLiteral("/dev/ttyS3,2400")}}) {
        int asked = 0;
        JoystickCfgForm form(stored, [&](MatrixComSet& link, QWidget*) {
            ++asked;
            // The dialog starts from the stored link, which must itself stay unchanged.
            EXPECT_EQ(link, stored.comSet) << c.name;
            // The dialog works on the copy it is given, whatever it answers.
            link.comType = 4;
            link.remoteIP = QStringLiteral("127.0.0.9");
            link.remotePort = 7000;
            // Both cases edit the link alike; only this answer decides whether the form takes the
            // edit over.
            return c.answer;
        });
        EXPECT_FALSE(form.chkJoystick->isChecked()) << c.name;
        EXPECT_FALSE(form.btnJoystickCom->isEnabled()) << c.name;
        EXPECT_EQ(form.edtJoystickCom->text(), QStringLiteral("/dev/ttyS3,2400")) << c.name;
        // Needed before the click: a disabled button ignores click().
        form.chkJoystick->setChecked(true);
        EXPECT_TRUE(form.btnJoystickCom->isEnabled()) << c.name;
        form.btnJoystickCom->click();
        EXPECT_EQ(asked, 1) << c.name;
        EXPECT_EQ(form.edtJoystickCom->text(), c.shown) << c.name;
        const MatrixSet e = form.entry();
        // Follows the check box, so it holds even when the link dialog was cancelled.
        EXPECT_TRUE(e.valid) << c.name;
        EXPECT_EQ(matrixComSetToStr(e.comSet), c.shown) << c.name;
    }
}

TEST(JoystickCfgForm, WithoutALinkDialogSetupSaysSoAndKeepsTheLink) {
    test::PromptRecorder prompts;
    MatrixSet stored;
    // Switched on from the start, so that the setup button takes the click.
    stored.valid = true;
    // The empty function stands for having no link dialog.
    JoystickCfgForm form(stored, {});
    form.btnJoystickCom->click();
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].text, featureNotAvailableText());
    EXPECT_EQ(form.entry().comSet, stored.comSet);
}

}  // namespace
}  // namespace vx
