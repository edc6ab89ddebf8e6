// The alarm configuration dialog "功能参数配置" driven through its controls' operations:
// which linkage entries survive OK, how choices exclude each other, host duplicates, host
// deletion taking its entries, and a failed save keeping the dialog open.

#include "alarms/alarm_config_dialog.h"
#include "testsupport/event_wait.h"
#include "testsupport/recording_prompts.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <optional>

namespace vx::alarms {
namespace {

class AlarmDialogTest : public ::testing::Test {
protected:
    void SetUp() override { previous = setPromptService(prompts); }
    void TearDown() override { setPromptService(previous); }

    AlarmDialogContext context() {
        AlarmDialogContext c;
        c.load = [this](AlarmConfig& config, QString*) {
            config = stored;
            return true;
        };
        c.save = [this](const AlarmConfig& config, QString* error) {
            if (!saveError.isEmpty()) {
                *error = saveError;
                return false;
            }
            saved = config;
            return true;
        };
        // The host answers in a later turn of the event loop, as the plug-in worker does.
        c.login = [this](const HostInfo& h,
                         std::function<void(const AlarmRuntime::LoginResult&)> done) {
            logins << h.host;
            AlarmRuntime::LoginResult r;
            r.ok = !h.password.isEmpty() && h.host != QLatin1String("10.0.0.99");
            r.inputs = r.ok ? 16 : 0;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [done, r] { done(r); }, Qt::QueuedConnection);
        };
        c.devices = buildDeviceList({
            {true, QStringLiteral("Gate camera"), QStringLiteral("10.0.0.31"), 8000,
             QStringLiteral("cam"), QStringLiteral("cpw"), 1, QStringLiteral("HKNetSDK")},
            {false, QStringLiteral("VGA 1"), QStringLiteral("InCard_1.0"), 1, {}, {}, 0, {}},
        });
        c.plans = buildPlanList({{QStringLiteral("Night"), QStringLiteral("{PLAN-1}")}});
        c.screenCount = 4;
        return c;
    }
    // Adds or edits a host and waits for the dialog's answer (false also when none came).
    static bool added(AlarmConfigDialog& dialog, const HostInfo& h, int row = -1) {
        std::optional<bool> answer;
        if (row < 0)
            dialog.addHost(h, [&answer](bool ok) { answer = ok; });
        else
            dialog.editHost(row, h, [&answer](bool ok) { answer = ok; });
        EXPECT_TRUE(vx::test::pumpUntil([&] { return answer.has_value(); }, 10000));
        EXPECT_TRUE(dialog.isEnabled());
        return answer.value_or(false);
    }
    static HostInfo host(const QString& name, const QString& address) {
        HostInfo h;
        h.hostName = name;
        h.host = address;
        h.userName = QStringLiteral("admin");
        h.password = QStringLiteral("pw");
        return h;
    }

    std::shared_ptr<test::RecordingPrompts> prompts = std::make_shared<test::RecordingPrompts>();
    std::shared_ptr<PromptService> previous;
    AlarmConfig stored, saved;
    QString saveError;
    QStringList logins;
};

TEST_F(AlarmDialogTest, CandidateListsAreNumberedCamerasFirst) {
    const auto c = context();
    ASSERT_EQ(c.devices.size(), 2u);
    EXPECT_EQ(c.devices[0].foreText, QStringLiteral("1. Gate camera"));
    EXPECT_EQ(c.devices[0].keyName, QStringLiteral("IPC"));
    EXPECT_EQ(c.devices[0].keyValue4, QStringLiteral("1"));
    EXPECT_EQ(c.devices[1].foreText, QStringLiteral("2. VGA 1"));
    EXPECT_EQ(c.devices[1].keyValue, QStringLiteral("InCard_1.0"));
    EXPECT_EQ(c.plans[0].foreText, QStringLiteral("1. Night"));
    EXPECT_EQ(noneMarker(), QStringLiteral("<无>"));
}

TEST_F(AlarmDialogTest, WhichEntriesSurviveOk) {
    AlarmCfgItem onlyInput;  // a host and an input: kept
    onlyInput.alarmHostName = QStringLiteral("Hall");
    AlarmCfgItem ipcNothing = onlyInput;  // "IPC" without address, scene, screen or plan
    ipcNothing.sourceType = QStringLiteral("IPC");
    AlarmCfgItem inputNoSource = onlyInput;  // "INPUT" without an input
    inputNoSource.sourceType = QStringLiteral("INPUT");
    inputNoSource.screenId = 2;
    AlarmCfgItem noHost;
    noHost.sceneId = 3;
    AlarmCfgItem ipcScene = ipcNothing;
    ipcScene.sceneId = 3;
    const struct {
        AlarmCfgItem item;
        bool kept;
    } cases[] = {{onlyInput, true}, {ipcNothing, false}, {inputNoSource, false},
                 {noHost, false},   {ipcScene, true}};
    for (const auto& c : cases)
        EXPECT_EQ(keepLinkageEntry(c.item), c.kept);
}

// Entries OK cannot keep (added and left without a host or anything to do) are named before
// they go: No keeps the dialog open on the first of them, Yes saves the others.
TEST_F(AlarmDialogTest, EntriesOkCannotKeepAreNamedBeforeTheyGo) {
    stored.hosts = {host(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"))};
    stored.hosts[0].alarmInPortNum = 8;
    const struct {
        const char* what;
        int added;       // rows added with Add and left as they are
        bool complete;   // a complete entry before them
        std::optional<PromptButton> answer;  // none: nothing is asked
        bool saved;
        size_t kept;
        const char* rows;  // named in the question
    } cases[] = {
        {"every entry complete", 0, true, std::nullopt, true, 1, ""},
        {"one left empty, dropped", 1, true, PromptButton::Yes, true, 1, "2"},
        {"one left empty, kept editing", 1, true, PromptButton::No, false, 0, "2"},
        {"255 left empty, dropped", 255, false, PromptButton::Yes, true, 0, "1, 2, 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        saved = AlarmConfig{};
        prompts->requests.clear();
        AlarmConfigDialog dialog(AlarmConfig{}, context());
        if (c.complete) {
            ASSERT_TRUE(dialog.addLink());
            dialog.setLinkHost(0, QStringLiteral("Hall"));
            dialog.setLinkScene(0, 7);
        }
        for (int i = 0; i < c.added; ++i)
            ASSERT_TRUE(dialog.addLink());
        if (c.answer)
            prompts->answers = {*c.answer};
        EXPECT_EQ(dialog.commit(), c.saved);
        EXPECT_EQ(saved.items.size(), c.kept);
        if (!c.answer) {
            EXPECT_TRUE(prompts->texts().isEmpty());
            continue;
        }
        ASSERT_EQ(prompts->requests.size(), 1u);
        EXPECT_EQ(prompts->requests[0].kind, PromptKind::Question);
        const QString asked = prompts->texts().value(0);
        EXPECT_TRUE(asked.startsWith(QString::number(c.added) + QStringLiteral(" 条联动项不完整")))
            << asked.toStdString();
        EXPECT_TRUE(asked.contains(QStringLiteral("第 ") + QLatin1String(c.rows)))
            << asked.toStdString();
        EXPECT_LT(asked.size(), 400);  // 255 rows are not all listed
        if (!c.saved) {
            EXPECT_EQ(dialog.linkTree()->currentItem(), dialog.linkTree()->topLevelItem(1));
        }
    }
}

TEST_F(AlarmDialogTest, ChoicesExcludeEachOther) {
    stored.hosts = {host(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"))};
    stored.hosts[0].alarmInPortNum = 8;
    AlarmConfigDialog dialog(AlarmConfig{}, context());
    ASSERT_TRUE(dialog.addLink());
    dialog.setLinkHost(0, QStringLiteral("Hall"));
    dialog.setLinkInput(0, 3);
    dialog.setLinkScene(0, 550);  // no scene of any group: refused
    EXPECT_EQ(dialog.linkCopies()[0].sceneId, 0);
    dialog.setLinkScene(0, 7);
    EXPECT_EQ(dialog.linkCopies()[0].sceneId, 7);
    dialog.setLinkDevice(0, QStringLiteral("2. VGA 1"));  // an input clears the scene
    const AlarmCfgItem& e = dialog.linkCopies()[0];
    EXPECT_EQ(e.alarmInPortNum, 2);
    EXPECT_EQ(e.sourceType, QStringLiteral("INPUT"));
    EXPECT_EQ(e.inputSrc, QStringLiteral("InCard_1.0"));
    EXPECT_EQ(e.sceneId, 0);
    EXPECT_EQ(e.devicePort, -1);
    dialog.setLinkScreen(0, 2);
    EXPECT_EQ(dialog.linkCopies()[0].screenId, 2);
    dialog.setLinkPlan(0, QStringLiteral("1. Night"));  // a plan drops the input and screen
    EXPECT_EQ(dialog.linkCopies()[0].vxProjectId, QStringLiteral("{PLAN-1}"));
    EXPECT_TRUE(dialog.linkCopies()[0].sourceType.isEmpty());
    EXPECT_TRUE(dialog.linkCopies()[0].inputSrc.isEmpty());
    EXPECT_EQ(dialog.linkCopies()[0].screenId, 0);
    dialog.setLinkDevice(0, QStringLiteral("1. Gate camera"));
    dialog.setLinkFlags(0, 1, 1, 0);
    EXPECT_EQ(dialog.linkCopies()[0].deviceIP, QStringLiteral("10.0.0.31"));
    EXPECT_EQ(dialog.linkCopies()[0].deviceChannel, 1);
    EXPECT_EQ(dialog.linkCopies()[0].sdkName, QStringLiteral("HKNetSDK"));
    // The tree shows the copy.
    EXPECT_EQ(dialog.linkTree()->topLevelItem(0)->text(5), QStringLiteral("1. Night"));
    EXPECT_EQ(dialog.linkTree()->topLevelItem(0)->text(2), QStringLiteral("1. Gate camera"));

    ASSERT_TRUE(dialog.commit());
    ASSERT_EQ(saved.items.size(), 1u);
    EXPECT_EQ(saved.items[0].vxProjectId, QStringLiteral("{PLAN-1}"));
    EXPECT_EQ(saved.items[0].playVoice, 1);
    EXPECT_EQ(saved.items[0].sendEmail, 1);
}

// The entries' cells show their values as text, and the operator edits one cell at a time:
// its editor holds the choices of that entry now (the inputs of its host, the devices, the
// plans) or a number, and what is picked goes into the entry. No cell holds a widget of its
// own (a widget a cell made a list of hundreds of entries take minutes to open).
TEST_F(AlarmDialogTest, CellsAreEditedOneAtATimeThroughTheirChoices) {
    stored.hosts = {host(QStringLiteral("Hall"), QStringLiteral("10.0.0.5")),
                    host(QStringLiteral("Gate"), QStringLiteral("10.0.0.6"))};
    stored.hosts[0].alarmInPortNum = 8;
    stored.hosts[1].alarmInPortNum = 4;
    AlarmCfgItem entry;
    entry.alarmHostName = QStringLiteral("Hall");
    stored.items = {entry, entry};
    AlarmConfigDialog dialog(AlarmConfig{}, context());
    dialog.tabs()->setCurrentIndex(1);
    dialog.show();
    QTreeWidget* links = dialog.linkTree();
    QWidget* cells = links->viewport();
    EXPECT_TRUE(cells->findChildren<QComboBox*>().isEmpty());
    EXPECT_TRUE(cells->findChildren<QSpinBox*>().isEmpty());
    QTreeWidgetItem* row = links->topLevelItem(1);
    const struct {
        int column;
        int choices;  // -1: a number box
        QString pick;
        QString shown;
        std::function<bool(const AlarmCfgItem&)> taken;
    } cases[] = {
        {0, 2, QStringLiteral("Gate"), QStringLiteral("Gate"),
         [](const AlarmCfgItem& e) { return e.alarmHostName == QLatin1String("Gate"); }},
        {1, 4, QStringLiteral("3"), QStringLiteral("3"),
         [](const AlarmCfgItem& e) { return e.alarmInPortNum == 2; }},
        {2, 3, QStringLiteral("1. Gate camera"), QStringLiteral("1. Gate camera"),
         [](const AlarmCfgItem& e) { return e.deviceIP == QLatin1String("10.0.0.31"); }},
        {3, -1, QStringLiteral("7"), QStringLiteral("7"),
         [](const AlarmCfgItem& e) { return e.sceneId == 7; }},
        {4, -1, QStringLiteral("2"), QStringLiteral("2"),
         [](const AlarmCfgItem& e) { return e.screenId == 2 && e.sceneId == 0; }},
        {5, 2, QStringLiteral("1. Night"), QStringLiteral("1. Night"),
         [](const AlarmCfgItem& e) { return e.vxProjectId == QLatin1String("{PLAN-1}"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        links->setCurrentItem(row, c.column);  // the cell's editor opens
        if (c.choices >= 0) {
            const QList<QComboBox*> editors = cells->findChildren<QComboBox*>();
            ASSERT_EQ(editors.size(), 1);
            QComboBox* box = editors.front();
            ASSERT_EQ(box->count(), c.choices);
            const int at = box->findText(c.pick);
            ASSERT_GE(at, 0);
            box->setCurrentIndex(at);
            Q_EMIT box->activated(at);
        } else {
            const QList<QSpinBox*> editors = cells->findChildren<QSpinBox*>();
            ASSERT_EQ(editors.size(), 1);
            editors.front()->setValue(c.pick.toInt());
            QTest::keyClick(editors.front(), Qt::Key_Return);
        }
        ASSERT_TRUE(vx::test::pumpUntil(
            [&] { return cells->findChildren<QComboBox*>().isEmpty() && cells->findChildren<QSpinBox*>().isEmpty(); },
            5000));
        EXPECT_TRUE(c.taken(dialog.linkCopies()[1]));
        EXPECT_EQ(row->text(c.column), c.shown);
    }
    EXPECT_EQ(dialog.linkCopies()[0].alarmHostName, QStringLiteral("Hall"));
    EXPECT_TRUE(links->topLevelItem(0)->text(2).isEmpty());
    // An editor still open when the dialog goes (it commits as it loses the focus) stores
    // nothing into the dialog that is going.
    dialog.activateWindow();
    links->setCurrentItem(row, 0);
    ASSERT_EQ(cells->findChildren<QComboBox*>().size(), 1);
    cells->findChildren<QComboBox*>().front()->setFocus();
}

TEST_F(AlarmDialogTest, HostsAreUniqueByNameAndAddressAndLogInOnAdd) {
    AlarmConfigDialog dialog(AlarmConfig{}, context());
    EXPECT_FALSE(dialog.addLink());  // no host yet
    EXPECT_EQ(prompts->texts().last(), QStringLiteral("没有配置网络报警主机！"));
    // The dialog is disabled while the host logs in, and adds it once it answered.
    bool first = false;
    dialog.addHost(host(QStringLiteral("Hall"), QStringLiteral("10.0.0.5")),
                   [&first](bool ok) { first = ok; });
    EXPECT_FALSE(dialog.isEnabled());
    EXPECT_TRUE(dialog.loggingIn());
    EXPECT_TRUE(dialog.hostCopies().empty());
    ASSERT_TRUE(vx::test::pumpUntil([&] { return first; }, 10000));
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_EQ(dialog.hostCopies()[0].alarmInPortNum, 16);
    EXPECT_FALSE(added(dialog, host(QStringLiteral("Other"), QStringLiteral("10.0.0.5"))));
    EXPECT_FALSE(added(dialog, host(QStringLiteral("Hall"), QStringLiteral("10.0.0.6"))));
    EXPECT_EQ(prompts->texts().last(), QStringLiteral("网络报警主机：“Hall”已存在，请不要重复添加！"));
    // A host that does not answer: added only when the operator says so.
    prompts->answers = {PromptButton::No, PromptButton::Yes};
    EXPECT_FALSE(added(dialog, host(QStringLiteral("Far"), QStringLiteral("10.0.0.99"))));
    EXPECT_TRUE(added(dialog, host(QStringLiteral("Far"), QStringLiteral("10.0.0.99"))));
    EXPECT_EQ(dialog.hostCopies().back().alarmInPortNum, 0);
    EXPECT_TRUE(prompts->texts().last().endsWith(QStringLiteral("连接该报警主机失败，是否强制添加？")));
    // An edit to another host's address is refused and leaves the host as it was.
    EXPECT_FALSE(added(dialog, host(QStringLiteral("Far"), QStringLiteral("10.0.0.5")), 1));
    EXPECT_EQ(dialog.hostCopies()[1].host, QStringLiteral("10.0.0.99"));

    ASSERT_TRUE(dialog.commit());
    ASSERT_EQ(saved.hosts.size(), 2u);
    EXPECT_EQ(saved.hosts[0].factory, QStringLiteral("HKNETSDK"));
}

// A dialog closed while its host logs in adds nothing and tells nothing when the answer comes.
TEST_F(AlarmDialogTest, ADialogClosedWhileAHostLogsInAddsNothing) {
    int told = 0;
    {
        AlarmConfigDialog dialog(AlarmConfig{}, context());
        dialog.addHost(host(QStringLiteral("Hall"), QStringLiteral("10.0.0.5")),
                       [&told](bool) { ++told; });
        EXPECT_TRUE(dialog.loggingIn());
    }
    vx::test::pumpUntil([] { return false; }, 100);  // the answer arrives here
    EXPECT_EQ(told, 0);
    EXPECT_EQ(logins, QStringList{QStringLiteral("10.0.0.5")});
}

// Deleting a host leaves the linkage entries that name it: they can be pointed at another
// host.
TEST_F(AlarmDialogTest, DeletingHostsLeavesTheirEntriesAndTakesEverySelectedRow) {
    stored.hosts = {host(QStringLiteral("A"), QStringLiteral("10.0.0.1")),
                    host(QStringLiteral("B"), QStringLiteral("10.0.0.2"))};
    for (const char* name : {"A", "B", "A"}) {
        AlarmCfgItem e;
        e.alarmHostName = QLatin1String(name);
        e.sceneId = 1;
        stored.items.push_back(e);
    }
    AlarmConfigDialog dialog(AlarmConfig{}, context());
    EXPECT_EQ(dialog.linkTree()->topLevelItemCount(), 3);
    dialog.deleteHosts({0});
    ASSERT_EQ(dialog.hostCopies().size(), 1u);
    EXPECT_EQ(dialog.hostCopies()[0].hostName, QStringLiteral("B"));
    ASSERT_EQ(dialog.linkCopies().size(), 3u);
    for (const auto& [i, name] : {std::pair{0, "A"}, std::pair{1, "B"}, std::pair{2, "A"}})
        EXPECT_EQ(dialog.linkCopies()[std::size_t(i)].alarmHostName, QLatin1String(name)) << i;
    EXPECT_EQ(dialog.linkTree()->topLevelItemCount(), 3);
    EXPECT_TRUE(prompts->texts().isEmpty());

    dialog.deleteLinks({0, 2});
    ASSERT_EQ(dialog.linkCopies().size(), 1u);
    EXPECT_EQ(dialog.linkCopies()[0].alarmHostName, QStringLiteral("B"));
    EXPECT_EQ(dialog.linkTree()->topLevelItemCount(), 1);
}

TEST_F(AlarmDialogTest, MailValuesAreTakenOnlyWhenComplete) {
    stored.smtp = QStringLiteral("old.example.org");
    stored.port = 25;
    AlarmConfigDialog dialog(AlarmConfig{}, context());
    dialog.field("ctedSMTP")->setText(QStringLiteral("new.example.org"));
    ASSERT_TRUE(dialog.commit());
    EXPECT_EQ(saved.smtp, QStringLiteral("old.example.org"));  // incomplete: the old values
    for (auto [name, value] : {std::pair{"ctedTo", "a@x.org"}, std::pair{"ctedFrom", "c@x.org"},
                               std::pair{"ctedUserName", "u"}, std::pair{"ctedPassword", "p"},
                               std::pair{"ctedPort", "587"}})
        dialog.field(name)->setText(QLatin1String(value));
    dialog.setSplitIndex(2);
    ASSERT_TRUE(dialog.commit());
    EXPECT_EQ(saved.smtp, QStringLiteral("new.example.org"));
    EXPECT_EQ(saved.port, 587);
    EXPECT_EQ(saved.splitStyle, 9);
}

// The linkage kinds of the current entry: on opening, the first entry is current and its
// saved ticks show; another entry shows its own; a tick given is saved for that entry.
TEST_F(AlarmDialogTest, TicksShowWhatIsSavedAndSaveWhatIsTicked) {
    AlarmCfgItem first;
    first.alarmHostName = QStringLiteral("Hall");
    first.playVoice = 1;
    first.sendEmail = 0;
    first.capturePicture = 1;
    AlarmCfgItem second = first;
    second.alarmHostName = QStringLiteral("Gate");
    second.playVoice = 0;
    second.sendEmail = 1;
    second.capturePicture = 0;
    stored.items = {first, second};
    const struct {
        const char* box;
        int AlarmCfgItem::*flag;
    } cases[] = {
        {"cxcbb_PlayVoice", &AlarmCfgItem::playVoice},
        {"cxcbb_SendMail", &AlarmCfgItem::sendEmail},
        {"cxcbb_capImg", &AlarmCfgItem::capturePicture},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        for (int row : {0, 1}) {
            SCOPED_TRACE(row);
            AlarmConfigDialog dialog(AlarmConfig{}, context());
            auto* box = dialog.findChild<QCheckBox*>(QLatin1String(c.box));
            auto* links = dialog.findChild<QTreeWidget*>(QStringLiteral("cxtLAlarmCfg"));
            ASSERT_TRUE(box && links);
            ASSERT_EQ(links->topLevelItemCount(), 2);
            EXPECT_EQ(links->currentItem(), links->topLevelItem(0));
            EXPECT_EQ(box->isChecked(), first.*c.flag == 1);
            if (row == 1) {
                links->setCurrentItem(links->topLevelItem(1));
                EXPECT_EQ(box->isChecked(), second.*c.flag == 1);
            }
            const int before = stored.items[std::size_t(row)].*c.flag;
            box->click();
            ASSERT_TRUE(dialog.commit());
            ASSERT_EQ(saved.items.size(), 2u);
            EXPECT_EQ(saved.items[std::size_t(row)].*c.flag, before == 1 ? 0 : 1);
            EXPECT_EQ(saved.items[std::size_t(1 - row)].*c.flag,
                      stored.items[std::size_t(1 - row)].*c.flag);
        }
    }
}

TEST_F(AlarmDialogTest, ALogKeepTimeTheListDoesNotHoldIsKeptUntilTheOperatorChoosesOne) {
    // The stored default (7) is no entry of the lists: OK keeps it unless a time is chosen.
    const struct {
        const char* box;
        int AlarmConfig::*mode;
    } cases[] = {
        {"xcbALogSaveMode", &AlarmConfig::aLogSaveMode},
        {"xcbOLogSaveMode", &AlarmConfig::oLogSaveMode},
        {"xcbSLogSaveMode", &AlarmConfig::sLogSaveMode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        for (const int chosen : {-1, 0, 2}) {
            SCOPED_TRACE(chosen);
            stored = AlarmConfig{};
            ASSERT_EQ(stored.*c.mode, 7);
            AlarmConfigDialog dialog(AlarmConfig{}, context());
            auto* box = dialog.findChild<QComboBox*>(QLatin1String(c.box));
            ASSERT_NE(box, nullptr);
            if (chosen >= 0)
                box->setCurrentIndex(chosen);
            ASSERT_TRUE(dialog.commit());
            EXPECT_EQ(saved.*c.mode, chosen >= 0 ? chosen : 7);
        }
    }
}

TEST_F(AlarmDialogTest, AFailedSaveIsShownAndKeepsTheDialog) {
    AlarmConfigDialog dialog(AlarmConfig{}, context());
    saveError = QStringLiteral("disk full");
    EXPECT_FALSE(dialog.commit());
    EXPECT_EQ(prompts->texts().last(), QStringLiteral("报警配置保存失败：disk full"));
}

}  // namespace
}  // namespace vx::alarms
