/*
 * Tests the codec settings dialog against the emulator, over the network and through the
 * controller link, after checking the colour, MAC and address helpers. A test normally opens the
 * dialog, lets its search fill the fields, edits some, calls an action and waits for the worker to
 * go idle before it looks at the codec's state, the request counts, the prompts and the dialog
 * result. The search has to succeed first, since Apply depends on it. Emulator faults cover
 * silent, slow and refusing codecs, and the last test sends a firmware file to an emulated
 * receiver.
 */
#include "box_fixture.h"
#include "codecs/boxes/box_info.h"
#include "codecs/boxes/box_settings_dlg.h"
#include "codecs/boxes/box_texts.h"
#include "codecs/boxes/firmware_upload.h"
#include "codecs/decoder_texts.h"

#include <gtest/gtest.h>

#include "codec_emulator/firmware_receiver.h"

#include <QComboBox>
#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace vx::codecs::test {
namespace {

// Digits only are decimal; "#..." and any other text are hexadecimal.
TEST(BoxColor, ReadsDecimalHashHexAndNoVideoAndRefusesOtherText) {
    // rgb counts only when noVideo is false. 255 is blue, 0x0000FF, while 16777216 is 0x1000000,
    // one past the largest 24-bit colour, and already means no video. "0000FF" holds letters and
    // is read as hexadecimal, "#abc" is padded to 0x000ABC rather than doubled digit by digit, and
    // the eight digits of "1234567A" are too many.
    struct Case {
        const char* text;
        bool ok;
        bool noVideo;
        QRgb rgb;
    } cases[] = {
        {"0", true, false, 0x000000},      {"33554431", true, true, 0},
        {"16777216", true, true, 0},       {"255", true, false, 0x0000FF},
        {"#FF0000", true, false, 0xFF0000}, {" 65280 ", true, false, 0x00FF00},
        {"FF0000", true, false, 0xFF0000}, {"ff00", true, false, 0x00FF00},
        {" 1a2B3c ", true, false, 0x1A2B3C}, {"0000FF", true, false, 0x0000FF},
        {"#abc", true, false, 0x000ABC},   {"red", false, false, 0},
        {"#", false, false, 0},            {"-5", false, false, 0},
        {"+5", false, false, 0},           {"1234567A", false, false, 0},
        {"0x12", false, false, 0},         {"", false, false, 0},
    };
    for (const Case& c : cases) {
        const auto got = parseBoxColor(QString::fromLatin1(c.text));
        // A mismatch ends the test here and refused texts are skipped below, so got holds a value
        // wherever it is dereferenced.
        ASSERT_EQ(got.has_value(), c.ok) << c.text;
        if (!got)
            continue;
        EXPECT_EQ(got->noVideo, c.noVideo) << c.text;
        if (!c.noVideo) {
            // QColor::rgb() carries the alpha byte on top; the mask leaves only red, green and
            // blue.
            EXPECT_EQ(got->color.rgb() & 0xFFFFFF, c.rgb) << c.text;
        }
    }
    EXPECT_EQ(normalizedMac(QStringLiteral("00:1a:2b:3c:4d:5e")), QStringLiteral("00-1A-2B-3C-4D-5E"));
    // Refused are a first octet of 0, the broadcast address, an address with three parts and an
    // empty one.
    for (const char* bad : {"0.0.0.0", "0.1.2.3", "255.255.255.255", "10.1.1", ""})
        EXPECT_FALSE(isUsableAddress(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(isUsableAddress(QStringLiteral("8.8.8.8")));
}

class BoxSettingsTest : public BoxDialogTest {
protected:
    // Returns once the search has ended, whether it succeeded or not; a test that depends on the
    // values checks them itself.
    std::unique_ptr<BoxSettingsDlg> open(const BoxTarget& t, int kind = 2) {
        BoxSettingsArgs a;
        a.target = t;
        a.deviceKind = kind;
        auto dlg = std::make_unique<BoxSettingsDlg>(a, env());
        dlg->startSearch();
        EXPECT_TRUE(idle(dlg->worker()));
        return dlg;
    }
};

TEST_F(BoxSettingsTest, SearchFillsTheDialogOverEitherTransport) {
    emu().withState(kCodecA, [](codecemu::CodecState& s) {
        s.mac = QStringLiteral("00:1a:2b:3c:4d:5e");
        s.devType = 555;
        s.backColor = 255;
        s.prefer = 1;
    });
    // The same codec state has to fill the fields alike over both transports. The MAC comes with
    // colons in lower case and is shown with dashes in capitals, and the stored colour 255 becomes
    // blue.
    for (const BoxTarget& t : {http(), controller()}) {
        auto dlg = open(t, 1);
        EXPECT_TRUE(dlg->searched());
        EXPECT_EQ(dlg->mskedt_ip->text(), kCodecA);
        EXPECT_EQ(dlg->mskedt_mac->text(), QStringLiteral("00-1A-2B-3C-4D-5E"));
        EXPECT_EQ(dlg->FirstDns->text(), QStringLiteral("8.8.8.8"));
        EXPECT_EQ(dlg->lbl_DevType->text(), QStringLiteral("设备类型：555"));
        EXPECT_EQ(dlg->chosenColor(), QColor(Qt::blue));
        EXPECT_TRUE(dlg->cbbPrvLikeParam2->isChecked());
        EXPECT_TRUE(dlg->windowTitle().endsWith(QStringLiteral("- [127.0.0.21]")));
        EXPECT_FALSE(dlg->filling());
    }
    // No address in network mode: nothing is asked.
    emu().clearRequests();
    auto none = open(http(QString()));
    // The requests were cleared before this dialog opened, so the total of 0 covers every message
    // type.
    EXPECT_FALSE(none->searched());
    EXPECT_EQ(emu().requestCount(), 0);
}

// A card that does not answer the read leaves blank fields: the dialog says the settings
// were not read and Apply stays off (and, asked anyway, tells why and sends nothing); the
// next read that succeeds allows it again. Over either transport.
TEST_F(BoxSettingsTest, ApplyWaitsForASuccessfulRead) {
    for (const BoxTarget& t : {http(), controller()}) {
        SCOPED_TRACE(t.useHttp ? "network" : "controller");
        codecemu::CodecFaults silent;
        silent.silent = true;
        emu().setFaults(kCodecA, silent);
        shown.clear();
        BoxSettingsArgs a;
        a.target = t;
        BoxEnv quick = env();
        quick.readTimeoutMs = 300;  // the silent card's reads end soon
        auto dlg = std::make_unique<BoxSettingsDlg>(a, quick);
        dlg->startSearch();
        ASSERT_TRUE(idle(dlg->worker()));
        // The worker goes idle after a failed read as well, so networkRead() is what tells success
        // from failure.
        EXPECT_FALSE(dlg->networkRead());
        EXPECT_TRUE(dlg->mskedt_ip->text().isEmpty());
        EXPECT_FALSE(dlg->BtnApply->isEnabled());
        EXPECT_FALSE(dlg->lblReadFailed->isHidden());
        const QString told =
            QStringLiteral("没有读到 %1 的网络设置（设备没有应答）。读到设置后才能应用。").arg(kCodecA);
        EXPECT_EQ(dlg->lblReadFailed->text(), told);
        emu().clearRequests();
        dlg->apply();
        // shown was emptied before the search, so this single entry also proves that the failed
        // read raised no prompt: until apply() is called, only the label tells of it.
        EXPECT_EQ(shown, QStringList{told});
        // Checked straight after apply() without waiting, so no command was handed to the worker.
        EXPECT_FALSE(dlg->worker().busy());
        EXPECT_EQ(emu().requestCount(118), 0);
        EXPECT_NE(dlg->result(), QDialog::Accepted);

        // With the fault gone, the same dialog has to recover through a second search; it need not
        // be opened again.
        emu().setFaults(kCodecA, codecemu::CodecFaults{});
        dlg->startSearch();
        ASSERT_TRUE(idle(dlg->worker()));
        EXPECT_TRUE(dlg->networkRead());
        EXPECT_TRUE(dlg->BtnApply->isEnabled());
        EXPECT_TRUE(dlg->lblReadFailed->isHidden());
    }
}

// A restart or factory restore the card did not answer (stopped: it may carry it out later)
// is told as not confirmed, not as a command that could not be sent; a restart through the
// controller that fails has its own text.
TEST_F(BoxSettingsTest, ARestartWithoutAnswerIsToldAsNotConfirmed) {
    const QString notConfirmed = QStringLiteral("设备没有应答：命令没有确认，可能稍后生效。");
    const struct {
        const char* name;
        bool overController;
        bool restore;
        QString told;
    } cases[] = {
        {"restart over the network", false, false, notConfirmed},
        {"restore over the network", false, true, notConfirmed},
        {"restart through the controller", true, false, QStringLiteral("重启失败....")},
        {"restore through the controller", true, true, notConfirmed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left the codec silent, and this search needs answers.
        emu().setFaults(kCodecA, {});
        BoxSettingsArgs a;
        a.target = c.overController ? controller(2) : http();
        a.deviceKind = 2;
        BoxEnv quick = env();
        quick.readTimeoutMs = 300;  // the silent card's answer is not waited for long
        auto dlg = std::make_unique<BoxSettingsDlg>(a, quick);
        dlg->startSearch();
        ASSERT_TRUE(idle(dlg->worker()));
        codecemu::CodecFaults silent;
        silent.silent = true;
        // Set only after the search, so that the restart or restore is the command left without an
        // answer.
        emu().setFaults(kCodecA, silent);
        shown.clear();
        if (c.restore)
            dlg->restoreDefaults();
        else
            dlg->reboot();
        ASSERT_TRUE(idle(dlg->worker()));
        // Entry 0 is the question, answered Yes by the fixture. value() yields an empty string
        // when there is no second prompt, so the check fails instead of reading past the end.
        EXPECT_EQ(shown.value(1), c.told);  // after the question
        EXPECT_NE(dlg->result(), QDialog::Accepted);
    }
}

// An Apply the codec takes without answering in time was told "could not be sent": it is
// told as not answered (it may still take effect), and the settings are read again once the
// codec answers, so the dialog shows what it holds.
TEST_F(BoxSettingsTest, AnApplyTheCodecDidNotAnswerIsToldAndTheSettingsReadWhenItAnswers) {
    BoxSettingsArgs a;
    a.target = http();
    BoxEnv quick = env();
    quick.readTimeoutMs = 300;
    auto dlg = std::make_unique<BoxSettingsDlg>(a, quick);
    // Shortens the pause between the repeated reads so that the test need not wait long.
    dlg->rereadIntervalMs = 200;
    dlg->startSearch();
    ASSERT_TRUE(idle(dlg->worker()));
    // Without a successful read apply() would refuse at once and the slow answer would not be
    // tested.
    ASSERT_TRUE(dlg->networkRead());
    codecemu::CodecFaults slow;
    slow.delayMs = 1500;  // taken at once, answered after the client gave up
    emu().setFaults(kCodecA, slow);
    dlg->mskedt_gateway->setText(QStringLiteral("127.0.0.1"));
    dlg->FirstDns->setText(QStringLiteral("9.9.9.9"));  // never sent: the address went first
    dlg->apply();
    ASSERT_TRUE(idle(dlg->worker()));
    EXPECT_EQ(shown, QStringList{boxText("SBoxNoAnswerReread")});
    // The codec holds the new gateway although the client timed out, which is why the prompt must
    // not call the change failed.
    EXPECT_EQ(emu().state(kCodecA).gateWay, QStringLiteral("127.0.0.1"));
    EXPECT_NE(dlg->result(), QDialog::Accepted);
    emu().setFaults(kCodecA, codecemu::CodecFaults{});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return dlg->FirstDns->text() == QStringLiteral("8.8.8.8"); }, 10000));
    EXPECT_EQ(dlg->mskedt_gateway->text(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(dlg->networkRead());
}

TEST_F(BoxSettingsTest, ApplySendsChangesAndRebootsOnYes) {
    auto dlg = open(http());
    dlg->apply();  // nothing changed: closes without sending
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(emu().requestCount(118), 0);

    dlg = open(http());
    dlg->SecondDns->setText(QStringLiteral("1.1.1.1"));
    dlg->mskedt_gateway->setText(QStringLiteral("127.0.0.1"));
    dlg->apply();
    ASSERT_TRUE(idle(dlg->worker()));
    // Work started when the first batch ends, such as the restart after Yes, makes the worker busy
    // again; the second wait covers it.
    ASSERT_TRUE(idle(dlg->worker()));
    const auto s = emu().state(kCodecA);
    EXPECT_EQ(s.secondDns, QStringLiteral("1.1.1.1"));
    EXPECT_EQ(s.gateWay, QStringLiteral("127.0.0.1"));
    // The DNS and the address were both changed, yet the codec restarts once.
    EXPECT_EQ(s.rebootCount, 1);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
}

TEST_F(BoxSettingsTest, ValidationRefusesBadFields) {
    auto dlg = open(http(), 3);
    // With kind 3 the address cannot be edited, so the DNS pair is what is left to change.
    EXPECT_FALSE(dlg->mskedt_ip->isEnabled());
    dlg->FirstDns->setText(QStringLiteral("0.1.2.3"));
    dlg->apply();
    EXPECT_EQ(shown.value(0), QStringLiteral("首选DNS地址未输入或输入不合法!"));
    EXPECT_EQ(emu().requestCount(138), 0);
    // Kind 3 sends only the DNS pair.
    dlg->FirstDns->setText(QStringLiteral("9.9.9.9"));
    // Declines the restart question, which must not undo or hold back the DNS command.
    answerYes = false;
    dlg->apply();
    ASSERT_TRUE(idle(dlg->worker()));
    EXPECT_EQ(emu().requestCount(138), 1);
    EXPECT_EQ(emu().requestCount(118), 0);
    EXPECT_NE(dlg->result(), QDialog::Accepted);  // "No" keeps it open
}

TEST_F(BoxSettingsTest, FailedCommandKeepsTheDialogOpenWithTheCodecsText) {
    auto dlg = open(http());
    codecemu::CodecFaults f;
    // The codec answers, but with an error code. This differs from silence: the dialog shows the
    // text for the code and does not speak of a missing answer.
    f.errorCode = 1403;
    emu().setFaults(kCodecA, f);
    dlg->mskedt_submask->setText(QStringLiteral("255.255.0.0"));
    dlg->apply();
    ASSERT_TRUE(idle(dlg->worker()));
    // Just the error text: no restart is offered after a failed command.
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.value(0), decoderErrorText(1403));
    EXPECT_NE(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(emu().requestCount(138), 0);  // the DNS did not follow the failed address

    // The fault is still set, so the restart is refused with the same code. last() passes over the
    // question asked before it.
    dlg->reboot();
    ASSERT_TRUE(idle(dlg->worker()));
    EXPECT_EQ(shown.last(), decoderErrorText(1403));
    EXPECT_NE(dlg->result(), QDialog::Accepted);
}

TEST_F(BoxSettingsTest, ControllerModeSendsDnsFirstAndEveryCommandOnTheDialogsPort) {
    auto dlg = open(controller(2));
    emu().clearRequests();
    dlg->FirstDns->setText(QStringLiteral("9.9.9.9"));
    dlg->mskedt_ip->setText(QStringLiteral("127.0.0.99"));
    // No keeps a restart request out of the log, which must hold exactly the two setting commands.
    answerYes = false;
    dlg->apply();
    ASSERT_TRUE(idle(dlg->worker()));
    const auto log = emu().requests();
    ASSERT_EQ(log.size(), 2u);
    // The order is the reverse of the network mode, where the address goes before the DNS.
    EXPECT_EQ(log[0].msgType, 138);
    EXPECT_EQ(log[1].msgType, 118);
    EXPECT_EQ(link->lastSlot, 1);
    // Background and preference go on the same port as every other command.
    link->lastPort = -1;
    dlg->cxccbVideoBlackColor->setCurrentText(QStringLiteral("Red"));
    dlg->setBackground();
    ASSERT_TRUE(idle(dlg->worker()));
    EXPECT_EQ(emu().state(kCodecA).backColor, 0xFF0000);
    EXPECT_EQ(link->lastPort, 2);
    link->lastPort = -1;
    dlg->setPreference(1);
    ASSERT_TRUE(idle(dlg->worker()));
    EXPECT_EQ(link->lastPort, 2);
    EXPECT_EQ(emu().state(kCodecA).prefer, 1);
}

TEST_F(BoxSettingsTest, DefaultBackgroundSendsNoVideoAndShowsIt) {
    // A stored 0 is a real colour, black, and must not be taken for no video.
    emu().withState(kCodecA, [](codecemu::CodecState& s) { s.backColor = 0; });
    auto dlg = open(http());
    EXPECT_EQ(dlg->chosenColor(), QColor(Qt::black));
    dlg->setDefaultBackground();
    ASSERT_TRUE(idle(dlg->worker()));
    // 33554431 is 0x1FFFFFF, above the 24-bit colours, so the dialog reads it as no video and
    // chosenColor() holds no value.
    EXPECT_EQ(emu().state(kCodecA).backColor, 33554431);
    EXPECT_FALSE(dlg->chosenColor().has_value());
    EXPECT_EQ(dlg->cxccbVideoBlackColor->currentText(), QStringLiteral("No Video"));
}

TEST_F(BoxSettingsTest, MaintenanceNeedsAnAdministrator) {
    // The dialog asks through the isAdmin callback, which reads this field at each call. Setting
    // it to true further down therefore takes effect in the dialog that is already open.
    admin = false;
    auto dlg = open(http());
    emu().clearRequests();
    dlg->reboot();
    dlg->restoreDefaults();
    dlg->toggleMac();
    // A path is filled in so that the refusal is about the user's rights and not about a missing
    // file.
    dlg->btn1->setText(QStringLiteral("/dev/null"));
    dlg->startUpgrade();
    // One refusal for each of the four actions above.
    EXPECT_EQ(shown.count(QStringLiteral("只有管理员才能执行此操作.")), 4);
    EXPECT_FALSE(dlg->mskedt_mac->isEnabled());
    EXPECT_EQ(emu().requestCount(), 0);
    // A MAC typed in anyway is refused on Apply.
    dlg->mskedt_mac->setText(QStringLiteral("00-11-22-33-44-55"));
    dlg->apply();
    EXPECT_EQ(emu().requestCount(118), 0);
    EXPECT_EQ(shown.last(), QStringLiteral("只有管理员才能执行此操作."));

    admin = true;
    dlg->toggleMac();
    EXPECT_TRUE(dlg->mskedt_mac->isEnabled());
    dlg->restoreDefaults();
    ASSERT_TRUE(idle(dlg->worker()));
    // The codec counts the factory restore as one restart, and the refused attempts added none.
    EXPECT_EQ(emu().state(kCodecA).rebootCount, 1);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
}

TEST_F(BoxSettingsTest, SearchResultsForAClosedDialogAreDropped) {
    codecemu::CodecFaults slow;
    // The answer is due after 300 ms. The dialog is destroyed after about 50 ms and the test runs
    // on for 400 ms more, so the answer falls into the time when the dialog is gone.
    slow.delayMs = 300;
    emu().setFaults(kCodecA, slow);
    BoxSettingsArgs a;
    a.target = http();
    auto dlg = std::make_unique<BoxSettingsDlg>(a, env());
    dlg->startSearch();
    QTest::qWait(50);
    dlg.reset();  // closes while the search waits for the codec
    QTest::qWait(400);
    // There is no value to compare: the test passes if the late result does not touch the
    // destroyed dialog.
    SUCCEED();
}

TEST_F(BoxSettingsTest, UploadsFirmwareWithProgress) {
    // Port 0 lets the system choose a free one; the dialog learns the real number through
    // firmwarePort.
    codecemu::RunningFirmwareReceiver box({QHostAddress(kCodecA)}, 0);
    ASSERT_TRUE(box.started());
    BoxEnv e = env();
    e.firmwarePort = box.port();
    BoxSettingsArgs a;
    a.target = http();
    BoxSettingsDlg dlg(a, e);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.bin"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One full packet and 5 bytes more, so the file needs two packets. The bar still ends at 3,
    // one step beyond the data packets.
    f.write(QByteArray(int(kFirmwarePacketBytes) + 5, 'x'));
    // Closed before the upload starts, so that the buffered bytes are in the file when the dialog
    // reads it.
    f.close();
    dlg.btn1->setText(path);
    dlg.startUpgrade();
    // Checked before events run again: startUpgrade() itself swaps the two buttons, which blocks a
    // second start while the upload is going on.
    EXPECT_FALSE(dlg.btnSend->isEnabled());
    EXPECT_TRUE(dlg.btnAbort->isEnabled());
    // The closing prompt marks the end of the upload. The bar and the buttons are read only after
    // it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !shown.isEmpty(); }, 30000));
    EXPECT_EQ(shown.last(), QStringLiteral("升级数据包发送完成,请等待设备重启."));
    EXPECT_EQ(dlg.g1->value(), 3);
    EXPECT_EQ(dlg.g1->maximum(), 3);
    EXPECT_TRUE(dlg.btnSend->isEnabled());
    EXPECT_FALSE(dlg.btnAbort->isEnabled());
}

}  // namespace
}  // namespace vx::codecs::test
