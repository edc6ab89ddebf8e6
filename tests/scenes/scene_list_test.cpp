// The scene list panel: rows, visibility under the user-permit scheme, the buttons, the
// typed scene number and the hot keys, recalling from the controller emulator.

#include "scenes/global_hot_key.h"
#include "scenes/scene_fixture.h"
#include "scenes/scene_list_panel.h"
#include "scenes/scene_operations.h"
#include "testsupport/side_panel_check.h"
#include "testsupport/user_kinds.h"

#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <string_view>

namespace vx::test {
namespace {

// A backend that accepts every key and fires on request.
class ScriptedBackend : public HotKeyBackend {
public:
    bool registerKey(int id, int modifiers, int vk) override {
        registered.push_back({id, modifiers, vk});
        return accept;
    }
    void unregisterKey(int id) override { unregistered.push_back(id); }
    QString kind() const override { return QStringLiteral("scripted"); }
    void press(int id) { fired(id); }

    bool accept = true;
    std::vector<std::tuple<int, int, int>> registered;
    std::vector<int> unregistered;
};

class SceneListTest : public SceneEmulatorTest {
protected:
    void SetUp() override {
        SceneEmulatorTest::SetUp();
        auto b = std::make_unique<ScriptedBackend>();
        backend = b.get();
        hotKeys = std::make_unique<GlobalHotKey>(std::move(b));
        panel = std::make_unique<SceneListPanel>(*ops, hotKeys.get());
        showOnWall(kWall);
        for (int id : {2, 3, 12})
            ASSERT_TRUE(save(id, QString(), 0, false));
    }
    void TearDown() override {
        panel.reset();
        hotKeys.reset();
        SceneEmulatorTest::TearDown();
    }
    QStringList lines() const {
        QStringList out;
        for (int i = 0; i < panel->list()->count(); ++i)
            out << panel->list()->item(i)->text();
        return out;
    }

    const std::vector<emu::Window> kWall{window(1, 3, Rect(0, 0, 1920, 1080)),
                                         window(2, 4, Rect(0, 0, 960, 540))};
    ScriptedBackend* backend = nullptr;
    std::unique_ptr<GlobalHotKey> hotKeys;
    std::unique_ptr<SceneListPanel> panel;
};

// The navigation bar is narrow (250 pixels less its scroll bar): the three buttons share that
// width, each still as wide as its caption, and none reaches past the panel's right edge.
TEST_F(SceneListTest, ButtonsShareANarrowBarWithoutBeingCutOff) {
    panel->resize(220, 300);
    panel->show();
    panel->layout()->activate();
    EXPECT_LE(panel->minimumSizeHint().width(), 220);
    for (QPushButton* b : {panel->changeButton(), panel->deleteButton(), panel->renameButton()}) {
        EXPECT_TRUE(panel->rect().contains(b->geometry())) << b->text().toStdString();
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()))
            << b->text().toStdString();
    }
}

// Every button of the panel is a listed side-panel button with a rights rule.
TEST_F(SceneListTest, EveryButtonIsAListedSidePanelButtonWithARule) {
    EXPECT_EQ(test::unlistedSidePanelButtons(*panel, SidePanel::SceneList).toStdString(), "");
}

TEST_F(SceneListTest, RowsFollowTheNamesAndTheUserPermitScheme) {
    host.ini->writeString(QStringLiteral("Scene\\3"), QStringLiteral("UserPower"),
                          QStringLiteral("{Super}"));
    host.ini->writeBool(QStringLiteral("Scene\\12"), QStringLiteral("Button"), true);
    ASSERT_TRUE(panel->loadSceneList(0));
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("2.场景2"), QStringLiteral("3.场景3"),
                                    QStringLiteral("12.场景12")}));
    EXPECT_TRUE(panel->rows()[2].quickButton);

    host.users().CurrentUserMode = 2;
    panel->setViewer([] { return SceneListViewer{.permitNormalUser = true}; });
    ASSERT_TRUE(panel->loadSceneList(0));
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("2.场景2"), QStringLiteral("12.场景12")}));
    EXPECT_FALSE(panel->rows()[2].quickButton);

    // The line after the hidden scene recalls its own scene.
    panel->list()->setCurrentRow(1);
    emulator->resetCounters();
    EXPECT_TRUE(panel->changeToSelected());
    EXPECT_EQ(host.log.back(), QStringLiteral("LoadSceneFromDevice|Group:0  SceneId:12"));
    ASSERT_TRUE(recallsEnded());

    // A super user sees the scene just saved even without the right to it.
    host.users().CurrentUserMode = 1;
    host.ini->writeString(QStringLiteral("Scene\\2"), QStringLiteral("UserPower"),
                          QStringLiteral("{Admin}"));
    panel->setViewer([] { return SceneListViewer{.permitSuperUser = true}; });
    ASSERT_TRUE(panel->loadSceneList(0, 2));
    EXPECT_EQ(lines().first(), QStringLiteral("2.场景2"));
    ASSERT_TRUE(panel->loadSceneList(0));
    EXPECT_EQ(lines().first(), QStringLiteral("3.场景3"));
}

TEST_F(SceneListTest, DeleteAndRenameChangeOnlyTheConsoleData) {
    ASSERT_TRUE(panel->loadSceneList(0));
    panel->list()->setCurrentRow(1);
    prompts->answers = {PromptButton::No};
    EXPECT_FALSE(panel->deleteSelected());
    EXPECT_EQ(lines().size(), 3);
    EXPECT_TRUE(panel->deleteSelected());
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("2.场景2"), QStringLiteral("12.场景12")}));
    EXPECT_FALSE(host.ini->sectionExists(QStringLiteral("Scene\\3")));
    EXPECT_FALSE(host.ini->valueExists(QStringLiteral("Scene\\Names"), QStringLiteral("3")));
    // The controller's copy stays: a recall by number still reaches it.
    EXPECT_FALSE(panel->typeKey(u'3'));
    EXPECT_TRUE(panel->typeKey(u'\r'));
    ASSERT_TRUE(recallsEnded());
    EXPECT_EQ(emulator->state().scenes.count({0, 3}), 1u);

    auto text = std::make_shared<FunctionPromptService>(
        [](const PromptRequest&) { return PromptButton::Yes; },
        [](const TextPromptRequest& r) -> std::optional<QString> {
            EXPECT_EQ(r.caption, QStringLiteral("重命名"));
            EXPECT_EQ(r.label, QStringLiteral("请输入新的名称:"));
            EXPECT_EQ(r.text, QStringLiteral("场景12"));
            return QStringLiteral("入口/大门");
        });
    setPromptService(text);
    panel->list()->setCurrentRow(1);
    EXPECT_TRUE(panel->renameSelected());
    EXPECT_EQ(lines().last(), QStringLiteral("12.入口大门"));
    setPromptService(prompts);

    // Normal users may not change the list.
    panel->setMayEdit([] { return false; });
    prompts->requests.clear();
    EXPECT_FALSE(panel->deleteSelected());
    EXPECT_EQ(prompts->texts(),
              QStringList{QStringLiteral("你的权限不够，只有管理员才可以进行本项操作！")});
}

// Deleting and renaming check the user's right where they run, whatever the panel shows:
// normal users never edit the list, and the stricter permits keep super users out too.
TEST_F(SceneListTest, DeleteAndRenameCheckTheRightOfEachKindOfUser) {
    struct Path {
        const char* name;
        const char* marks;  // per kind of user (testsupport/user_kinds.h)
        bool (SceneListPanel::*run)();
    };
    const Path paths[] = {
        {"delete", "++- +-- ++-", &SceneListPanel::deleteSelected},
        {"rename", "++- +-- ++-", &SceneListPanel::renameSelected},
    };
    QStringList shown;
    int renames = 0;  // each rename gives a new name
    setPromptService(std::make_shared<FunctionPromptService>(
        [&shown](const PromptRequest& r) {
            shown << r.text;
            return PromptButton::Yes;
        },
        [&renames](const TextPromptRequest&) -> std::optional<QString> {
            return QStringLiteral("门厅%1").arg(++renames);
        }));
    // As the console sets it up: normal users may not edit.
    panel->setMayEdit([] { return !userMgr().isNormalUser(); });
    for (const Path& path : paths) {
        for (size_t k = 0; k < kUserKinds.size(); ++k) {
            SCOPED_TRACE(std::string(path.name) + ", " + kUserKinds[k].name);
            const AsUserKind as(kUserKinds[k]);
            ASSERT_TRUE(save(3, QString(), 0, false));
            ASSERT_TRUE(panel->loadSceneList(0));
            const QStringList before = lines();
            panel->list()->setCurrentRow(1);
            shown.clear();
            const bool allowed = admits(path.marks, k);
            EXPECT_EQ((panel.get()->*path.run)(), allowed);
            EXPECT_EQ(lines() != before, allowed) << lines().join(u'|').toStdString();
            EXPECT_EQ(shown.contains(rightsErrorText()), !allowed);
        }
    }
    setPromptService(prompts);
}

TEST_F(SceneListTest, TypedNumbersRecallScenesOneTo255) {
    ASSERT_TRUE(panel->loadSceneList(0));
    QSignalSpy typed(panel.get(), &SceneListPanel::typedNumberChanged);
    EXPECT_FALSE(panel->typeKey(u'1'));
    EXPECT_FALSE(panel->typeKey(u'2'));
    EXPECT_EQ(panel->keyBuffer().text(), QStringLiteral("12"));
    EXPECT_TRUE(panel->typeKey(u'\r'));
    EXPECT_EQ(host.log.back(), QStringLiteral("LoadSceneFromDevice|Group:0  SceneId:12"));
    EXPECT_EQ(typed.last().at(0).toString(), QString());
    ASSERT_TRUE(recallsEnded());

    const struct {
        QString keys;
        int recalled;  // 0: nothing
    } cases[] = {{QStringLiteral("3\r"), 3},    {QStringLiteral("256\r"), 0},
                 {QStringLiteral("0\r"), 0},    {QStringLiteral("1a2\r"), 2},
                 {QStringLiteral("0003\r"), 3}, {QStringLiteral("\r"), 0}};
    for (const auto& c : cases) {
        host.log.clear();
        bool any = false;
        for (QChar k : c.keys)
            any = panel->typeKey(k) || any;
        EXPECT_EQ(any, c.recalled > 0) << c.keys.toStdString();
        if (c.recalled > 0) {
            EXPECT_EQ(host.log.back(),
                      QStringLiteral("LoadSceneFromDevice|Group:0  SceneId:%1").arg(c.recalled));
        }
        ASSERT_TRUE(recallsEnded()) << c.keys.toStdString();
    }

    // Half a second without a key clears the number.
    panel->typeKey(u'1');
    EXPECT_TRUE(panel->keyBuffer().timerActive());
    QTRY_VERIFY_WITH_TIMEOUT(panel->keyBuffer().text().isEmpty(), 2000);
    panel->typeKey(u'2');
    host.log.clear();
    EXPECT_TRUE(panel->typeKey(u'\r'));
    EXPECT_EQ(host.log.back(), QStringLiteral("LoadSceneFromDevice|Group:0  SceneId:2"));
}

// An Enter that recalls nothing says why (it once did nothing without a word): a number that
// is no scene, and an Enter that came after the number was cleared. An Enter long after, or
// one no number went before, says nothing.
TEST_F(SceneListTest, AnEnterThatRecallsNothingSaysWhy) {
    ASSERT_TRUE(panel->loadSceneList(0));
    QSignalSpy refused(panel.get(), &SceneListPanel::typedNumberRefused);
    for (const char* keys : {"256\r", "0\r", "000\r"}) {
        refused.clear();
        for (const char k : std::string_view(keys))
            EXPECT_FALSE(panel->typeKey(QChar::fromLatin1(k))) << keys;
        ASSERT_EQ(refused.count(), 1) << keys;
        EXPECT_EQ(refused.last().at(0).toString(),
                  typedSceneNotValidText(QString::fromLatin1(keys).chopped(1)));
    }
    refused.clear();
    EXPECT_FALSE(panel->typeKey(u'\r'));
    EXPECT_EQ(refused.count(), 0);
    // Late: the number went before its Enter came.
    panel->typeKey(u'1');
    panel->typeKey(u'2');
    QTRY_VERIFY_WITH_TIMEOUT(panel->keyBuffer().text().isEmpty(), 2000);
    host.log.clear();
    EXPECT_FALSE(panel->typeKey(u'\r'));
    EXPECT_TRUE(host.log.isEmpty());
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.last().at(0).toString(), typedSceneLateText(QStringLiteral("12")));
    // Told once: a second Enter says nothing more.
    EXPECT_FALSE(panel->typeKey(u'\r'));
    EXPECT_EQ(refused.count(), 1);
}

TEST_F(SceneListTest, SystemHotKeysRecallTheirSceneWithRightsChecked) {
    host.ini->writeBool(QStringLiteral("Scene\\3"), QStringLiteral("SysHotKey"), true);
    host.ini->writeString(QStringLiteral("Scene\\3"), QStringLiteral("HotKey"),
                          QStringLiteral("Ctrl+F5"));
    host.ini->writeBool(QStringLiteral("Scene\\12"), QStringLiteral("SysHotKey"), true);
    ASSERT_TRUE(panel->loadSceneList(0));
    ASSERT_EQ(hotKeys->count(), 1);
    const GlobalHotKeyItem& item = hotKeys->item(0);
    EXPECT_EQ(item.name, QStringLiteral("Ctrl+F5"));
    EXPECT_EQ(item.shortCut, ShortCut(0x4000 | 0x74));
    EXPECT_EQ(item.tag, 1);
    EXPECT_EQ(backend->registered.back(), std::make_tuple(item.id, 2, 0x74));

    showOnWall({});
    backend->press(item.id);
    EXPECT_EQ(host.log.back(), QStringLiteral("LoadSceneFromDevice|Group:0  SceneId:3"));
    ASSERT_TRUE(recallsEnded());
    EXPECT_EQ(canvasWindows(), kWall);

    host.ini->writeString(QStringLiteral("Scene\\3"), QStringLiteral("UserPower"),
                          QStringLiteral("{Admin}"));
    host.users().CurrentUserMode = 1;
    host.log.clear();
    backend->press(item.id);
    EXPECT_TRUE(host.log.isEmpty());
    EXPECT_EQ(prompts->texts().last(),
              QStringLiteral("你的权限不够，只有管理员才可以进行本项操作！"));

    // A rebuild frees the old hot keys; ids keep counting.
    const int oldId = item.id;
    ASSERT_TRUE(panel->loadSceneList(0));
    EXPECT_EQ(hotKeys->item(0).id, oldId + 1);
    EXPECT_NE(std::find(backend->unregistered.begin(), backend->unregistered.end(), oldId),
              backend->unregistered.end());
}

// A system-wide hot key the system does not give (another program holds it) is said at once;
// one it gives is not mentioned.
TEST_F(SceneListTest, ASystemHotKeyThatCannotBeTakenIsTold) {
    host.ini->writeBool(QStringLiteral("Scene\\3"), QStringLiteral("SysHotKey"), true);
    host.ini->writeString(QStringLiteral("Scene\\3"), QStringLiteral("HotKey"),
                          QStringLiteral("Ctrl+F5"));
    const QString told =
        QStringLiteral("CallScene|") + sceneHotKeyTakenText(QStringLiteral("Ctrl+F5"), 3);
    for (const bool given : {true, false}) {
        SCOPED_TRACE(given ? "given" : "held by another program");
        backend->accept = given;
        host.log.clear();
        ASSERT_TRUE(panel->loadSceneList(0));
        ASSERT_EQ(hotKeys->count(), 1);
        EXPECT_EQ(hotKeys->item(0).registered, given);
        EXPECT_EQ(host.log.contains(told), !given) << host.log.join(u'\n').toStdString();
    }
}

// A stored system hot key that is a typing or editing key alone (Backspace) is not offered to
// the system, and said so, not as held by another program.
TEST_F(SceneListTest, ATypingKeyAsASystemHotKeyIsToldAndNotTaken) {
    host.ini->writeBool(QStringLiteral("Scene\\3"), QStringLiteral("SysHotKey"), true);
    host.ini->writeString(QStringLiteral("Scene\\3"), QStringLiteral("HotKey"),
                          QStringLiteral("Backspace"));
    host.log.clear();
    ASSERT_TRUE(panel->loadSceneList(0));
    ASSERT_EQ(hotKeys->count(), 1);
    EXPECT_FALSE(hotKeys->item(0).registered);
    EXPECT_TRUE(backend->registered.empty());
    EXPECT_TRUE(host.log.contains(QStringLiteral("CallScene|") +
                                  sceneHotKeyTypingKeyText(QStringLiteral("Backspace"), 3)))
        << host.log.join(u'\n').toStdString();
}

TEST_F(SceneListTest, ThirdGenerationTakesTheControllersListAndDropsTheRest) {
    host.generation = 3;
    emulator->state().scenes[{0, 2}].name = QStringLiteral("门厅");
    emulator->state().scenes[{0, 90}].windows = {};
    emulator->state().scenes.erase({0, 3});
    host.ini->writeString(QStringLiteral("Scene\\3"), QStringLiteral("HotKey"),
                          QStringLiteral("F2"));
    ASSERT_TRUE(QFile::exists(root.path() + QStringLiteral("/Sights/0.3.dat")));
    QSignalSpy rebuilt(panel.get(), &SceneListPanel::listRebuilt);
    QSignalSpy notRead(panel.get(), &SceneListPanel::listNotRead);
    ASSERT_TRUE(panel->loadSceneList(0));
    ASSERT_TRUE(pumpUntil([&] { return rebuilt.count() == 1; }, kCompletionWaitMs));
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("2.门厅"), QStringLiteral("12.场景12"),
                                    QStringLiteral("90.场景90")}));
    EXPECT_FALSE(host.ini->sectionExists(QStringLiteral("Scene\\3")));
    EXPECT_FALSE(QFile::exists(root.path() + QStringLiteral("/Sights/0.3.dat")));
    // The plans learn the controller's scenes, ids above 71 included.
    ASSERT_EQ(host.listed.size(), 1u);
    EXPECT_EQ(host.listed[0].first, 0);
    std::bitset<256> expected;
    for (int id : {2, 12, 90})
        expected.set(size_t(id));
    EXPECT_EQ(host.listed[0].second, expected);

    // No answer: the previous list stays, and no plan is removed.
    emulator->faults().setFor(QStringLiteral("RLST"), emu::FaultRule::silent());
    ASSERT_TRUE(panel->loadSceneList(0));
    ASSERT_TRUE(pumpUntil([&] { return notRead.count() == 1; }, kCompletionWaitMs));
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_EQ(lines().size(), 3);
    EXPECT_EQ(host.listed.size(), 1u);
}

TEST(GlobalHotKey, IdsRegistrationAndDispatch) {
    auto b = std::make_unique<ScriptedBackend>();
    ScriptedBackend* backend = b.get();
    GlobalHotKey keys(std::move(b));
    std::vector<int> handled;
    auto handler = [&](const GlobalHotKeyItem& i) { handled.push_back(i.tag); };
    const int first = keys.addHotKey(QStringLiteral("a"), 0x4041, handler, 10).id;
    EXPECT_EQ(first, 1125);
    EXPECT_TRUE(keys.item(0).registered);
    // The same combination twice: only the first holds it.
    const int second = keys.addHotKey(QStringLiteral("b"), 0x4041, handler, 11).id;
    EXPECT_FALSE(keys.findById(second)->registered);
    // No key registers nothing.
    const int none = keys.addHotKey(QStringLiteral("c"), 0, handler, 12).id;
    EXPECT_FALSE(keys.findById(none)->registered);
    EXPECT_EQ(backend->registered.size(), 1u);

    QSignalSpy spy(&keys, &GlobalHotKey::hotKey);
    backend->press(first);
    backend->press(9999);
    EXPECT_EQ(handled, std::vector<int>{10});
    EXPECT_EQ(spy.count(), 1);

    keys.clear();
    EXPECT_EQ(keys.count(), 0);
    EXPECT_EQ(keys.addHotKey(QStringLiteral("d"), 0x70, handler, 0).id, none + 1);
    backend->press(first);
    EXPECT_EQ(handled.size(), 1u);
}

// A key people type or edit text with, pressed alone, would be taken from every program on
// the desktop: such keys are never offered to the system; with Ctrl or Alt, and the function
// and other special keys, they are.
TEST(GlobalHotKey, TypingAndEditingKeysAloneAreNeverRegistered) {
    const struct {
        const char* text;
        bool registered;
    } cases[] = {
        {"Backspace", false}, {"Del", false},      {"Ins", false},        {"Tab", false},
        {"Return", false},    {"Esc", false},      {"Space", false},      {"Home", false},
        {"End", false},       {"PgUp", false},     {"PgDown", false},     {"Left", false},
        {"Down", false},      {"A", false},        {"Shift+A", false},    {"7", false},
        {"Shift+Del", false}, {"Ctrl+Backspace", true}, {"Alt+Del", true}, {"Ctrl+A", true},
        {"F5", true},         {"Shift+F5", true},  {"Pause", true},       {"Ctrl+Alt+Home", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto b = std::make_unique<ScriptedBackend>();
        ScriptedBackend* backend = b.get();
        GlobalHotKey keys(std::move(b));
        const ShortCut key = shortCutFromText(QString::fromLatin1(c.text));
        ASSERT_NE(key, 0);
        const GlobalHotKeyItem& item = keys.addHotKey(QString::fromLatin1(c.text), key, {}, 1);
        EXPECT_EQ(item.registered, c.registered);
        EXPECT_EQ(item.refused, !c.registered);
        EXPECT_EQ(backend->registered.size(), c.registered ? 1u : 0u);
        keys.setShortCut(item.id, key);
        EXPECT_EQ(backend->registered.size(), c.registered ? 2u : 0u);
    }
}

TEST(GlobalHotKey, ShortCutTextsConvertBothWays) {
    const struct {
        QString text;
        ShortCut value;
    } cases[] = {{QStringLiteral("Ctrl+F5"), 0x4074},
                 {QStringLiteral("Alt+Shift+A"), 0xA041},
                 {QStringLiteral("Ctrl+1"), 0x4031},
                 {QStringLiteral("F12"), 0x007B},
                 {QStringLiteral("Ctrl+Alt+Home"), 0xC024},
                 {QString(), 0},
                 {QStringLiteral("Ctrl+"), 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(shortCutFromText(c.text), c.value) << c.text.toStdString();
        if (c.value != 0) {
            EXPECT_EQ(shortCutFromText(shortCutToText(c.value)), c.value);
        }
    }
}

}  // namespace
}  // namespace vx::test
