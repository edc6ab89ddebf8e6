#include "extender_fixture.h"

#include "extender/box_addresses.h"
#include "extender/box_dialogs.h"
#include "extender/extender_texts.h"
#include "foundation/delphi/format_text.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRadioButton>
#include <QPushButton>
#include <QTimer>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest/QTest>

namespace vx::extender::test {
namespace {

TEST(ExtenderAddresses, ChecksByNumbers) {
    const struct {
        const char* text;
        bool valid, usable, mask;
    } cases[] = {
        {"10.0.0.0", true, true, false},
        {"1.2.3.4", true, true, false},
        {"192.168.100.200", true, true, false},
        {"0.0.0.0", true, false, false},
        {"0.1.2.3", true, false, false},
        {"255.255.255.255", true, true, false},  // boxes refuse a mask of all ones
        {"255.255.255.0", true, true, true},
        {"255.0.255.0", true, true, false},
        {"256.1.1.1", false, false, false},
        {"1.2.3", false, false, false},
        {"1.2.3.4.5", false, false, false},
        {"a.b.c.d", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidIPv4(c.text), c.valid) << c.text;
        EXPECT_EQ(isUsableAddress(c.text), c.usable) << c.text;
        EXPECT_EQ(isValidNetmask(c.text), c.mask) << c.text;
    }
    // Address and gateway: four dotted parts each, the third parts the same text.
    const struct {
        const char *ip, *gateway;
        bool passes;
    } pairs[] = {
        {"10.1.1.5", "10.1.1.1", true},
        {"10.1.1.5", "11.9.1.1", true},   // other parts do not matter
        {"10.1.1.5", "10.1.2.1", false},  // whatever the netmask would allow
        {"10.1.01.5", "10.1.1.1", false},  // compared as text
        {"10.1.1.5", "", false},
        {"10.1.1", "10.1.1.1", false},
        {"10.1.1.5.7", "10.1.1.1", false},
    };
    for (const auto& p : pairs)
        EXPECT_EQ(sameThirdPart(p.ip, p.gateway), p.passes) << p.ip << " " << p.gateway;
    EXPECT_TRUE(isAccountKey("Ab_09"));
    EXPECT_FALSE(isAccountKey("a-b"));
    EXPECT_FALSE(isAccountKey(QStringLiteral("用")));
}

class ExtenderDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        emulator_ = std::make_unique<tools::BoxEmulator>(emulatorOptions("127.0.0.100", 1, 1));
        ASSERT_TRUE(emulator_->start()) << qPrintable(emulator_->errorText());
        jobs_ = std::make_unique<BoxJobs>(testSettings(emulator_->port()));
        previous_ = setPromptService(std::make_shared<FunctionPromptService>(
            [this](const PromptRequest& r) {
                prompts_.append(r.text);
                return PromptButton::Yes;
            }));
    }
    void TearDown() override { setPromptService(previous_); }
    void settle() { EXPECT_TRUE(vx::test::pumpUntil([this] { return !jobs_->busy(); }, 10000)); }

    std::unique_ptr<tools::BoxEmulator> emulator_;
    std::unique_ptr<BoxJobs> jobs_;
    std::shared_ptr<PromptService> previous_;
    QStringList prompts_;
};

TEST_F(ExtenderDialogs, GeneralConfigurationReadsAndAppliesTheAlias) {
    GeneralConfigDialog dialog(*jobs_, "127.0.0.100", "KMTX0001", kTxBox);
    dialog.readBox();
    settle();
    ASSERT_TRUE(dialog.wasRead());
    EXPECT_EQ(dialog.aliasEdit->text(), QStringLiteral("坐席1"));
    EXPECT_TRUE(dialog.txButton->isChecked());
    EXPECT_EQ(dialog.udpPortEdit->text(), "65010");

    dialog.aliasEdit->clear();
    dialog.apply();
    EXPECT_EQ(prompts_.takeLast(), QStringLiteral("别名为空。"));
    const QString alias32(32, QChar(u'Z'));
    dialog.aliasEdit->setText(alias32);
    dialog.apply();
    settle();
    EXPECT_EQ(prompts_.takeLast(), QStringLiteral("操作成功！"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(emulator_->box(0).alias, alias32);

    // A box that reports a token lifetime of 0 cannot take a new alias.
    emulator_->box(0).expiresIn = 0;
    GeneralConfigDialog zero(*jobs_, "127.0.0.100", "KMTX0001", kTxBox);
    zero.readBox();
    settle();
    zero.apply();
    EXPECT_EQ(prompts_.takeLast(), QStringLiteral("token的有效期不合法,范围:1-30(分钟)."));
}

TEST_F(ExtenderDialogs, ARefusedLoginSaysTheBoxsReason) {
    jobs_->setAccount(kTestUser, QStringLiteral("wrong"));
    BoxUserStore store;
    BoxUserDialog dialog(*jobs_, "127.0.0.100", store);
    dialog.readBox();
    settle();
    ASSERT_FALSE(prompts_.isEmpty());
    EXPECT_EQ(prompts_.takeLast(),
              QStringLiteral("登录RX设备失败（地址 127.0.0.100）。\n无效的密码。"));

    // The general settings' read on opening only logs its failure; their save, which cannot
    // be done without it, says why they were not read.
    GeneralConfigDialog general(*jobs_, "127.0.0.100", "KMTX0001", kTxBox);
    general.readBox();
    settle();
    EXPECT_TRUE(prompts_.isEmpty()) << prompts_.join(u'\n').toStdString();
    general.aliasEdit->setText("x");
    general.apply();
    EXPECT_EQ(prompts_.value(prompts_.size() - 1),
              QStringLiteral("没有读到盒子的设置，不能保存。\n登录TX设备失败（地址 127.0.0.100）。\n无效的密码。"));
}

// The box account: a name of spaces is no name; select all works in both fields, while a
// character no account may hold still cannot be typed.
TEST_F(ExtenderDialogs, AccountFieldsRefuseABlankNameAndSelectAll) {
    AccountDialog account({}, {});
    account.userEdit->setText(QStringLiteral("   "));
    account.passwordEdit->setText(QStringLiteral("p"));
    account.confirm();
    EXPECT_EQ(prompts_.value(prompts_.size() - 1), QStringLiteral("帐号不能为空！"));
    EXPECT_NE(account.result(), QDialog::Accepted);
    for (QLineEdit* edit : {account.userEdit, account.passwordEdit}) {
        edit->setText(QStringLiteral("ab_1"));
        edit->setCursorPosition(0);
        // As the window system sends Ctrl+A: with the control character as its text.
        QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier,
                            QStringLiteral("\x01"));
        QApplication::sendEvent(edit, &selectAll);
        EXPECT_EQ(edit->selectedText(), QStringLiteral("ab_1"));
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, QStringLiteral("x -"));
        EXPECT_EQ(edit->text(), QStringLiteral("ab_1x"));
    }
}

TEST_F(ExtenderDialogs, PlaceholdersOfAFailedReadAreNeverSent) {
    emulator_->setFault(0, tools::BoxFault::Silent);
    ExtenderSettings s = testSettings(emulator_->port());
    s.replyTimeoutMs = 200;
    BoxJobs jobs(s);
    GeneralConfigDialog dialog(jobs, "127.0.0.100", "KMTX0001", kTxBox);
    dialog.readBox();
    EXPECT_TRUE(vx::test::pumpUntil([&jobs] { return !jobs.busy(); }, 5000));
    EXPECT_EQ(dialog.cmdPortEdit->text(), "65535");
    const int before = emulator_->box(0).requests;
    // The box not read is the first reason, whatever the fields hold (the alias is blank
    // when nothing was read); the box is named by its kind, at a plain address.
    for (const char* alias : {"", "x"}) {
        dialog.aliasEdit->setText(QString::fromLatin1(alias));
        dialog.apply();
        EXPECT_EQ(prompts_.takeLast(),
                  QStringLiteral("没有读到盒子的设置，不能保存。\n登录TX设备失败（地址 127.0.0.100）。"));
    }
    EXPECT_FALSE(jobs.busy());
    EXPECT_EQ(emulator_->box(0).requests, before);
}

// A dialog whose box does not answer keeps the window alive: while its read waits, the
// window's thread turns its event loop (a probe timer keeps firing), the dialog shows busy,
// and closing it ends the wait at once with nothing told afterwards.
TEST_F(ExtenderDialogs, ASilentBoxLeavesTheWindowLiveAndClosingEndsTheWait) {
    emulator_->setFault(0, tools::BoxFault::Silent);
    ExtenderSettings s = testSettings(emulator_->port());
    s.replyTimeoutMs = 60000;
    BoxJobs jobs(s);
    int probes = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&probes] { ++probes; });
    probe.start(10);
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "closed");
        auto dialog = std::make_unique<GeneralConfigDialog>(jobs, "127.0.0.100", "KMTX0001", kTxBox);
        dialog->readBox();
        const int before = probes;
        EXPECT_TRUE(vx::test::pumpUntil([&] { return probes >= before + 20; }, 20000));
        EXPECT_TRUE(jobs.busy());
        EXPECT_FALSE(dialog->applyButton->isEnabled());
        EXPECT_EQ(jobs.link().pendingCount(), 1);
        if (destroy)
            dialog.reset();
        else
            dialog->reject();
        EXPECT_FALSE(jobs.busy());
        EXPECT_EQ(jobs.link().pendingCount(), 0);
        if (dialog) {
            EXPECT_TRUE(dialog->applyButton->isEnabled());
        }
    }
    vx::test::pumpUntil([] { return false; }, 200);
    EXPECT_TRUE(prompts_.isEmpty()) << prompts_.join(u'\n').toStdString();
}

TEST_F(ExtenderDialogs, NetworkParametersNeedALoginAndASubnet) {
    NetParamDialog dialog(*jobs_, {"e0", "127.0.0.101", "255.0.0.0", "127.0.0.1"}, kRxBox);
    std::optional<NetParam> answer;
    dialog.setEditor([&answer](const NetParam&) { return answer; });
    answer = NetParam{"e0", "127.0.0.101", "255.0.0.0", "127.0.0.1"};
    dialog.editRow();
    EXPECT_EQ(prompts_.takeLast(), QStringLiteral("没有修改项."));
    answer = NetParam{"e0", "127.0.0.120", "255.255.255.0", "127.0.1.1"};
    dialog.editRow();
    EXPECT_EQ(prompts_.takeLast(), QStringLiteral("IP和网关必须在同一网段！"));
    // Only the netmask changes: sent.
    answer = NetParam{"e0", "127.0.0.101", "255.255.0.0", "127.0.0.1"};
    dialog.editRow();
    settle();
    EXPECT_EQ(prompts_.takeLast(), QStringLiteral("操作成功！"));
    EXPECT_EQ(emulator_->box(1).netmask, "255.255.0.0");
    // A new address: the box moves there.
    answer = NetParam{"e0", "127.0.0.121", "255.255.0.0", "127.0.0.1"};
    dialog.editRow();
    settle();
    EXPECT_EQ(prompts_.takeLast(), QStringLiteral("操作成功！"));
    EXPECT_EQ(emulator_->box(1).address, "127.0.0.121");
    EXPECT_EQ(dialog.current().ip, "127.0.0.121");
    EXPECT_EQ(dialog.list->topLevelItem(0)->text(1), "127.0.0.121");

    // Without a login nothing is sent; the failure names the box's kind and address.
    emulator_->box(1).users[0].password = "changed";
    answer = NetParam{"e0", "127.0.0.122", "255.255.0.0", "127.0.0.1"};
    const int before = emulator_->box(1).requests;
    dialog.editRow();
    settle();
    const QString told = prompts_.takeLast();
    EXPECT_TRUE(told.startsWith(QStringLiteral("登录RX设备失败（地址 127.0.0.121）。")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("没有登录到盒子"))) << told.toStdString();
    EXPECT_EQ(emulator_->box(1).requests, before + 2);  // prelogin and login only
    EXPECT_EQ(emulator_->box(1).address, "127.0.0.121");
}

// After the box took a new address, Edit follows the box: it is held while a request to the
// box runs at its new address, not while one runs to the address the dialog opened with,
// and pressed then it says the box is busy.
TEST_F(ExtenderDialogs, NetworkEditFollowsTheBoxToItsNewAddress) {
    NetParamDialog dialog(*jobs_, {"e0", "127.0.0.101", "255.0.0.0", "127.0.0.1"}, kRxBox);
    QStringList moves;
    QObject::connect(&dialog, &NetParamDialog::boxMoved,
                     [&moves](const NetParam& now) { moves << now.ip; });
    std::optional<NetParam> answer = NetParam{"e0", "127.0.0.121", "255.0.0.0", "127.0.0.1"};
    dialog.setEditor([&answer](const NetParam&) { return answer; });
    dialog.editRow();
    settle();
    ASSERT_EQ(emulator_->box(1).address, "127.0.0.121");
    EXPECT_EQ(moves, QStringList{"127.0.0.121"});
    prompts_.clear();

    const struct {
        const char* address;
        bool held;
    } cases[] = {
        {"127.0.0.101", false},  // where the box was: nothing answers there
        {"127.0.0.121", true},   // the box, silent for a while
    };
    emulator_->setFault(1, tools::BoxFault::Silent);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        auto other = std::make_unique<GeneralConfigDialog>(*jobs_, c.address, "KMRX0001", kRxBox);
        other->readBox();
        ASSERT_TRUE(jobs_->busyWith(c.address));
        EXPECT_EQ(dialog.editButton->isEnabled(), !c.held);
        const int before = emulator_->box(1).requests;
        answer = NetParam{"e0", "127.0.0.122", "255.0.0.0", "127.0.0.1"};
        dialog.editRow();
        if (c.held) {
            EXPECT_EQ(prompts_.value(0), delphiFormat(kmText("SKmBoxBusy"), {c.address}));
            EXPECT_EQ(emulator_->box(1).requests, before);
        } else {
            EXPECT_TRUE(jobs_->busyWith("127.0.0.121"));  // the edit went to the box
            EXPECT_FALSE(dialog.editButton->isEnabled());
        }
        other.reset();
        dialog.reject();  // ends the dialog's request too
        settle();
        EXPECT_TRUE(dialog.editButton->isEnabled());
        prompts_.clear();
    }
}

// The network list shows each of its columns whole, its caption and its value, in either
// language: the gateway is not cut at the list's edge.
TEST_F(ExtenderDialogs, TheNetworkListShowsEveryColumnWhole) {
    LangMgr& languages = getLangManager();
    for (const int code : {2052, 1033}) {
        SCOPED_TRACE(code);
        if (code == 1033) {
            languages.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
            ASSERT_TRUE(languages.setCurrentIndex(languages.indexOfLanguage(code)));
        }
        NetParamDialog dialog(*jobs_, {"e0", "127.100.100.101", "255.255.255.0", "127.100.100.254"},
                              kRxBox);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const QHeaderView* header = dialog.list->header();
        const QTreeWidgetItem* row = dialog.list->topLevelItem(0);
        ASSERT_NE(row, nullptr);
        for (int c = 0; c < dialog.list->columnCount(); ++c) {
            SCOPED_TRACE(c);
            const QFontMetrics metrics = dialog.list->fontMetrics();
            const int needed = std::max(metrics.horizontalAdvance(dialog.list->headerItem()->text(c)),
                                        metrics.horizontalAdvance(row->text(c)));
            EXPECT_GE(header->sectionSize(c), needed);
            EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c),
                      dialog.list->viewport()->width());
        }
    }
    languages.setLanguagePath(QStringLiteral("/nonexistent"));
    resourceTexts().reset();
}

// An error answer to the prelogin shows the box's message before the dialog's own report.
TEST_F(ExtenderDialogs, APreLoginErrorShowsTheBoxesMessage) {
    ExtenderSettings s = testSettings(emulator_->port());
    s.boxUser = QStringLiteral("nobody");
    BoxJobs jobs(s);
    NetParamDialog dialog(jobs, {"e0", "127.0.0.101", "255.0.0.0", "127.0.0.1"}, kRxBox);
    dialog.setEditor([](const NetParam&) {
        return std::optional<NetParam>(NetParam{"e0", "127.0.0.101", "255.255.0.0", "127.0.0.1"});
    });
    dialog.editRow();
    EXPECT_TRUE(vx::test::pumpUntil([&jobs] { return !jobs.busy(); }, 10000));
    ASSERT_EQ(prompts_.size(), 2);
    EXPECT_EQ(prompts_[0], QStringLiteral("登录失败：invalid user"));
    EXPECT_TRUE(prompts_[1].contains(QStringLiteral("没有登录到盒子")));
    // A wrong password fails the login step, not the prelogin: no such message.
    prompts_.clear();
    emulator_->box(1).users[0].password = "changed";
    BoxJobs own(testSettings(emulator_->port()));
    NetParamDialog second(own, {"e0", "127.0.0.101", "255.0.0.0", "127.0.0.1"}, kRxBox);
    second.setEditor([](const NetParam&) {
        return std::optional<NetParam>(NetParam{"e0", "127.0.0.101", "255.255.0.0", "127.0.0.1"});
    });
    second.editRow();
    EXPECT_TRUE(vx::test::pumpUntil([&own] { return !own.busy(); }, 10000));
    ASSERT_EQ(prompts_.size(), 1);
    EXPECT_FALSE(prompts_[0].startsWith(QStringLiteral("登录失败：")));
}

TEST_F(ExtenderDialogs, AddressEntryChecksTheAddressAndTheNetmask) {
    IpEditDialog dialog({"e0", "", "", ""});
    const struct {
        const char *ip, *mask;
        const char16_t* prompt;
        bool accepted;
    } cases[] = {
        {"0.0.0.0", "255.255.255.0", u"IP设置不合法", false},
        {"0.1.2.3", "255.255.255.0", u"IP设置不合法", false},
        {"10.0.0.0", "255.0.255.0", u"子网掩码设置不合法", false},
        {"10.0.0.0", "255.255.255.255", u"子网掩码设置不合法", false},
        {"10.0.0.0", "255.255.0.0", nullptr, true},
        {"192.168.100.200", "255.255.255.0", nullptr, true},
    };
    for (const auto& c : cases) {
        dialog.setResult(QDialog::Rejected);
        prompts_.clear();
        dialog.ipEdit->setText(c.ip);
        dialog.maskEdit->setText(c.mask);
        dialog.confirm();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.ip << " " << c.mask;
        if (c.prompt) {
            EXPECT_EQ(prompts_.value(0), QString::fromUtf16(c.prompt));
        }
    }
}

TEST_F(ExtenderDialogs, BoxUsersAreListedAndChanged) {
    BoxUserStore store;
    store.add({"stale", "", 1});
    BoxUserDialog dialog(*jobs_, "127.0.0.101", store);
    EXPECT_TRUE(store.users().isEmpty());  // cleared on creation
    dialog.readBox();
    settle();
    ASSERT_EQ(store.users().size(), 2);
    ASSERT_EQ(dialog.list->topLevelItemCount(), 1);  // level-1 users only
    EXPECT_EQ(dialog.userEdit->text(), "operator");
    dialog.selectRow(0);
    dialog.save();  // not in edit mode: nothing
    EXPECT_FALSE(jobs_->busy());
    dialog.enterEditMode();
    dialog.userEdit->setText("Op2");
    dialog.passwordEdit->setText("n1");
    dialog.repeatEdit->setText("n2");
    dialog.save();
    EXPECT_EQ(prompts_.takeLast(), QStringLiteral("密码错误，请重新输入！"));
    EXPECT_TRUE(dialog.passwordEdit->text().isEmpty());
    dialog.passwordEdit->setText("n1");
    dialog.repeatEdit->setText("n1");
    dialog.oldPasswordEdit->setText("wrong");
    dialog.save();
    settle();
    EXPECT_EQ(prompts_.takeLast(), QStringLiteral("无效的密码。"));
    EXPECT_TRUE(dialog.editMode());
    dialog.oldPasswordEdit->setText("op123");
    dialog.save();
    settle();
    EXPECT_EQ(prompts_.takeLast(), QStringLiteral("操作成功！"));
    EXPECT_FALSE(dialog.editMode());
    EXPECT_EQ(emulator_->box(1).users[1].name, "Op2");
    EXPECT_EQ(emulator_->box(1).users[1].password, "n1");
    EXPECT_EQ(dialog.list->topLevelItem(0)->text(1), "Op2");
}

TEST_F(ExtenderDialogs, ARefusedLinkIsReportedAndNotAccepted) {
    BoxRecord rx;
    rx.deviceId = "KMRX0001";
    rx.interfaces.append({"e0", "127.0.0.101", "255.0.0.0", "127.0.0.1", "m"});
    BusinessLinkDialog dialog(*jobs_, rx, "127.0.0.100", kTestUser, kTestPassword);
    dialog.readRx();
    settle();
    EXPECT_EQ(dialog.portEdit->text(), "65010");
    emulator_->setFault(0, tools::BoxFault::ErrorObject, 1009);
    dialog.apply();
    settle();
    EXPECT_TRUE(prompts_.takeLast().startsWith(QStringLiteral("业务连接下发失败！")));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    emulator_->setFault(0, tools::BoxFault::None);
    dialog.apply();
    settle();
    EXPECT_EQ(prompts_.takeLast(), QStringLiteral("业务连接下发成功！"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(emulator_->box(0).links.size(), 1);
    EXPECT_EQ(emulator_->box(0).links[0].targetPort, 65010);
    EXPECT_EQ(emulator_->box(0).links[0].state, 0);

    AccountDialog account({}, {});
    account.confirm();
    EXPECT_EQ(prompts_.takeLast(), QStringLiteral("帐号不能为空！"));
    account.userEdit->setText("u");
    account.confirm();
    EXPECT_EQ(prompts_.takeLast(), QStringLiteral("密码错误，请重新输入！"));
    account.passwordEdit->setText("p");
    account.confirm();
    EXPECT_EQ(account.result(), QDialog::Accepted);
}

// A change whose answer comes after the wait is no refusal: the operator hears that the box
// did not answer and the change may have been made, once, and the box is read again; what it
// holds is shown (the general settings' fields, the link) and taken as done.
TEST_F(ExtenderDialogs, ALateAnswerIsToldOnceAndTheBoxIsReadAgain) {
    ExtenderSettings settings = testSettings(emulator_->port());
    settings.replyTimeoutMs = 800;
    BoxJobs jobs(settings);
    auto settleLate = [&jobs] {
        EXPECT_TRUE(vx::test::pumpUntil([&jobs] { return !jobs.busy(); }, 10000));
    };
    const QString late =
        QStringLiteral("盒子 127.0.0.100 没有及时应答，更改可能已经生效：已重新读取盒子。");

    GeneralConfigDialog general(jobs, "127.0.0.100", "KMTX0001", kTxBox);
    general.readBox();
    settleLate();
    ASSERT_TRUE(general.wasRead());
    emulator_->setFault(0, tools::BoxFault::LateChange, 3000);
    general.aliasEdit->setText(QStringLiteral("坐席9"));
    general.udpPortEdit->setText("65020");
    general.apply();
    settleLate();
    EXPECT_EQ(prompts_, QStringList{late});
    EXPECT_EQ(general.result(), QDialog::Accepted);
    EXPECT_EQ(emulator_->box(0).alias, QStringLiteral("坐席9"));
    EXPECT_EQ(general.aliasEdit->text(), QStringLiteral("坐席9"));
    EXPECT_EQ(emulator_->box(0).methods.mid(emulator_->box(0).methods.size() - 2),
              (QStringList{"set_general_config", "get_general_config"}));
    prompts_.clear();

    BoxRecord rx;
    rx.deviceId = "KMRX0001";
    rx.interfaces.append({"e0", "127.0.0.101", "255.0.0.0", "127.0.0.1", "m"});
    BusinessLinkDialog link(jobs, rx, "127.0.0.100", kTestUser, kTestPassword);
    link.readRx();
    settleLate();
    link.apply();
    settleLate();
    EXPECT_EQ(prompts_, QStringList{late});
    EXPECT_EQ(link.result(), QDialog::Accepted);
    ASSERT_EQ(emulator_->box(0).links.size(), 1);
    EXPECT_EQ(emulator_->box(0).links[0].targetIp, "127.0.0.101");
}

}  // namespace
}  // namespace vx::extender::test
