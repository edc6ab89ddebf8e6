#include "codecs/panel/decoder_source_panel.h"
#include "codecs/panel/decoder_panel_actions.h"
#include "codecs/sources/dec_source.h"
#include "foundation/lang/text_table.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QSet>
#include <QTimer>
#include <functional>

namespace vx::codecs {
namespace {

DecSource* addSource(DecSourceMgr& m, const QString& id, const QString& name, const QString& ip) {
    auto s = std::make_unique<DecSource>(id);
    s->setDispName(name);
    s->ip = ip;
    return m.localSources.add(std::move(s));
}

// Sources: 0 "Gate", 1 "Lobby", 2 (no name, address 10.0.0.9), 3 "Gate West".
class DecoderPanel : public ::testing::Test {
protected:
    void SetUp() override {
        gate =
            addSource(m, QStringLiteral("{A}"), QStringLiteral("Gate"), QStringLiteral("10.0.0.1"));
        lobby = addSource(m, QStringLiteral("{B}"), QStringLiteral("Lobby"),
                          QStringLiteral("10.0.0.2"));
        bare = addSource(m, QStringLiteral("{C}"), QString(), QStringLiteral("10.0.0.9"));
        west = addSource(m, QStringLiteral("{D}"), QStringLiteral("Gate West"),
                         QStringLiteral("10.0.0.4"));
        DecSourceNode* outside = m.localNode.addChild();
        outside->name = QStringLiteral("Outside");
        outside->sources = {gate, west};
        DecSourceNode* north = outside->addChild();
        north->name = QStringLiteral("North");
        m.localNode.addChild()->name = QStringLiteral("Empty");
        m.localNode.sources = {lobby, bare};
        panel.build(m);
    }

    QString currentText() const {
        const QTreeWidgetItem* item = panel.DecTreeList->currentItem();
        return item ? item->text(0) : QStringLiteral("<none>");
    }

    DecSourceMgr m;
    DecSource *gate, *lobby, *bare, *west;
    DecoderSourcePanel panel;
};

TEST(FindDecSource, WalksTheListAsTheModeSays) {
    DecSourceMgr m;
    int n = 0;
    for (const char* name : {"cam a", "door", "Cam B", "yard", "CAM c"})
        addSource(m, QStringLiteral("{%1}").arg(++n), QString::fromLatin1(name), QString());
    const DecSourceList& list = m.localSources;
    struct Case {
        QString text;
        int focused;
        DecSearchMode mode;
        int found;
    };
    const Case cases[] = {
        {QStringLiteral("cam"), 3, DecSearchMode::fromFirst, 0},
        {QStringLiteral("cam"), 2, DecSearchMode::fromFocused, 2},
        {QStringLiteral("cam"), 3, DecSearchMode::fromFocused, 4},
        {QStringLiteral("cam"), 2, DecSearchMode::next, 4},
        {QStringLiteral("cam"), 4, DecSearchMode::next, 0},  // wraps
        {QStringLiteral("cam"), 2, DecSearchMode::previous, 0},
        {QStringLiteral("cam"), 0, DecSearchMode::previous, 4},  // wraps backwards
        {QStringLiteral("door"), 1, DecSearchMode::next, -1},    // only the focused one matches
        {QStringLiteral("zzz"), 0, DecSearchMode::fromFirst, -1},
        {QString(), 0, DecSearchMode::fromFirst, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findDecSource(list, c.text, c.focused, c.mode), c.found)
            << c.text.toStdString() << " from " << c.focused << " mode " << int(c.mode);
    }
    EXPECT_EQ(findDecSource(DecSourceList(), QStringLiteral("cam"), 0, DecSearchMode::fromFirst),
              -1);
}

TEST_F(DecoderPanel, GroupsComeFirstThenTheRootsOwnSources) {
    QTreeWidget* t = panel.DecTreeList;
    ASSERT_EQ(t->topLevelItemCount(), 4);
    EXPECT_EQ(t->topLevelItem(0)->text(0), QStringLiteral("Outside"));
    EXPECT_EQ(t->topLevelItem(1)->text(0), QStringLiteral("Empty"));
    EXPECT_EQ(t->topLevelItem(1)->childCount(), 0);  // an empty group still shows
    EXPECT_EQ(t->topLevelItem(2)->text(0), QStringLiteral("Lobby"));
    EXPECT_EQ(t->topLevelItem(3)->text(0), QString());  // the stored name, even when empty
    const QTreeWidgetItem* outside = t->topLevelItem(0);
    ASSERT_EQ(outside->childCount(), 3);
    EXPECT_EQ(outside->child(0)->text(0), QStringLiteral("North"));  // sub-groups first
    EXPECT_EQ(outside->child(1)->text(0), QStringLiteral("Gate"));
    EXPECT_TRUE(outside->isExpanded());
}

TEST_F(DecoderPanel, GroupNodesAreNoSource) {
    panel.DecTreeList->setCurrentItem(panel.DecTreeList->topLevelItem(0));
    EXPECT_EQ(panel.selectedSource(), nullptr);
    panel.DecTreeList->setCurrentItem(panel.DecTreeList->topLevelItem(2));
    EXPECT_EQ(panel.selectedSource(), lobby);
}

TEST_F(DecoderPanel, TheSearchFindsASourceWithoutANameByItsAddress) {
    EXPECT_TRUE(panel.search(QStringLiteral("10.0.0.9"), DecSearchMode::fromFirst));
    EXPECT_EQ(panel.selectedSource(), bare);
    EXPECT_TRUE(panel.search(QStringLiteral("gate"), DecSearchMode::next));
    EXPECT_EQ(panel.selectedSource(), west);
    EXPECT_TRUE(panel.search(QStringLiteral("gate"), DecSearchMode::next));
    EXPECT_EQ(panel.selectedSource(), gate);
}

TEST_F(DecoderPanel, TypingRunsOneSearchAfterTheLastKey) {
    QSignalSpy fired(panel.tmrDecFilterDelay, &QTimer::timeout);
    QTest::keyClicks(panel.edtDecSrcFilter, QStringLiteral("lob"));
    EXPECT_TRUE(panel.tmrDecFilterDelay->isActive());
    EXPECT_EQ(panel.selectedSource(), nullptr);
    ASSERT_TRUE(fired.wait(2000));
    QTest::qWait(DecoderSourcePanel::kFilterDelayMs + 50);
    EXPECT_EQ(fired.count(), 1);
    EXPECT_EQ(panel.selectedSource(), lobby);
}

TEST_F(DecoderPanel, KeysOfTheFilterBox) {
    QSignalSpy activated(&panel, &DecoderSourcePanel::activated);
    panel.edtDecSrcFilter->setText(QStringLiteral("   "));
    QTest::keyClick(panel.edtDecSrcFilter, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(panel.selectedSource(), nullptr);  // blanks search nothing
    EXPECT_EQ(activated.count(), 0);
    panel.edtDecSrcFilter->setText(QStringLiteral("gate"));
    QTest::keyClick(panel.edtDecSrcFilter, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(panel.selectedSource(), gate);
    QTest::keyClick(panel.edtDecSrcFilter, Qt::Key_Down);
    EXPECT_EQ(panel.selectedSource(), west);
    QTest::keyClick(panel.edtDecSrcFilter, Qt::Key_Up);
    EXPECT_EQ(panel.selectedSource(), gate);
    // Plain Enter puts the focused source on the wall, even with an empty filter.
    panel.edtDecSrcFilter->clear();
    QTest::keyClick(panel.edtDecSrcFilter, Qt::Key_Return);
    EXPECT_EQ(activated.count(), 1);
}

TEST_F(DecoderPanel, SourcesTheWallShowsAreRed) {
    QSet<QString> used{lobby->idStr()};
    panel.sourcesInUse = [&used] { return used; };
    panel.refreshInUse();
    const QTreeWidget* t = panel.DecTreeList;
    EXPECT_EQ(t->topLevelItem(2)->foreground(0).color(), QColor(Qt::red));
    EXPECT_NE(t->topLevelItem(3)->foreground(0).color(), QColor(Qt::red));
    // A refresh touches only the sources that came into use or left it.
    used = {lobby->idStr(), QStringLiteral("{NOT-LISTED}")};
    int touched = 0;
    const QMetaObject::Connection c = QObject::connect(
        t->model(), &QAbstractItemModel::dataChanged, [&touched] { ++touched; });
    panel.refreshInUse();
    EXPECT_EQ(touched, 0);
    QObject::disconnect(c);
    panel.sourcesInUse = {};
    panel.refreshInUse();
    EXPECT_NE(t->topLevelItem(2)->foreground(0).color(), QColor(Qt::red));
    // Built anew: what is in use is painted again.
    used = {lobby->idStr()};
    panel.sourcesInUse = [&used] { return used; };
    panel.build(m);
    EXPECT_EQ(t->topLevelItem(2)->foreground(0).color(), QColor(Qt::red));
}

// A catalogue past a site's size is built over several turns of the window's loop: the list
// shows what it showed until the new nodes take its place in one piece, groups open and the
// sources in use red; a later build drops one under way, and so does a list replaced
// meanwhile (its replacer builds again).
TEST_F(DecoderPanel, ALargeCatalogueIsBuiltOverSeveralTurns) {
    DecSourceMgr large;
    const int count = DecoderSourcePanel::kBuildAtOnce + 1;
    DecSourceNode* group = large.localNode.addChild();
    group->name = QStringLiteral("Wing");
    for (int i = 0; i < count; ++i) {
        DecSource* s = addSource(large, QStringLiteral("{L%1}").arg(i), QStringLiteral("Cam %1").arg(i),
                                 QStringLiteral("10.1.0.1"));
        (i < 10 ? group->sources : large.localNode.sources).push_back(s);
    }
    panel.sourcesInUse = [] { return QSet<QString>{QStringLiteral("{L3}"), QStringLiteral("{L20}")}; };
    const QTreeWidget* t = panel.DecTreeList;
    const int before = t->topLevelItemCount();
    int built = 0;
    panel.buildLater(large, [&built] { ++built; });
    EXPECT_TRUE(panel.building());
    EXPECT_EQ(t->topLevelItemCount(), before);
    ASSERT_TRUE(vx::test::pumpUntil([&] { return !panel.building(); }, 30000));
    EXPECT_EQ(built, 1);
    ASSERT_EQ(t->topLevelItemCount(), 1 + count - 10);
    const QTreeWidgetItem* wing = t->topLevelItem(0);
    EXPECT_EQ(wing->text(0), QStringLiteral("Wing"));
    EXPECT_EQ(wing->childCount(), 10);
    EXPECT_TRUE(wing->isExpanded());
    EXPECT_EQ(wing->child(3)->foreground(0).color(), QColor(Qt::red));
    EXPECT_EQ(t->topLevelItem(11)->text(0), QStringLiteral("Cam 20"));
    EXPECT_EQ(t->topLevelItem(11)->foreground(0).color(), QColor(Qt::red));
    EXPECT_NE(t->topLevelItem(12)->foreground(0).color(), QColor(Qt::red));

    // A build asked for while one runs takes its place; a list replaced meanwhile ends it.
    int first = 0, second = 0;
    panel.buildLater(large, [&first] { ++first; });
    panel.buildLater(large, [&second] { ++second; });
    ASSERT_TRUE(vx::test::pumpUntil([&] { return !panel.building(); }, 30000));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    panel.buildLater(large, [&first] { ++first; });
    const std::unique_ptr<DecSource> taken = large.localSources.takeAt(0);
    ASSERT_TRUE(vx::test::pumpUntil([&] { return !panel.building(); }, 30000));
    EXPECT_EQ(first, 0);
}

TEST_F(DecoderPanel, DoubleClickOnASourceAsksForIt) {
    QSignalSpy activated(&panel, &DecoderSourcePanel::activated);
    Q_EMIT panel.DecTreeList->itemDoubleClicked(panel.DecTreeList->topLevelItem(0), 0);
    EXPECT_EQ(activated.count(), 0);
    Q_EMIT panel.DecTreeList->itemDoubleClicked(panel.DecTreeList->topLevelItem(2), 0);
    EXPECT_EQ(activated.count(), 1);
}

}  // namespace
}  // namespace vx::codecs

namespace vx::codecs {
namespace {

TEST_F(DecoderPanel, PropertiesAreOfferedForASourceOnly) {
    QSignalSpy asked(&panel, &DecoderSourcePanel::propertiesRequested);
    QTreeWidget* t = panel.DecTreeList;
    t->setCurrentItem(t->topLevelItem(0));  // the group "Outside"
    panel.updatePopup();
    EXPECT_FALSE(panel.btnDecSourceProp->isEnabled());
    panel.btnDecSourceProp->trigger();
    EXPECT_EQ(asked.count(), 0);
    t->setCurrentItem(t->topLevelItem(2));  // "Lobby"
    panel.updatePopup();
    EXPECT_TRUE(panel.btnDecSourceProp->isEnabled());
    panel.btnDecSourceProp->trigger();
    EXPECT_EQ(asked.count(), 1);
    const QStringList texts = [&] {
        QStringList l;
        for (const QAction* a : panel.pmDecSource->actions())
            l << a->text();
        return l;
    }();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("改名"), QStringLiteral("属性"), QString(),
                                  QStringLiteral("同步轮巡"), QStringLiteral("开启轮巡")}));
}

TEST_F(DecoderPanel, ThePopupServesAnotherListsLeafUntilItOpensOverTheTreeAgain) {
    QSignalSpy asked(&panel, &DecoderSourcePanel::propertiesRequested);
    QTreeWidget* t = panel.DecTreeList;
    t->setCurrentItem(t->topLevelItem(0));  // a group: nothing of its own to show
    panel.preparePopupForOtherList(false);
    EXPECT_FALSE(panel.btnDecSourceProp->isEnabled());
    panel.preparePopupForOtherList(true);
    EXPECT_TRUE(panel.popupForOtherList());
    EXPECT_TRUE(panel.btnDecSourceProp->isEnabled());
    EXPECT_TRUE(panel.actRename->isEnabled());
    panel.btnDecSourceProp->trigger();  // the other list's leaf is the owner's to look up
    EXPECT_EQ(asked.count(), 1);
    panel.updatePopup();
    EXPECT_FALSE(panel.popupForOtherList());
    panel.btnDecSourceProp->trigger();
    EXPECT_EQ(asked.count(), 1);
}

TEST_F(DecoderPanel, RenamingTheFocusedNodeChangesTheCatalogueAndTheNodeText) {
    QTreeWidget* t = panel.DecTreeList;
    QTreeWidgetItem* outside = t->topLevelItem(0);
    struct Case {
        const char* what;
        QTreeWidgetItem* item;
        QString current;
        std::function<QString()> stored;
    };
    const Case cases[] = {
        {"a root source", t->topLevelItem(2), QStringLiteral("Lobby"),
         [&] { return lobby->storedName(); }},
        {"a source in a group", outside->child(1), QStringLiteral("Gate"),
         [&] { return gate->storedName(); }},
        {"a source shown by its address", t->topLevelItem(3), QStringLiteral("10.0.0.9"),
         [&] { return bare->storedName(); }},
        {"a root group", t->topLevelItem(1), QStringLiteral("Empty"),
         [&] { return m.localNode.nodes[1]->name; }},
        {"a group inside a group", outside->child(0), QStringLiteral("North"),
         [&] { return m.localNode.nodes[0]->nodes[0]->name; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t->setCurrentItem(c.item);
        panel.updatePopup();
        EXPECT_TRUE(panel.actRename->isEnabled());
        EXPECT_EQ(panel.focusedNodeName(), c.current);
        const QString text = QStringLiteral("Renamed ") + c.current;
        ASSERT_TRUE(panel.renameFocusedNode(text));
        EXPECT_EQ(c.stored(), text);
        EXPECT_EQ(c.item->text(0), text);
    }
    // A name that only repeats the identifier is not kept; the node shows the empty name.
    t->setCurrentItem(t->topLevelItem(2));
    ASSERT_TRUE(panel.renameFocusedNode(QStringLiteral("{B}")));
    EXPECT_EQ(t->topLevelItem(2)->text(0), QString());
    EXPECT_EQ(lobby->dispName(), QStringLiteral("10.0.0.2"));

    // Names changed elsewhere reach the node texts.
    west->setDispName(QStringLiteral("West gate"));
    panel.refreshNames();
    EXPECT_EQ(outside->child(2)->text(0), QStringLiteral("West gate"));

    t->setCurrentItem(nullptr);
    panel.updatePopup();
    EXPECT_FALSE(panel.actRename->isEnabled());
    EXPECT_FALSE(panel.renameFocusedNode(QStringLiteral("x")));
}

TEST_F(DecoderPanel, ACatalogueKeptOnAServerIsNotRenamedHere) {
    auto s = std::make_unique<DecSource>(QStringLiteral("{S}"));
    s->setDispName(QStringLiteral("Server camera"));
    DecSource* camera = m.serverSources.add(std::move(s));
    DecSourceNode* group = m.serverNode.addChild();
    group->name = QStringLiteral("Server group");
    m.serverNode.sources = {camera};
    m.serverMode = true;
    panel.build(m);
    QTreeWidget* t = panel.DecTreeList;
    ASSERT_EQ(t->topLevelItemCount(), 2);
    for (QTreeWidgetItem* item : {t->topLevelItem(0), t->topLevelItem(1)}) {
        t->setCurrentItem(item);
        panel.updatePopup();
        EXPECT_FALSE(panel.actRename->isEnabled());
        EXPECT_FALSE(panel.renameFocusedNode(QStringLiteral("x")));
    }
    EXPECT_EQ(camera->storedName(), QStringLiteral("Server camera"));
    EXPECT_EQ(group->name, QStringLiteral("Server group"));
}

TEST(DecoderPanelTexts, PropertyBoxesShowNoPassword) {
    struct Case {
        QString address;
        int port;
        QString name;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("10.0.0.7"), 554, QStringLiteral("Gate"),
         QStringLiteral("视频源: 10.0.0.7\r\n端口: 554\r\n显示名: Gate")},
        {QStringLiteral("rtsp://admin:s3cr:et@10.0.0.7:554/live"), 0, QString(),
         QStringLiteral("视频源: rtsp://admin:***@10.0.0.7:554/live\r\n端口: 0\r\n"
                        "显示名: rtsp://admin:***@10.0.0.7:554/live")},
        {QStringLiteral("rtsp://viewer@10.0.0.8/live?a=b:c@d"), 0, QStringLiteral("Yard"),
         QStringLiteral("视频源: rtsp://viewer@10.0.0.8/live?a=b:c@d\r\n端口: 0\r\n显示名: Yard")},
    };
    for (const Case& c : cases) {
        DecSource s(QStringLiteral("{X}"));
        s.ip = c.address;
        s.port = c.port;
        s.password = QStringLiteral("never-shown");
        s.setDispName(c.name);
        EXPECT_EQ(decSourcePropertiesText(s), c.expected) << c.address.toStdString();
        EXPECT_FALSE(decSourcePropertiesText(s).contains(QStringLiteral("never-shown")));
        EXPECT_FALSE(decSourcePropertiesText(s).contains(QStringLiteral("s3cr")));
    }
}

TEST(DecoderPanelRules, CameraGroupsAfterADoubleClick) {
    struct Case {
        bool decoder, stream, localPlayback;
        CameraGroupsAfter after;
    };
    const Case cases[] = {
        {true, false, false, CameraGroupsAfter::leave},
        {true, true, false, CameraGroupsAfter::leave},
        {false, true, false, CameraGroupsAfter::show},
        {false, true, true, CameraGroupsAfter::show},
        {false, false, true, CameraGroupsAfter::leave},
        {false, false, false, CameraGroupsAfter::hideForGood},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cameraGroupsAfterActivation(c.decoder, c.stream, c.localPlayback), c.after)
            << c.decoder << c.stream << c.localPlayback;
}

TEST(DecoderPanelRules, SynchronousCyclingWaitsForTheIpCycleAndSaysWhenItIsMissing) {
    QStringList said;
    SynCycleSteps s;
    bool running = true;
    bool hasDialog = false;
    s.ipSceneCycleRunning = [&] { return running; };
    s.showInformation = [&](const QString& t) { said << t; };
    s.showSynCycleDialog = [&] {
        said << QStringLiteral("dialog");
        return hasDialog;
    };
    s.notAvailable = [&] { said << QStringLiteral("not available"); };
    runSynCycleCommand(s);
    running = false;
    runSynCycleCommand(s);
    hasDialog = true;
    runSynCycleCommand(s);
    EXPECT_EQ(said, (QStringList{QStringLiteral("解码卡轮巡开启中，请先停止轮巡．"),
                                 QStringLiteral("dialog"), QStringLiteral("not available"),
                                 QStringLiteral("dialog")}));
    // In the operator's language: an English console once told it in Chinese.
    said.clear();
    running = true;
    setBuiltInTextLanguage(1033);
    runSynCycleCommand(s);
    setBuiltInTextLanguage(2052);
    EXPECT_EQ(said, QStringList{QStringLiteral("The decoder card tour is running; stop it first.")});
}

TEST(DecoderPanelRules, CatalogueEditorFlow) {
    struct Case {
        const char* name;
        bool admin;
        std::optional<bool> editor;
        bool serverMode;
        std::optional<QString> fetchFailure;
        QStringList expected;
    };
    const QString rights = QStringLiteral("你的权限不够，只有管理员才可以进行本项操作！");
    const Case cases[] = {
        {"not an administrator",
         false,
         true,
         false,
         std::nullopt,
         {QStringLiteral("error:") + rights}},
        {"no editor in this console",
         true,
         std::nullopt,
         false,
         std::nullopt,
         {QStringLiteral("editor"), QStringLiteral("not available")}},
        {"cancelled", true, false, true, std::nullopt, {QStringLiteral("editor")}},
        {"local mode stores nothing here",
         true,
         true,
         false,
         std::nullopt,
         {QStringLiteral("editor"), QStringLiteral("reload")}},
        {"server fetched",
         true,
         true,
         true,
         std::nullopt,
         {QStringLiteral("editor"), QStringLiteral("fetch"), QStringLiteral("save catalogue"),
          QStringLiteral("save servers"), QStringLiteral("reload")}},
        {"server failed with a text",
         true,
         true,
         true,
         QStringLiteral("timed out"),
         {QStringLiteral("editor"), QStringLiteral("fetch"), QStringLiteral("error:timed out"),
          QStringLiteral("reload")}},
        {"server failed without a text",
         true,
         true,
         true,
         QString(),
         {QStringLiteral("editor"), QStringLiteral("fetch"), QStringLiteral("save catalogue"),
          QStringLiteral("save servers"), QStringLiteral("reload")}},
    };
    for (const Case& c : cases) {
        QStringList done;
        CatalogueEditorSteps s;
        s.isAdmin = [&] { return c.admin; };
        s.showError = [&](const QString& t) { done << QStringLiteral("error:") + t; };
        s.showEditor = [&] {
            done << QStringLiteral("editor");
            return c.editor;
        };
        s.notAvailable = [&] { done << QStringLiteral("not available"); };
        s.serverMode = [&] { return c.serverMode; };
        s.fetchServer = [&] {
            done << QStringLiteral("fetch");
            return c.fetchFailure;
        };
        s.saveCatalogue = [&] { done << QStringLiteral("save catalogue"); };
        s.saveServers = [&] { done << QStringLiteral("save servers"); };
        s.reload = [&] { done << QStringLiteral("reload"); };
        runCatalogueEditor(s);
        EXPECT_EQ(done, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace vx::codecs
