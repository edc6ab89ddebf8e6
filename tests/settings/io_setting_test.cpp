// The controller communication dialog against the controller emulator: search, selection,
// address changes over the network and the serial port, the loop-out port, the reset of the
// links and what OK stores.

#include "foundation/app/refused_files.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/modal_driver.h"
#include "settings/io_setting_form.h"
#include "settings/settings_fixture.h"
#include "settings/settings_texts.h"
#include "testsupport/full_disk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QTreeWidget>

namespace vx {
namespace {

using test::SettingsTest;

const QString kAliasFile = QStringLiteral("Config/CtrlAlias.txt");

class IOSetting : public SettingsTest {
protected:
    std::unique_ptr<FrmIOSet> form() {
        IOSettingOptions o;
        o.isAdmin = [this] { return admin; };
        o.serialPorts = [] { return QStringList{QStringLiteral("ttyS0")}; };
        return std::make_unique<FrmIOSet>(*magr, getIniSetting(), o);
    }

    // The settings file as stored, read afresh.
    EncryptIniFile storedSettings() {
        freeIniSetting();
        return EncryptIniFile(root.file(QStringLiteral("Config/Setting.ini")), false);
    }

    QStringList rowTexts(const QTreeWidget* list, int row) {
        QStringList out;
        const QTreeWidgetItem* item = list->topLevelItem(row);
        for (int c = 0; item && c < item->columnCount(); ++c)
            out << item->text(c);
        return out;
    }

    bool admin = true;
};

TEST(CtrlNetwork, RecordLinesNeedMoreThanEighteenItems) {
    const QString full = QStringLiteral("RNET,10,0,0,5,255,255,0,0,10,0,0,1,0,26,43,60,77,94");
    ASSERT_EQ(full.split(u',').size(), 19);
    const std::optional<CtrlNetworkRecord> r = parseCtrlNetworkLine(full);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ip, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(r->mask, QStringLiteral("255.255.0.0"));
    EXPECT_EQ(r->gateway, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(r->mac, QStringLiteral("00-1A-2B-3C-4D-5E"));
    EXPECT_FALSE(parseCtrlNetworkLine(full.section(u',', 0, 17)));  // exactly 18 items
}

// An answer whose address, mask, gateway or MAC items are not decimal bytes is no record.
TEST(CtrlNetwork, RecordsOfItemsThatAreNoBytesAreRefused) {
    using enum CtrlNetworkFault;
    const struct {
        const char* name;
        QString line;
        std::optional<CtrlNetworkFault> why;  // none: a record
    } cases[] = {
        {"letters for the address", "RNET,a,b,c,d,255,255,0,0,10,0,0,1,0,26,43,60,77,94",
         AddressItem},
        {"numbers out of range", "RNET,999,-1,65536,2147483648,255,255,0,0,10,0,0,1,0,26,43,60,77,94",
         AddressItem},
        {"a MAC byte of 300", "RNET,10,0,0,5,255,255,0,0,10,0,0,1,300,26,43,60,77,94", MacItem},
        {"a hexadecimal MAC byte", "RNET,10,0,0,5,255,255,0,0,10,0,0,1,0x1A,26,43,60,77,94",
         MacItem},
        {"an empty gateway byte", "RNET,10,0,0,5,255,255,0,0,10,,0,1,0,26,43,60,77,94",
         AddressItem},
        {"a sign", "RNET,+10,0,0,5,255,255,0,0,10,0,0,1,0,26,43,60,77,94", AddressItem},
        {"too few items", "RNET,10,0,0,5,255,255,0,0,10,0,0,1,0,26,43,60,77", TooFewItems},
        // Over-long with good bytes first: told as too long, not as a bad address or MAC.
        {"too long", "RNET,10,0,0,5,255,255,0,0,10,0,0,1,0,26,43,60,77,94" +
                         QStringLiteral(",1").repeated(kMaxCtrlNetworkLine / 2),
         TooLong},
        {"blanks around bytes", "RNET, 10,0,0,5 ,255,255,0,0,10,0,0,1,0,26,43,60,77,255",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CtrlNetworkFault why{};
        const std::optional<CtrlNetworkRecord> r = parseCtrlNetworkLine(c.line, &why);
        EXPECT_EQ(r.has_value(), !c.why.has_value());
        if (c.why) {
            EXPECT_EQ(why, *c.why);
        }
        if (r) {
            EXPECT_EQ(r->ip, QStringLiteral("10.0.0.5"));
            EXPECT_EQ(r->mac, QStringLiteral("00-1A-2B-3C-4D-FF"));
        }
    }
}

// Each reason an answer is no record has its own text, for one answer and for several, in
// both languages.
TEST(CtrlNetwork, EachRefusalReasonIsToldInTheRightNumber) {
    LangMgr& languages = getLangManager();
    const struct {
        const char* language;
        int id;
        QString one, three;  // how the count is written
    } cases[] = {
        {"Chinese", 2052, QStringLiteral("1 个应答"), QStringLiteral("3 个应答")},
        {"English", 1033, QStringLiteral("One answer "), QStringLiteral("3 answers ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        if (c.id != 2052) {
            languages.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
            ASSERT_TRUE(languages.setCurrentIndex(languages.indexOfLanguage(c.id)));
        }
        QSet<QString> ones, threes;
        for (const CtrlNetworkFault why : kCtrlNetworkFaults) {
            SCOPED_TRACE(int(why));
            const QString one = settings_text::searchAnswersMalformed(why, 1);
            const QString three = settings_text::searchAnswersMalformed(why, 3);
            EXPECT_TRUE(one.startsWith(c.one)) << qPrintable(one);
            EXPECT_TRUE(three.startsWith(c.three)) << qPrintable(three);
            EXPECT_FALSE(one.contains(u'%') || three.contains(u'%'));
            ones.insert(one);
            threes.insert(three);
        }
        EXPECT_EQ(ones.size(), int(std::size(kCtrlNetworkFaults)));
        EXPECT_EQ(threes.size(), int(std::size(kCtrlNetworkFaults)));
        // An over-long answer is not told as a wrong address or MAC.
        const QString tooLong = settings_text::searchAnswersMalformed(CtrlNetworkFault::TooLong, 1);
        for (const CtrlNetworkFault why : {CtrlNetworkFault::AddressItem, CtrlNetworkFault::MacItem})
            EXPECT_NE(tooLong, settings_text::searchAnswersMalformed(why, 1));
    }
    languages.setLanguagePath(QStringLiteral("/nonexistent"));
    resourceTexts().reset();
}

TEST(CtrlNetwork, AliasLinesAreTrimmedAndMatchedExactly) {
    const QList<AliasObj> aliases =
        parseCtrlAliases({QStringLiteral("  10.0.0.5 =  大厅拼接 "),
                          QStringLiteral("no alias here"), QStringLiteral("10.0.0.50=Other")});
    ASSERT_EQ(aliases.size(), 2);
    EXPECT_EQ(aliasOf(aliases, QStringLiteral("10.0.0.5")), QStringLiteral("大厅拼接"));
    EXPECT_EQ(aliasOf(aliases, QStringLiteral("10.0.0.50")), QStringLiteral("Other"));
    EXPECT_EQ(aliasOf(aliases, QStringLiteral("10.0.0")), QString());
}

TEST_F(IOSetting, SearchFindsTheControllerByBroadcastAndSelectionFillsTheAddress) {
    root.write(kAliasFile, QStringLiteral(" 192.168.1.100 = 大厅拼接 \r\n")
                               .toUtf8()
                               .prepend(QByteArray("\xEF\xBB\xBF")));
    auto f = form();
    f->search();
    ASSERT_TRUE(test::eventually([&] { return !f->busy(); }, 10000));
    ASSERT_EQ(f->lvDevice->topLevelItemCount(), 1);
    EXPECT_EQ(rowTexts(f->lvDevice, 0), (QStringList{"192.168.1.100", "大厅拼接", "255.255.255.0",
                                                     "192.168.1.1", "00-1A-2B-3C-4D-5E"}));
    EXPECT_FALSE(f->btnChangeByNet->isEnabled());
    f->lvDevice->setCurrentItem(f->lvDevice->topLevelItem(0));
    f->selectRow();
    EXPECT_EQ(f->edtIP->text(), QStringLiteral("192.168.1.100"));
    EXPECT_EQ(f->edtNewIP->text(), QStringLiteral("192.168.1.100"));
    EXPECT_EQ(f->edtMac->text(), QStringLiteral("00-1A-2B-3C-4D-5E"));
    EXPECT_TRUE(f->btnChangeByNet->isEnabled());
}

// An answer that is no network record is not listed, and the dialog says so; a search with
// every answer listed says nothing.
TEST_F(IOSetting, AnAnswerThatIsNoRecordIsLeftOutAndTold) {
    emulator->state().network.mac[0] = 300;
    auto f = form();
    f->search();
    ASSERT_TRUE(test::eventually([&] { return !f->busy(); }, 10000));
    EXPECT_EQ(f->lvDevice->topLevelItemCount(), 0);
    EXPECT_FALSE(f->lblFound->isHidden());
    EXPECT_EQ(f->lblFound->text(),
              settings_text::searchAnswersMalformed(CtrlNetworkFault::MacItem, 1));

    emulator->state().network.mac[0] = 0;
    f->search();
    ASSERT_TRUE(test::eventually([&] { return !f->busy(); }, 10000));
    EXPECT_EQ(f->lvDevice->topLevelItemCount(), 1);
    EXPECT_TRUE(f->lblFound->isHidden());
}

// Malformed answers to a search, ahead of the controller's good one: none is listed, those
// that arrive as answers are told, the search ends on time and the good answer is listed once.
TEST_F(IOSetting, MalformedAnswersAreLeftOutAndTheGoodAnswerIsListed) {
    using enum CtrlNetworkFault;
    const struct {
        emu::Malformed kind;
        int told;  // answers told as no record (a frame cut short is no answer at all); for
                   // the flood, at most this many (datagrams may be lost on the way)
        CtrlNetworkFault why;  // the reason told
    } cases[] = {
        {emu::Malformed::Cut, 0, AddressItem},
        {emu::Malformed::Oversized, 1, TooLong},
        {emu::Malformed::Garbled, 1, TooFewItems},  // its noise falls on commas too
        {emu::Malformed::Junk, 1, AddressItem},
        {emu::Malformed::Flood, emu::FaultRule::kMalformedFlood, AddressItem},
    };
    auto f = form();
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        emulator->faults().setFor(QStringLiteral("rnet"), emu::FaultRule::malformedAhead(c.kind, 1));
        f->search();
        ASSERT_TRUE(test::eventually([&] { return !f->busy(); }, 10000));
        EXPECT_EQ(f->lvDevice->topLevelItemCount(), 1);
        EXPECT_EQ(rowTexts(f->lvDevice, 0), (QStringList{"192.168.1.100", "", "255.255.255.0",
                                                         "192.168.1.1", "00-1A-2B-3C-4D-5E"}));
        int told = c.told;
        if (c.kind == emu::Malformed::Flood) {
            // The count told stands first in the text.
            told = f->lblFound->text().section(u' ', 0, 0).toInt();
            EXPECT_GT(told, 0);
            EXPECT_LE(told, c.told);
        }
        EXPECT_EQ(f->lblFound->text(),
                  told ? settings_text::searchAnswersMalformed(c.why, told) : QString());
        EXPECT_EQ(f->lblFound->isHidden(), told == 0);
    }
}

// A new operator sent here because no controller answered starts in the field that names
// the controller: its address over the network, its port over a serial line.
TEST_F(IOSetting, TheFirstShowFocusesTheFieldThatNamesTheController) {
    for (const bool serial : {false, true}) {
        SCOPED_TRACE(serial ? "serial" : "network");
        getIniSetting().ctlSet.netSelect = !serial;
        getIniSetting().ctlSet.comSelect = serial;
        auto f = form();
        f->show();
        QWidget* expected = serial ? static_cast<QWidget*>(f->cbCom) : f->edtIP;
        EXPECT_EQ(f->focusWidget(), expected);
        if (!serial) {
            EXPECT_EQ(f->edtIP->selectedText(), f->edtIP->text());
        }
        f->reject();
    }
}

TEST_F(IOSetting, SearchAndSelectOnlyWithoutTcp) {
    getIniSetting().ctlSet.netUsetcp = true;
    auto f = form();
    EXPECT_TRUE(f->chkTcp->isChecked());
    EXPECT_FALSE(f->btnSearch->isEnabled());
    EXPECT_FALSE(f->btnSelect->isEnabled());
    f->chkTcp->setChecked(false);
    EXPECT_TRUE(f->btnSearch->isEnabled());
    EXPECT_TRUE(f->btnSelect->isEnabled());
}

TEST_F(IOSetting, ChangeOverTheNetworkIsReportedOnlyWhenTheControllerConfirmed) {
    struct Case {
        const char* name;
        bool admin;
        bool refused;
        QStringList shown;
        int framesSent;
        std::array<int, 4> ipAfter;
    };
    const std::vector<Case> cases = {
        {"administrator", true, false, {"I:修改控制器网络设置完成！"}, 1, {10, 1, 2, 3}},
        {"refused by the controller", true, true, {"E:操作失败！"}, 1, {192, 168, 1, 100}},
        {"normal user",
         false,
         false,
         {"E:你的权限不够，只有管理员才可以进行本项操作！"},
         0,
         {192, 168, 1, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startEmulator(emu::defaultState());
        if (c.refused)
            emulator->faults().setFor(QStringLiteral("SNET"), emu::FaultRule::refused());
        prompts.shown.clear();
        admin = c.admin;
        auto f = form();
        f->search();
        ASSERT_TRUE(test::eventually([&] { return !f->busy(); }, 10000));
        f->lvDevice->setCurrentItem(f->lvDevice->topLevelItem(0));
        f->selectRow();
        f->edtIP->setText(QStringLiteral("127.0.0.1"));  // where the controller is reached
        f->edtNewIP->setText(QStringLiteral("10.1.2.3"));
        f->changeByNetwork();
        ASSERT_TRUE(test::eventually([&] { return !f->busy(); }, 10000));
        EXPECT_EQ(prompts.shown, c.shown);
        EXPECT_EQ(emulator->frameCount(QStringLiteral("SNET")), c.framesSent);
        EXPECT_EQ(state().network.ip, c.ipAfter);
        // The link choice is what it was.
        EXPECT_TRUE(getIniSetting().ctlSet.netSelect);
        EXPECT_FALSE(getIniSetting().ctlSet.comSelect);
    }
}

TEST_F(IOSetting, AddressCheckFocusesTheFirstBadField) {
    auto f = form();
    f->edtNewIP->setText(QStringLiteral("10.0.0.5"));
    f->edtMask->setText(QStringLiteral("255.255.255.0"));
    f->edtGateway->setText(QStringLiteral("10.0.x.1"));
    f->edtMac->setText(QStringLiteral("00-1A-2B-3C-4D-5E"));
    f->show();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    f->changeByNetwork();
    ASSERT_TRUE(test::eventually([&] { return !f->busy(); }, 10000));
    EXPECT_EQ(prompts.shown, QStringList{"E:IP 地址格式不正确！"});
    EXPECT_TRUE(f->edtGateway->hasFocus());
    f->edtGateway->setText(QStringLiteral("10.0.0.1"));
    f->edtMac->clear();
    prompts.shown.clear();
    f->changeByNetwork();
    ASSERT_TRUE(test::eventually([&] { return !f->busy(); }, 10000));
    EXPECT_EQ(prompts.shown, QStringList{"E:Mac 地址不正确，请先选择或读取设备参数！"});
    EXPECT_EQ(emulator->frameCount(QStringLiteral("SNET")), 0);
    f->reject();
}

TEST_F(IOSetting, LoopOutBaudIsReadOfferedAndWritten) {
    struct Case {
        const char* name;
        bool refused;
        QStringList shown;
        int baudAfter;
    };
    for (const Case& c : {Case{"confirmed", false, {"I:操作成功！"}, 1152},
                          Case{"refused", true, {"E:操作失败！"}, 96}}) {
        SCOPED_TRACE(c.name);
        startEmulator(emu::defaultState());
        if (c.refused)
            emulator->faults().setFor(QStringLiteral("chbr"), emu::FaultRule::refused());
        prompts.shown.clear();
        auto f = form();
        QStringList offered;
        test::ModalDriver<OutComCfgForm> driver([&offered](OutComCfgForm& d) {
            for (int i = 0; i < d.cbBaud->count(); ++i)
                offered << d.cbBaud->itemText(i);
            EXPECT_EQ(d.cbBaud->currentText(), QStringLiteral("9600"));
            d.cbBaud->setCurrentText(QStringLiteral("115200"));
            d.accept();
        });
        f->setupLoopOut();
        ASSERT_TRUE(test::eventually([&] { return !f->busy(); }, 10000));
        EXPECT_TRUE(driver.acted());
        EXPECT_EQ(offered, loopOutBaudRates(1));
        EXPECT_EQ(prompts.shown, c.shown);
        EXPECT_EQ(state().loopOutBaud, c.baudAfter);
    }
}

// A change the controller carried out but never answered is told as one that may still take
// effect (never as failed, never as done), and the controller is read again once it answers:
// a search lists it at its new address, the loop-out rate is read and told.
TEST_F(IOSetting, AChangeLeftUnansweredMayStillTakeEffectAndIsReadAgain) {
    struct Case {
        const char* name;
        const char* word;
        std::function<void(FrmIOSet&)> change;
        std::function<bool(FrmIOSet&)> readAgain;
    };
    const Case cases[] = {
        {"address", "SNET",
         [](FrmIOSet& f) {
             f.search();
             ASSERT_TRUE(test::eventually([&] { return !f.busy(); }, 10000));
             f.lvDevice->setCurrentItem(f.lvDevice->topLevelItem(0));
             f.selectRow();
             f.edtIP->setText(QStringLiteral("127.0.0.1"));
             f.edtNewIP->setText(QStringLiteral("10.1.2.3"));
             f.changeByNetwork();
         },
         [this](FrmIOSet& f) {
             return f.lvDevice->topLevelItemCount() > 0 &&
                    rowTexts(f.lvDevice, 0).contains(QStringLiteral("10.1.2.3"));
         }},
        {"loop-out rate", "chbr",
         [](FrmIOSet& f) {
             auto driver = std::make_shared<test::ModalDriver<OutComCfgForm>>(
                 [](OutComCfgForm& d) {
                     d.cbBaud->setCurrentText(QStringLiteral("115200"));
                     d.accept();
                 });
             f.setupLoopOut();
             ASSERT_TRUE(test::eventually([&] { return driver->acted(); }, 10000));
         },
         [this](FrmIOSet&) {
             return prompts.shown.size() > 1 && prompts.shown.last().contains(u"115200");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startEmulator(emu::defaultState());
        prompts.shown.clear();
        auto f = form();
        emulator->faults().setFor(QString::fromLatin1(c.word), emu::FaultRule::answerLost());
        c.change(*f);
        ASSERT_TRUE(test::eventually([&] { return !prompts.shown.isEmpty(); }, 15000));
        EXPECT_EQ(prompts.shown.first(),
                  QStringLiteral("E:控制器没有回答，这项设置仍可能生效；控制器回答后会重新读取。"));
        EXPECT_EQ(emulator->frameCount(QString::fromLatin1(c.word)), 1);
        emulator->faults().clear();
        EXPECT_TRUE(test::eventually([&] { return c.readAgain(*f); }, 20000))
            << prompts.shown.join(u'|').toStdString();
        EXPECT_EQ(emulator->frameCount(QString::fromLatin1(c.word)), 1);
        f->reject();
    }
}

TEST_F(IOSetting, LoopOutBaudNeedsAnAdministratorAndAnAnswer) {
    admin = false;
    auto f = form();
    f->setupLoopOut();
    ASSERT_TRUE(test::eventually([&] { return !f->busy(); }, 10000));
    EXPECT_EQ(prompts.shown, QStringList{"E:你的权限不够，只有管理员才可以进行本项操作！"});
    EXPECT_EQ(emulator->frameCount(QStringLiteral("rebr")), 0);

    admin = true;
    prompts.shown.clear();
    emulator->faults().setFor(QStringLiteral("rebr"), emu::FaultRule::silent());
    f->setupLoopOut();
    ASSERT_TRUE(test::eventually([&] { return !f->busy(); }, 10000));
    EXPECT_EQ(prompts.shown, QStringList{"E:从设备中读取信息失败，请检查设备状态和通讯设置！"});
}

TEST(LoopOutRates, FewerRatesOnDeviceKindTwo) {
    EXPECT_EQ(loopOutBaudRates(2), (QStringList{"9600", "38400", "115200"}));
    EXPECT_EQ(loopOutBaudRates(1).size(), 7);
}

TEST_F(IOSetting, OkStoresTheLinkAndKeepsABaudRateTheListLacks) {
    getIniSetting().ctlSet.comBaund = 115200;
    getIniSetting().save();
    auto f = form();
    EXPECT_EQ(f->cbBaud->currentText(), QStringLiteral("115200"));
    f->rbCom->setChecked(true);
    f->cbCom->setCurrentText(QStringLiteral("ttyS3"));
    f->confirm();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    f.reset();
    const EncryptIniFile stored = storedSettings();
    const QString s = QStringLiteral("CtlSet");
    EXPECT_FALSE(stored.readBool(s, QStringLiteral("NetSelect"), true));
    EXPECT_TRUE(stored.readBool(s, QStringLiteral("ComSelect"), false));
    EXPECT_EQ(stored.readString(s, QStringLiteral("ComName")), QStringLiteral("ttyS3"));
    EXPECT_EQ(stored.readInteger(s, QStringLiteral("ComBaund"), 0), 115200);
}

// A settings file that cannot be written (a full disk): OK says so and keeps the dialog
// open with the operator's choice, while the link and the stored file stay as they were;
// once the disk takes writes again, the same OK stores the choice.
TEST_F(IOSetting, OkThatCannotBeStoredIsToldAndKeepsTheDialogOpen) {
    getIniSetting().ctlSet.netUsetcp = true;
    ASSERT_TRUE(getIniSetting().saveNow());
    const QString file = getIniSetting().settingFile().fileName();
    const QByteArray before = root.read(QStringLiteral("Config/Setting.ini"));
    auto f = form();
    f->chkTcp->setChecked(false);
    test::FullDisk full(root.file(QStringLiteral("Config")));
    f->confirm();
    EXPECT_NE(f->result(), QDialog::Accepted);
    EXPECT_EQ(prompts.shown, QStringList{QStringLiteral("E:") + fileNotWrittenText(file)});
    EXPECT_FALSE(f->chkTcp->isChecked());
    EXPECT_TRUE(getIniSetting().ctlSet.netUsetcp);
    EXPECT_EQ(root.read(QStringLiteral("Config/Setting.ini")), before);

    full.lift();
    prompts.shown.clear();
    f->confirm();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_FALSE(getIniSetting().ctlSet.netUsetcp);
    f.reset();
    EXPECT_FALSE(
        storedSettings().readBool(QStringLiteral("CtlSet"), QStringLiteral("NetUsetcp"), true));
}

TEST_F(IOSetting, OkRefusesABadAddressOrAnEmptyPort) {
    auto f = form();
    f->edtIP->setText(QStringLiteral("300.1.1.1"));
    f->confirm();
    f->rbCom->setChecked(true);
    f->cbCom->setCurrentText(QString());
    f->confirm();
    EXPECT_EQ(prompts.shown,
              (QStringList{"E:IP 地址格式不正确！", "E:控制器使用的 COM 口为空，请重新设置！"}));
    EXPECT_NE(f->result(), QDialog::Accepted);
    EXPECT_EQ(getIniSetting().ctlSet.netIP, QStringLiteral("127.0.0.1"));
}

TEST_F(IOSetting, ResetPointsEveryLinkAtTheControllerForAdministrators) {
    getIniSetting().matrix(ComType::ctMatrixVga).comSet.comType = link_kind::kTcp;
    LargeConfig* wall = getLargeConfig(0, 0);
    ASSERT_TRUE(wall);
    wall->connMode = ConnMode::cmUDP;

    admin = false;
    auto f = form();
    f->resetDefaults();
    EXPECT_EQ(getIniSetting().matrix(ComType::ctMatrixVga).comSet.comType, link_kind::kTcp);

    admin = true;
    prompts.shown.clear();
    f->resetDefaults();
    EXPECT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown.first().startsWith(QStringLiteral("Q:确定要恢复默认设置吗？")));
    EXPECT_EQ(f->edtIP->text(), QStringLiteral("192.168.1.100"));
    EXPECT_EQ(wall->connMode, ConnMode::cmCtrl);
    f.reset();
    freeLargeConfigs();
    EXPECT_EQ(getLargeConfig(0, 0)->connMode, ConnMode::cmCtrl);  // stored
    const EncryptIniFile stored = storedSettings();
    EXPECT_EQ(getIniSetting().matrix(ComType::ctMatrixVga).comSet.comType,
              link_kind::kControllerLoopOut);
}

TEST_F(IOSetting, LeavingTcpAsksAndNoKeepsTcp) {
    getIniSetting().ctlSet.netUsetcp = true;
    prompts.answer = PromptButton::No;
    auto f = form();
    f->chkTcp->setChecked(false);
    f->reject();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(
        prompts.shown.first().startsWith(QStringLiteral("Q:您原来的连接方式为TCP通信模式")));
    EXPECT_TRUE(getIniSetting().ctlSet.netUsetcp);
}

class IOSettingSerial : public IOSetting {
protected:
    void SetUp() override {
        test::freeSettingsState();
        startEmulator(emu::defaultState(), true);
    }
};

TEST_F(IOSettingSerial, ReadAndChangeOverTheSerialPortThenTheNetworkLinkAgain) {
    auto f = form();
    f->cbCom->setCurrentText(emulator->ptyPath());
    f->cbBaud->setCurrentText(QStringLiteral("9600"));
    EXPECT_FALSE(f->btnChangeByCom->isEnabled());
    f->readBySerial();
    ASSERT_TRUE(test::eventually([&] { return !f->busy(); }, 10000));
    EXPECT_EQ(f->edtNewIP->text(), QStringLiteral("192.168.1.100"));
    EXPECT_EQ(f->edtMac->text(), QStringLiteral("00-1A-2B-3C-4D-5E"));
    EXPECT_TRUE(f->btnChangeByCom->isEnabled());
    EXPECT_TRUE(getIniSetting().ctlSet.netSelect);  // back to the network link

    f->edtNewIP->setText(QStringLiteral("172.16.0.9"));
    f->changeBySerial();
    ASSERT_TRUE(test::eventually([&] { return !f->busy(); }, 10000));
    EXPECT_EQ(prompts.shown, QStringList{"I:修改控制器网络设置完成！"});
    EXPECT_EQ(state().network.ip, (std::array<int, 4>{172, 16, 0, 9}));
    EXPECT_TRUE(getIniSetting().ctlSet.netSelect);
    EXPECT_FALSE(getIniSetting().ctlSet.comSelect);
}

TEST_F(IOSetting, SerialCommandsNeedAPort) {
    auto f = form();
    f->cbCom->setCurrentText(QString());
    f->readBySerial();
    ASSERT_TRUE(test::eventually([&] { return !f->busy(); }, 10000));
    f->changeBySerial();
    ASSERT_TRUE(test::eventually([&] { return !f->busy(); }, 10000));
    EXPECT_EQ(prompts.shown, (QStringList{"E:控制器使用的 COM 口为空，请重新设置！",
                                          "E:控制器使用的 COM 口为空，请重新设置！"}));
}

}  // namespace
}  // namespace vx
