// The output map: cell numbering across groups, the offered outputs, duplicates, defaults and
// the dialog against the controller emulator.

#include "settings/ctrl_link.h"
#include "settings/output_map.h"
#include "settings/output_map_form.h"
#include "settings/settings_fixture.h"

#include <QListWidget>
#include <functional>
#include <memory>
#include <QPushButton>

namespace vx {
namespace {

TEST(OutputMap, CellsOutputsAndChecks) {
    OutputMapModel twoGroups({1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 0, 0}, {2, 2, 0, 0});
    EXPECT_EQ(twoGroups.cellIndex(1, 1, 0), 6);  // 4 + 2
    EXPECT_EQ(twoGroups.outputAt(1, 1, 0), 7);
    EXPECT_EQ(twoGroups.cellIndex(2, 0, 0), std::nullopt);  // a group with no rows
    const QList<int> offered = twoGroups.freeOutputs();
    EXPECT_EQ(offered.first(), 255);
    EXPECT_EQ(offered.value(1), 9);
    EXPECT_EQ(offered.size(), 1 + 120);

    OutputMapModel dup({2, 255, 2, 3}, {2, 0, 0, 0}, {2, 0, 0, 0});
    EXPECT_EQ(dup.firstDuplicate(), 2);
    ASSERT_TRUE(dup.assign(0, 1, 0, 255));
    EXPECT_EQ(dup.firstDuplicate(), std::nullopt);  // 255 may repeat
    EXPECT_FALSE(dup.assign(0, 0, 0, 129));
    EXPECT_FALSE(dup.assign(0, 2, 0, 1));  // no such row

    OutputMapModel defaults({9, 9, 9, 9, 9, 9, 9, 9}, {2, 2, 0, 0}, {2, 2, 0, 0});
    defaults.restoreDefaults();
    EXPECT_EQ(defaults.entries(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));

    // A cell beyond the entries read is added (and so checked and sent); beyond 1,024 never.
    OutputMapModel short_({1, 2}, {2, 0, 0, 0}, {2, 0, 0, 0});
    ASSERT_TRUE(short_.assign(0, 1, 1, 2));
    EXPECT_EQ(short_.entries(), (QList<int>{1, 2, 255, 2}));
    EXPECT_EQ(short_.firstDuplicate(), 2);
    OutputMapModel big({}, {40, 0, 0, 0}, {40, 0, 0, 0});
    EXPECT_EQ(big.cellIndex(0, 25, 23), 1023);
    EXPECT_EQ(big.cellIndex(0, 25, 24), std::nullopt);
    EXPECT_FALSE(big.assign(0, 39, 39, 1));
    OutputMapModel bad({0, 300}, {1, 0, 0, 0}, {2, 0, 0, 0});
    EXPECT_EQ(bad.firstInvalid(), 0);
}

class OutputMapDialog : public test::SettingsTest {
protected:
    void TearDown() override {
        form.reset();
        link.reset();
        test::SettingsTest::TearDown();
    }
    // The dialog over a 2x2 wall whose controller holds outputs 1 to 4, once it read them.
    void open() {
        state().outputMap = {1, 2, 3, 4};
        link = std::make_unique<CtrlLink>(*magr, magr.get());
        OutChlCfgForm::Walls walls;
        walls.rows = {2, 0, 0, 0};
        walls.columns = {2, 0, 0, 0};
        form = std::make_unique<OutChlCfgForm>(walls, *link);
        ASSERT_TRUE(test::eventually([&] { return form->ready() && !link->busy(); }));
    }
    std::unique_ptr<CtrlLink> link;
    std::unique_ptr<OutChlCfgForm> form;
};

TEST_F(OutputMapDialog, EditsSendsAndRefusesDuplicates) {
    ASSERT_NO_FATAL_FAILURE(open());
    OutChlCfgForm& form = *this->form;
    EXPECT_EQ(form.lbOutputs->item(1)->text(), QStringLiteral("输出5"));
    // A duplicate blocks OK.
    form.lbOutputs->setCurrentRow(0);  // no output
    ASSERT_TRUE(form.assignFromList(0, 0, 0));
    EXPECT_FALSE(form.assignFromList(0, 0, 1));  // the list was refilled: nothing chosen
    form.lbOutputs->setCurrentRow(0);
    ASSERT_TRUE(form.assignFromList(0, 0, 1));
    form.lbOutputs->setCurrentRow(1);  // output 1 is free again
    ASSERT_EQ(form.lbOutputs->currentItem()->data(Qt::UserRole).toInt(), 1);
    ASSERT_TRUE(form.assignFromList(0, 1, 0));
    ASSERT_TRUE(form.model()->assign(0, 1, 1, 1));
    EXPECT_FALSE(form.confirm());
    EXPECT_EQ(prompts.shown.value(0), QStringLiteral("E:输出通道 1 被重复关联，请重新设置！"));
    ASSERT_TRUE(form.model()->assign(0, 1, 1, 7));
    // The snapshot hook gets the map once the controller took it; a hook that could not
    // store it is said.
    QList<QList<int>> stored;
    SnapshotHooks hooks;
    hooks.outputMap = [&](const OutputMap& m) {
        stored << m.values;
        return false;
    };
    form.setSnapshotHooks(hooks);
    ASSERT_TRUE(form.confirm());
    ASSERT_TRUE(test::eventually([&] { return form.result() == QDialog::Accepted; }));
    EXPECT_EQ(state().outputMap, (std::vector<int>{255, 255, 1, 7}));
    EXPECT_EQ(stored, (QList<QList<int>>{{255, 255, 1, 7}}));
    EXPECT_TRUE(prompts.shown.last().startsWith(QStringLiteral("W:")));
}

// A map write a stopped controller takes without answering is told, not taken for done, and
// sent once: the controller carries out every copy it got when it resumes.
TEST_F(OutputMapDialog, AWriteLeftUnansweredIsToldAndSentOnce) {
    ASSERT_NO_FATAL_FAILURE(open());
    OutChlCfgForm& form = *this->form;
    emulator->faults().setFor(QStringLiteral("wotm"), emu::FaultRule::answerLost());
    ASSERT_TRUE(form.model()->assign(0, 1, 1, 7));
    ASSERT_TRUE(form.confirm());
    ASSERT_TRUE(test::eventually([&] { return !prompts.shown.isEmpty(); }, 30000));
    EXPECT_TRUE(prompts.shown[0].startsWith(QStringLiteral("E:")));
    EXPECT_TRUE(prompts.shown[0].contains(QStringLiteral("wotm"))) << prompts.shown[0].toStdString();
    EXPECT_NE(form.result(), QDialog::Accepted);
    emulator->faults().clear();  // resumed
    test::pumpUntil([] { return false; }, 300);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("wotm")), 1);
}

// What the dialog tells, per controller state: it shows the map a controller gave; a
// controller that refuses the read has no map; one that does not answer was not read; in
// demo mode nothing is asked. No state shows a map it did not read.
struct MapOpening {
    const char* name;
    std::function<void(emu::ControllerEmulator&, DeviceMagr&)> controller;
    int readsSent;         // "rotm" frames the controller received
    const char* told;      // the box, empty for none
    bool mapShown;
};

class OutputMapOpening : public test::SettingsTest,
                         public ::testing::WithParamInterface<MapOpening> {};

TEST_P(OutputMapOpening, TellsWhatTheControllerSaid) {
    const MapOpening& c = GetParam();
    state().outputMap = {1, 2, 3, 4};
    c.controller(*emulator, *magr);
    CtrlLink link(*magr, magr.get());
    OutChlCfgForm::Walls walls;
    walls.rows = {2, 0, 0, 0};
    walls.columns = {2, 0, 0, 0};
    OutChlCfgForm form(walls, link);
    if (c.readsSent > 0) {
        ASSERT_TRUE(test::eventually([&] { return form.ready() || !prompts.shown.isEmpty(); }));
    }
    ASSERT_TRUE(test::eventually([&] { return !link.busy(); }));
    EXPECT_EQ(emulator->frameCount(QStringLiteral("rotm")), c.readsSent);
    EXPECT_EQ(form.ready(), c.mapShown);
    EXPECT_EQ(form.btnOK->isEnabled(), c.mapShown);
    EXPECT_EQ(form.lbOutputs->count() > 0, c.mapShown);
    if (c.mapShown) {
        EXPECT_EQ(form.model()->entries(), (QList<int>{1, 2, 3, 4}));
    }
    EXPECT_EQ(prompts.shown, *c.told ? QStringList{QString::fromUtf8(c.told)} : QStringList())
        << prompts.shown.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    States, OutputMapOpening,
    ::testing::Values(
        MapOpening{"Answering", [](emu::ControllerEmulator&, DeviceMagr&) {}, 1, "", true},
        MapOpening{"WithoutMap",
                   [](emu::ControllerEmulator& e, DeviceMagr&) { e.state().outputMap.clear(); },
                   1, "E:该设备不支持此功能！", false},
        MapOpening{"Refusing",
                   [](emu::ControllerEmulator& e, DeviceMagr&) {
                       e.faults().setFor(QStringLiteral("rotm"), emu::FaultRule::refused());
                   },
                   1, "E:该设备不支持此功能！", false},
        MapOpening{"Silent",
                   [](emu::ControllerEmulator& e, DeviceMagr&) {
                       e.faults().setGlobal(emu::FaultRule::silent());
                   },
                   1, "E:读取信息失败，请检查通讯设置与连接！", false},
        MapOpening{"Demo",
                   [](emu::ControllerEmulator&, DeviceMagr& m) {
                       m.setOfflineMode(true);
                       m.setDemoChosen(true);
                   },
                   0, "", false}),
    [](const ::testing::TestParamInfo<MapOpening>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace vx
