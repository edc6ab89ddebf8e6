#include "foundation/app/system_error_text.h"
#include "foundation/monitor/com_monitor_form.h"
#include "foundation/app/file_io.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/monitor/monitor_data_list.h"
#include "foundation/monitor/monitor_table_model.h"
#include "foundation/ui/prompt.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <tuple>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>

using namespace vx;

namespace {

struct MonitorFormFixture : ::testing::Test {
    test::TempDataRoot root;
    std::unique_ptr<EncryptIniFile> ini =
        std::make_unique<EncryptIniFile>(root.file("Config/Config.ini"), false);
    std::vector<std::pair<QByteArray, ComType>> deviceSends;
    QByteArrayList wallSends;
    MonitorSendRoute route;
    QString failure;  // what the device send tells (empty: sent)
    bool failLater = false;
    MonitorSendRoute::DeviceSendDone pendingDone;

    void SetUp() override {
        monitorDataList().clear();
        route.supportLargeScr = true;
        route.sendToDevice = [this](const QByteArray& b, ComType k,
                                    MonitorSendRoute::DeviceSendDone done) {
            deviceSends.emplace_back(b, k);
            if (failure.isEmpty() || !failLater)
                done(failure);
            else
                pendingDone = std::move(done);
        };
        route.sendToWall = [this](ComType k, const QByteArray& b) -> std::optional<int> {
            if (k != ComType::ctLargeLeft)
                return std::nullopt;  // the main window has no runtime for it
            wallSends.append(b);
            return 1;
        };
    }
    void TearDown() override {
        if (ComMonitorForm* f = comMonitorForm())
            delete f;
    }
};

TEST_F(MonitorFormFixture, OpensOnceAndLoadsItsSettings) {
    ini->writeString("Monitor", "MonitorData", "\"<REID>\",A1B2");
    ini->writeBool("Monitor", "AscData", true);
    ComMonitorForm* form = showComMonitor(route, ini.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(showComMonitor(route, ini.get()), form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("通讯监视"));
    EXPECT_EQ(form->cbbType->count(), kComTypeCount);
    EXPECT_EQ(form->cbbType->currentIndex(), 0);
    EXPECT_EQ(form->cbbData->count(), 2);
    EXPECT_EQ(form->cbbData->itemText(0), QStringLiteral("<REID>"));
    EXPECT_TRUE(form->chkAscData->isChecked());
    EXPECT_TRUE(form->model().asciiData());
    EXPECT_GE(form->minimumWidth(), 480);

    QPointer<ComMonitorForm> guard(form);
    form->close();  // closing destroys the window
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(comMonitorForm(), nullptr);
}

// The device list names the kinds in the language chosen, also after a switch while the
// monitor is open.
TEST_F(MonitorFormFixture, DeviceListFollowsTheLanguage) {
    for (const auto& [folder, id, controller, wall] :
         {std::tuple{"English", 1033, "Controller", "Display wall"},
          std::tuple{"Chinese", 2052, "控制器", "大屏幕"}})
        root.write(QStringLiteral("Lang/%1/Veltrix.txt").arg(QLatin1String(folder)),
                   QStringLiteral("!LanguageID=%1\r\nSControllerName=%2\r\nSLargeScrName=%3\r\n")
                       .arg(id)
                       .arg(QString::fromUtf8(controller), QString::fromUtf8(wall))
                       .toUtf8());
    LangMgr& manager = getLangManager();
    manager.setLanguagePath(root.file(QStringLiteral("Lang")));
    manager.selectStartLanguage(1033);
    ComMonitorForm* form = showComMonitor(route, ini.get());
    ASSERT_NE(form, nullptr);
    const int wall = form->cbbType->findData(int(ComType::ctLargeScr));
    EXPECT_EQ(form->cbbType->itemText(0), QStringLiteral("Controller"));
    EXPECT_EQ(form->cbbType->itemText(wall), QStringLiteral("Display wall"));
    ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(2052)));
    EXPECT_EQ(form->cbbType->itemText(0), QStringLiteral("控制器"));
    EXPECT_EQ(form->cbbType->itemText(wall), QStringLiteral("大屏幕"));
    ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(1033)));
    EXPECT_EQ(form->cbbType->itemText(0), QStringLiteral("Controller"));
    delete form;
    manager.setLanguagePath(QString());
    resourceTexts().reset();
}

TEST_F(MonitorFormFixture, RecordsShowLiveNewestFirst) {
    ComMonitorForm* form = showComMonitor(route, ini.get());
    addMonitorData(QStringLiteral("->控制器"), QStringLiteral("p"), "<open,1>");
    addMonitorData(QStringLiteral("<-控制器"), QStringLiteral("p"), "<open,OK>");
    EXPECT_EQ(form->lstData->model()->rowCount(), 2);
    EXPECT_EQ(form->model().recordAt(0).data, QByteArray("<open,OK>"));
    form->lstData->selectRow(1);
    form->copySelected();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("3C 6F 70 65 6E 2C 31 3E "));
}

TEST_F(MonitorFormFixture, SendsTypedBytesAndKeepsTheHistory) {
    ComMonitorForm* form = showComMonitor(route, ini.get());
    form->cbbType->setCurrentIndex(toIndex(ComType::ctMatrixVga));
    form->cbbData->setEditText(QStringLiteral("A1 b2 3"));
    EXPECT_TRUE(form->sendTyped());
    ASSERT_EQ(deviceSends.size(), 1u);
    EXPECT_EQ(deviceSends[0].first, QByteArray("\xA1\xB2\x03"));
    EXPECT_EQ(deviceSends[0].second, ComType::ctMatrixVga);
    EXPECT_EQ(ini->readString("Monitor", "MonitorData"), QStringLiteral("\"A1 b2 3\""));

    form->chkAscSend->setChecked(true);
    EXPECT_TRUE(ini->readBool("Monitor", "AscSend", false));
    form->cbbType->setCurrentIndex(toIndex(ComType::ctLargeLeft));
    form->cbbData->setEditText(QStringLiteral("PWR ON"));
    EXPECT_TRUE(form->sendTyped());
    EXPECT_EQ(wallSends, QByteArrayList{"PWR ON"});
    form->cbbType->setCurrentIndex(toIndex(ComType::ctLargeTop));  // no runtime: nothing
    EXPECT_FALSE(form->sendTyped());
    EXPECT_EQ(deviceSends.size(), 1u);

    form->cbbData->setEditText(QString());  // no bytes: nothing happens
    EXPECT_FALSE(form->sendTyped());
    EXPECT_EQ(form->cbbData->count(), 2);
}

TEST_F(MonitorFormFixture, AFrameThatDidNotGoOutShowsOnTheListWithTheReason) {
    struct Case {
        const char* name;
        bool later;  // the device tells after the call returned
        bool sendReturns;
    };
    const Case cases[] = {{"at once", false, false}, {"later", true, true}};
    for (const Case& c : cases) {
        monitorDataList().clear();
        ComMonitorForm* form = showComMonitor(route, ini.get());
        failure = QStringLiteral("not logged in");
        failLater = c.later;
        form->cbbType->setCurrentIndex(toIndex(ComType::ctMatrixDVI));
        form->cbbData->setEditText(QStringLiteral("02 43 03"));
        EXPECT_EQ(form->sendTyped(), c.sendReturns) << c.name;
        if (c.later) {
            EXPECT_EQ(monitorDataList().count(), 0) << c.name;
            ASSERT_TRUE(pendingDone) << c.name;
            pendingDone(failure);
        }
        ASSERT_EQ(monitorDataList().count(), 1) << c.name;
        const MonitorRecord& r = monitorDataList().at(0);
        EXPECT_EQ(r.data, QByteArray("\x02\x43\x03")) << c.name;
        EXPECT_EQ(r.kindText, QStringLiteral("->") + comTypeToStr(ComType::ctMatrixDVI)) << c.name;
        EXPECT_EQ(r.portText, failure) << c.name;
        EXPECT_EQ(form->lstData->model()->rowCount(), 1) << c.name;
    }
    // A frame that went out adds nothing of its own.
    monitorDataList().clear();
    failure.clear();
    ComMonitorForm* form = showComMonitor(route, ini.get());
    form->cbbData->setEditText(QStringLiteral("02 43 03"));
    EXPECT_TRUE(form->sendTyped());
    EXPECT_EQ(monitorDataList().count(), 0);
}

TEST_F(MonitorFormFixture, StopTimerSavesClearsAndLock) {
    bool stopped = false;
    ComMonitorForm* form = showComMonitor(route, ini.get(), [&](bool s) { stopped = s; });
    form->chkStopTimer->setChecked(true);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(ini->readBool("Monitor", "StopTimer", false));

    addMonitorData(QStringLiteral("k"), QStringLiteral("p"), "abc");
    form->chooseSaveFile = [this] { return root.file("monitor.txt"); };
    EXPECT_TRUE(form->saveRecords());
    EXPECT_TRUE(root.read("monitor.txt").endsWith("[k][p] 61 62 63 \r\n"));
    form->chooseSaveFile = [] { return QString(); };
    EXPECT_FALSE(form->saveRecords());

    form->chkLock->setChecked(true);
    addMonitorData(QStringLiteral("k"), QStringLiteral("p"), "def");
    EXPECT_EQ(form->lstData->model()->rowCount(), 1);
    form->chkLock->setChecked(false);
    EXPECT_EQ(form->lstData->model()->rowCount(), 2);

    auto previous = setPromptService(std::make_shared<FunctionPromptService>(
        [](const PromptRequest&) { return PromptButton::No; }));
    form->clearRecords();
    EXPECT_EQ(monitorDataList().count(), 2);
    setPromptService(std::make_shared<FunctionPromptService>(
        [](const PromptRequest&) { return PromptButton::Yes; }));
    form->clearRecords();
    EXPECT_EQ(monitorDataList().count(), 0);
    EXPECT_EQ(form->lstData->model()->rowCount(), 0);
    setPromptService(previous);
}

// A save that cannot write says which file and why; the file that was there stays.
TEST_F(MonitorFormFixture, AFailedSaveIsToldAndKeepsTheFileThere) {
    ComMonitorForm* form = showComMonitor(route, ini.get());
    addMonitorData(QStringLiteral("k"), QStringLiteral("p"), "abc");
    QStringList told;
    auto previous = setPromptService(std::make_shared<FunctionPromptService>(
        [&](const PromptRequest& r) {
            told << r.text;
            return r.defaultButton;
        }));
    root.write("out/monitor.txt", "kept");
    const QString file = root.file("out/monitor.txt");
    form->chooseSaveFile = [&] { return file; };
    for (const int error : {ENOSPC, EACCES}) {
        told.clear();
        injectWriteFailureForTests(root.file("out"), error);
        EXPECT_FALSE(form->saveRecords());
        injectWriteFailureForTests(root.file("out"), 0);
        EXPECT_EQ(root.read("out/monitor.txt"), "kept");
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(file)) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(systemErrorText(error)))
            << told[0].toStdString();
    }
    setPromptService(previous);
}

}  // namespace
