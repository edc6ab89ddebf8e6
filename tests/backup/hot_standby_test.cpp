#include "backup/backup_texts.h"
#include "backup/hot_standby_forms.h"
#include "backup/power_relay.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/ui/prompt.h"
#include "relay_emulator/relay_emulator.h"
#include "testsupport/event_wait.h"
#include "shipped_languages.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace vx::backup {
namespace {

TEST(RelayFrames, BytesAndReplies) {
    EXPECT_EQ(relayAddressFrame().toHex(), "435354000000fbaa");
    EXPECT_EQ(relayStateFrame(0x1A).toHex(), "4353541a0000faaa");
    EXPECT_EQ(relayPortFrame(2, 3, true)->toHex(), "435354020003f0aa");
    EXPECT_EQ(relayPortFrame(2, 8, false)->toHex(), "435354020008f1aa");
    EXPECT_FALSE(relayPortFrame(2, 0, true));
    EXPECT_FALSE(relayPortFrame(2, 9, true));
    const QByteArray full = QByteArray("CST") + char(7) + char(0x05) + "OK" + char(0xAA) + "";
    EXPECT_EQ(relayAddressOf(full), 7);
    const auto states = relayStatesOf(full);
    ASSERT_TRUE(states);
    EXPECT_EQ((std::vector<bool>(states->begin(), states->end())),
              (std::vector<bool>{true, false, true, false, false, false, false, false}));
    // Without "OK" (case matters), or too short for the byte: nothing.
    const QByteArray lower = QByteArray("CST") + char(7) + char(5) + "ok";
    for (const QByteArray& bad : {lower, QByteArray("OK"), QByteArray("CSOK")})
        EXPECT_FALSE(relayStatesOf(bad)) << bad.toHex().constData();
    EXPECT_FALSE(relayAddressOf("OK"));
    EXPECT_FALSE(relayAddressOf(QByteArray("CST") + char(0) + "OK"));
}

class SwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(relay_.start(QHostAddress::LocalHost, 0, &error)) << error.toStdString();
        cfg_.relayIP = QStringLiteral("127.0.0.1");
        cfg_.relayPort = relay_.port();
        cfg_.masterIP = QStringLiteral("10.0.0.1");
        cfg_.slaveIP = QStringLiteral("10.0.0.2");
        cfg_.masterLinkNo = 1;
        cfg_.slaveLinkNo = 2;
        cfg_.runDeviceNo = 1;
        prompts_ = std::make_shared<FunctionPromptService>([this](const PromptRequest& r) {
            asked_ << r.text;
            return PromptButton::Ok;
        });
        previous_ = setPromptService(prompts_);
    }
    void TearDown() override { setPromptService(previous_); }

    std::unique_ptr<HotStandbySwitchForm> open() {
        auto form = std::make_unique<HotStandbySwitchForm>(cfg_, [this](const QString& ip) {
            savedIP_ = ip;
            ++saves_;
            return true;
        });
        bool read = false;
        QObject::connect(form.get(), &HotStandbySwitchForm::relayRead, [&] { read = true; });
        form->start();
        EXPECT_TRUE(test::pumpUntil([&] { return read; }, 30000));
        return form;
    }
    bool idle(HotStandbySwitchForm& f) {
        return test::pumpUntil([&] { return !f.busy(); }, 8000);
    }

    emu::RelayEmulator relay_;
    HotStandbyConfig cfg_;
    std::shared_ptr<PromptService> prompts_, previous_;
    QStringList asked_;
    QString savedIP_;
    int saves_ = 0;
};

TEST_F(SwitchTest, PanelsFollowTheStatesRead) {
    relay_.state().on = {true, false, true, false, false, false, false, false};  // byte 0x05
    auto f = open();
    EXPECT_EQ(f->relayAddress(), 1);
    // The relay answered: the dialog no longer says it is connecting.
    EXPECT_TRUE(f->lblBusy->isHidden()) << f->lblBusy->text().toStdString();
    using L = HotStandbySwitchForm::PanelLook;
    EXPECT_EQ(f->panelLook(1), L::Linked);
    EXPECT_EQ(f->panelLook(2), L::Linked);
    EXPECT_EQ(f->panelLook(3), L::On);
    for (int p = 4; p <= 8; ++p)
        EXPECT_EQ(f->panelLook(p), L::Off) << p;
    EXPECT_TRUE(f->rbOff[1]->isChecked());  // device 2's port 2 is off
    // Linked panels ignore clicks; an off panel is switched on once the relay says OK.
    f->clickPanel(1);
    EXPECT_TRUE(idle(*f));
    f->clickPanel(4);
    EXPECT_TRUE(idle(*f));
    EXPECT_EQ(f->panelLook(4), L::On);
    EXPECT_TRUE(relay_.state().on[3]);
    EXPECT_TRUE(relay_.state().on[0]);
    // A relay that stops answering: the panel stays as it was.
    relay_.state().faults.silent = true;
    f->relay().timeoutMs = 300;
    f->clickPanel(5);
    EXPECT_TRUE(idle(*f));
    EXPECT_EQ(f->panelLook(5), L::Off);
}

TEST_F(SwitchTest, ChoosingDeviceTwoSwitchesTheController) {
    relay_.state().on[1] = false;
    auto f = open();
    f->chooseDevice(2);
    f->btnOk->click();
    EXPECT_TRUE(test::pumpUntil([&] { return saves_ == 1; }, 30000));
    EXPECT_EQ(cfg_.runDeviceNo, 2);
    EXPECT_EQ(savedIP_, QStringLiteral("10.0.0.2"));
    EXPECT_TRUE(relay_.state().on[1]);
    EXPECT_TRUE(cfg_.slaveState);
    EXPECT_EQ(f->result(), QDialog::Accepted);
}

TEST_F(SwitchTest, CancelUndoesAPowerOnTheDialogMade) {
    relay_.state().on[1] = false;
    auto f = open();
    f->rbOn[1]->click();  // device 2 on at once
    EXPECT_TRUE(idle(*f));
    EXPECT_TRUE(relay_.state().on[1]);
    f->btnCancel->click();
    EXPECT_TRUE(
        test::pumpUntil([&] { return f->result() == QDialog::Rejected && !f->busy(); }, 30000));
    EXPECT_FALSE(relay_.state().on[1]);
    EXPECT_EQ(saves_, 0);
}

TEST_F(SwitchTest, FaultyRelaysAreNotBelieved) {
    // The reason is the one the status bar gives for the same relay, in the console's
    // language (it once was a literal "no reply" that disagreed with the status bar).
    struct Case {
        const char* what;
        emu::RelayFaults faults;
        const char* reason;
    };
    const Case cases[] = {{"lower-case ok", {false, true, false}, "SHsRelayBadReply"},
                          {"short replies", {false, false, true}, "SHsRelayBadReply"},
                          {"silence", {true, false, false}, "SHsRelayNoReply"}};
    inEachShippedLanguage([&](bool) {
        for (const Case& c : cases) {
            relay_.state().faults = c.faults;
            relay_.state().on[1] = false;
            cfg_.slaveState = false;
            auto f = open();
            EXPECT_EQ(f->relayAddress(), 0) << c.what;
            EXPECT_FALSE(f->lblBusy->isHidden()) << c.what;
            EXPECT_EQ(f->lblBusy->text(), textf("SHsRelayFailed", {text(c.reason)}))
                << c.what << ": " << f->lblBusy->text().toStdString();
            EXPECT_FALSE(f->grpPorts->isVisibleTo(f.get())) << c.what;
            // OK sends nothing and stores only the device choice.
            f->chooseDevice(2);
            f->accept();
            EXPECT_TRUE(test::pumpUntil([&] { return f->result() == QDialog::Accepted; }, 15000)) << c.what;
            EXPECT_EQ(cfg_.runDeviceNo, 2) << c.what;
            EXPECT_FALSE(cfg_.slaveState) << c.what;
            EXPECT_FALSE(relay_.state().on[1]) << c.what;
            cfg_.runDeviceNo = 1;
        }
    });
}

// The power radios show what the relay reported and nothing else: a relay that did not
// answer its read leaves both radios of each device empty, whatever the settings stored or
// the running device; a power-on the relay did not confirm goes back to the state reported.
TEST_F(SwitchTest, PowerRadiosShowOnlyWhatTheRelayReported) {
    const auto shown = [](const HotStandbySwitchForm& f, int device) {
        const size_t d = size_t(device - 1);
        return f.rbOn[d]->isChecked() ? "on" : f.rbOff[d]->isChecked() ? "off" : "none";
    };
    // Not read: stored states "on" and device 2 running.
    relay_.state().faults.silent = true;
    cfg_.masterState = cfg_.slaveState = true;
    cfg_.runDeviceNo = 2;
    auto unread = open();
    EXPECT_EQ(unread->relayAddress(), 0);
    EXPECT_STREQ(shown(*unread, 1), "none");
    EXPECT_STREQ(shown(*unread, 2), "none");
    unread->chooseDevice(1);
    EXPECT_STREQ(shown(*unread, 1), "none");
    EXPECT_STREQ(shown(*unread, 2), "none");

    // Read: device 2 off; the relay then stops answering a power-on.
    relay_.state().faults.silent = false;
    relay_.state().on[1] = false;
    cfg_.runDeviceNo = 1;
    auto f = open();
    EXPECT_STREQ(shown(*f, 2), "off");
    relay_.state().faults.silent = true;
    f->relay().timeoutMs = 300;
    f->rbOn[1]->click();
    EXPECT_TRUE(idle(*f));
    // (A silent relay may still switch: the radio shows what it last reported.)
    EXPECT_STREQ(shown(*f, 2), "off");
    // Answered again: the power-on shows once the relay confirmed it.
    relay_.state().faults.silent = false;
    f->rbOn[1]->click();
    EXPECT_TRUE(idle(*f));
    EXPECT_STREQ(shown(*f, 2), "on");
    EXPECT_TRUE(relay_.state().on[1]);
}

// OK with a relay that was read and then leaves the power commands unanswered: the dialog
// stays open, names what the relay did not confirm and stores nothing; once the relay answers
// again OK goes through.
TEST_F(SwitchTest, AnOkTheRelayLeavesUnansweredIsToldAndKeepsTheDialog) {
    relay_.state().on[1] = true;
    auto f = open();
    relay_.state().faults.silent = true;
    f->relay().timeoutMs = 300;
    f->chooseDevice(2);
    f->rbOff[0]->click();  // device 1 off at OK
    f->btnOk->click();
    EXPECT_TRUE(test::pumpUntil([&] { return !f->busy(); }, 15000));
    EXPECT_NE(f->result(), QDialog::Accepted);
    EXPECT_EQ(saves_, 0);
    EXPECT_EQ(cfg_.runDeviceNo, 1);
    EXPECT_FALSE(f->lblBusy->isHidden());
    EXPECT_EQ(f->lblBusy->text(),
              textf("SHsRelayFailed",
                    {QVariant(text("SHsDevice1") + QStringLiteral(", ") + text("SHsDevice2"))}));

    relay_.state().faults.silent = false;
    f->btnOk->click();
    EXPECT_TRUE(test::pumpUntil([&] { return f->result() == QDialog::Accepted; }, 15000));
    EXPECT_EQ(saves_, 1);
    EXPECT_EQ(cfg_.runDeviceNo, 2);
    EXPECT_FALSE(relay_.state().on[0]);
    EXPECT_TRUE(relay_.state().on[1]);
}

TEST_F(SwitchTest, UnreachableRelayOpensWithoutPanels) {
    cfg_.relayPort = 1;  // nothing listens there
    inEachShippedLanguage([&](bool) {
        auto f = open();
        EXPECT_EQ(f->relayAddress(), 0);
        EXPECT_FALSE(f->lblBusy->isHidden());
        EXPECT_EQ(f->lblBusy->text(),
                  textf("SHsNoRelay", {textf("SHsRelayNoConnection", {QStringLiteral("127.0.0.1:1")})}));
    });
}

// OK with addresses left empty: refused with a message while hot standby is ticked (it needs
// them), stored as typed while it is not.
TEST(HotStandbySettings, EmptyAddressesAreRefusedOnlyWhileHotStandbyIsTicked) {
    struct Case {
        const char* name;
        bool enabled;
        const char* relay;
        bool stored;
    };
    const Case cases[] = {
        {"ticked, relay empty", true, "", false},
        {"ticked, all filled", true, "10.0.0.9", true},
        {"unticked, relay empty", false, "", true},
        {"unticked, all filled", false, "10.0.0.9", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList asked;
        auto previous =
            setPromptService(std::make_shared<FunctionPromptService>([&](const PromptRequest& r) {
                asked << r.text;
                return PromptButton::Ok;
            }));
        HotStandbyConfig cfg;
        cfg.enabled = !c.enabled;  // the box changes it
        int saves = 0;
        HotStandbyConfigForm form(cfg, [&] { return ++saves > 0; });
        EXPECT_EQ(form.edRelayPort->maximum(), 65535);
        EXPECT_EQ(form.edRelayPort->minimum(), 1);
        form.chkEnabled->setChecked(c.enabled);
        form.edMasterIP->setText(QStringLiteral(" 10.0.0.1 "));
        form.edSlaveIP->setText(QStringLiteral("10.0.0.2"));
        form.edRelayIP->setText(QString::fromLatin1(c.relay));
        form.edRelayPort->setValue(7000);
        form.btnOk->click();
        EXPECT_EQ(saves, c.stored ? 1 : 0);
        EXPECT_EQ(form.result() == QDialog::Accepted, c.stored);
        if (c.stored) {
            EXPECT_TRUE(asked.isEmpty()) << asked.join(u'|').toStdString();
            EXPECT_EQ(cfg.enabled, c.enabled);
            EXPECT_EQ(cfg.masterIP, QStringLiteral("10.0.0.1"));
            EXPECT_EQ(cfg.relayIP, QString::fromLatin1(c.relay));
            EXPECT_EQ(cfg.relayPort, 7000);
        } else {
            EXPECT_EQ(asked, QStringList{text("SHsAddressEmpty")});
            EXPECT_EQ(cfg.enabled, !c.enabled);  // nothing stored
        }
        setPromptService(previous);
    }
}

}  // namespace
}  // namespace vx::backup
