// The camera placement setup: adding placements and its checks, the catalogue's cameras,
// makers, the file on OK, the page's values, page errors and city lookups.
#include "maps/web/web_gis_engine_form.h"

#include "geocoder_fake/geocoder_fake.h"

#include "maps/web/camera_placements.h"
#include "maps/web/geocoder.h"
#include "maps/web/map_poller.h"
#include "maps/web/map_status_bar.h"
#include "maps/web/stub_map_page.h"
#include "maps/web/fake_map_page.h"
#include "testsupport/event_wait.h"
#include "testsupport/recording_prompts.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <atomic>
#include <latch>

using namespace vx;
using namespace vx::maps;
using vx::maps::fakes::FakeMapPage;

namespace {

}  // namespace

// Drives WebGisEngineForm through its accessors with a fake map page, recorded prompts and a
// temporary data root. The form loads its files first, then fills the grid and the page; values
// typed into its fields become grid rows through addPlacement, and accept checks the grid and
// writes the placement file. Tests look at the grid, the prompts, the status bar and the page's
// loaded contents to follow this path. A file the form should find has to be written before the
// form is made, and a test normally waits for loading to end before touching the form.
struct SetupForm : ::testing::Test {
    vx::test::TempDataRoot root;
    std::shared_ptr<vx::test::RecordingPrompts> prompts = std::make_shared<vx::test::RecordingPrompts>();
    std::shared_ptr<PromptService> previous;
    FakeMapPage* page = nullptr;
    std::unique_ptr<WebGisEngineForm> form;

    void SetUp() override {
        previous = setPromptService(prompts);
        root.write(QStringLiteral("WebGIS/baiduMap.dat"), stubMapPageTemplate());
    }
    void TearDown() override {
        form.reset();
        setPromptService(previous);
    }
    // Loading finishes after the constructor returns, hence the wait. A timeout leaves only this
    // helper, and the calling test runs on. On a second call the new form is built before the old
    // one is destroyed.
    void open(const QList<CameraCandidate>& catalogue = {}) {
        form = std::make_unique<WebGisEngineForm>(catalogue, fakes::fakeMapPageFactory(&page));
        ASSERT_TRUE(vx::test::pumpUntil([&] { return !form->loading(); }, 30000));
    }
    // Only these four fields are set here; a test that cares about the maker, port or login sets
    // them separately.
    void fill(const QString& name, const QString& ip, const QString& lng, const QString& lat) {
        form->nameEdit()->setText(name);
        form->ipBox()->setEditText(ip);
        form->lngEdit()->setText(lng);
        form->latEdit()->setText(lat);
    }
};


// The setup opens without a loop of its own (the window's thread runs on, and with it what
// the accessibility bridge asks while the setup is open), modal to the window that opened
// it; a second opening brings the open one forward, and it goes when it closes.
TEST_F(SetupForm, OpensWithoutWaitingAndGoesWhenClosed) {
    QWidget window;
    window.show();
    bool returned = false;
    bool ranWhileOpening = false;
    // A zero timer fires only when events are processed. If the call below ran its own loop, this
    // would run before returned is set, and its reject() would also end that loop instead of
    // leaving the test stuck. Otherwise it runs in the pumpUntil further down and closes the setup
    // there.
    QTimer::singleShot(0, [&] {
        ranWhileOpening = !returned;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* f = qobject_cast<WebGisEngineForm*>(top); f && f->isVisible())
                f->reject();
        }
    });
    QPointer<WebGisEngineForm> first =
        showWebGisEngineForm({}, &window, fakes::fakeMapPageFactory(&page));
    returned = true;
    ASSERT_TRUE(first);
    EXPECT_TRUE(vx::test::pumpUntil([&] { return !first || first->isHidden(); }, 30000));
    EXPECT_FALSE(ranWhileOpening) << "the setup ran a loop of its own while it was open";
    EXPECT_TRUE(vx::test::pumpUntil([&] { return first.isNull(); }, 30000));

    // A local pointer, not the fixture's form: a setup opened this way is deleted after closing
    // and must not also be owned by a unique_ptr.
    QPointer<WebGisEngineForm> form = showWebGisEngineForm({}, &window, fakes::fakeMapPageFactory(&page));
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowModality(), Qt::WindowModal);
    EXPECT_EQ(showWebGisEngineForm({}, &window, fakes::fakeMapPageFactory(&page)), form.data());
    form->reject();
    EXPECT_TRUE(vx::test::eventually([&] { return form.isNull(); }, 30000));
}

TEST_F(SetupForm, AddChecksInOrderAndAddsTheRowAsTyped) {
    open();
    struct Case {
        const char* name;
        const char* ip;
        const char* lng;
        const char* lat;
        const char* message;
    };
    // Each entry blanks one field. A single space counts as empty, and a missing longitude and a
    // missing latitude share one message.
    const Case refused[] = {
        {" ", "1.1.1.1", "1", "2", "摆放点不能为空!"},
        {"a", " ", "1", "2", "设备IP地址不能为空!"},
        {"a", "1.1.1.1", "", "2", "经纬度不能为空!"},
        {"a", "1.1.1.1", "1", " ", "经纬度不能为空!"},
    };
    for (const Case& c : refused) {
        prompts->requests.clear();
        fill(QString::fromUtf8(c.name), QString::fromUtf8(c.ip), QString::fromUtf8(c.lng),
             QString::fromUtf8(c.lat));
        EXPECT_FALSE(form->addPlacement()) << c.message;
        EXPECT_EQ(prompts->texts(), QStringList{QString::fromUtf8(c.message)});
    }
    fill(QStringLiteral(" 东门 "), QStringLiteral("10.0.0.1"), QStringLiteral("116.4"), QStringLiteral("39.9"));
    form->factoryBox()->setCurrentIndex(1);
    ASSERT_TRUE(form->addPlacement());
    // Same coordinates, other camera: refused; same camera elsewhere: refused.
    prompts->requests.clear();
    // Each attempt repeats one half of the stored row: first its coordinates with a new IP, then
    // its IP at 116.5. Neither adds a row, so the count stays at one.
    fill(QStringLiteral("b"), QStringLiteral("10.0.0.2"), QStringLiteral("116.4"), QStringLiteral("39.9"));
    EXPECT_FALSE(form->addPlacement());
    fill(QStringLiteral("b"), QStringLiteral("10.0.0.1"), QStringLiteral("116.5"), QStringLiteral("39.9"));
    EXPECT_FALSE(form->addPlacement());
    EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("该经纬度处已经摆放设备!"),
                                             QStringLiteral("同一个IPC设备，不可以放在两个摆放点!\rIP：10.0.0.1")}));
    const QList<CameraPlacement> rows = form->placements();
    ASSERT_EQ(rows.size(), 1);
    // Index 1 of the maker box is stored as HKNetSDK, the SDK name, and the name keeps its outer
    // spaces. The last two texts were not entered here; they are the form's starting engine and
    // city.
    EXPECT_EQ(rows[0], (CameraPlacement{QStringLiteral("10.0.0.1"), QStringLiteral(" 东门 "),
                                        QStringLiteral("116.4"), QStringLiteral("39.9"),
                                        QStringLiteral("HKNetSDK"), {}, {}, {}, QStringLiteral("百度"),
                                        QStringLiteral("北京")}));
}

TEST_F(SetupForm, CatalogueCamerasAndMakersFillNoLogins) {
    open({{1, QStringLiteral("cam1"), QStringLiteral("10.0.0.1"), QStringLiteral("8000"),
           QStringLiteral("u1"), QStringLiteral("p1"), QStringLiteral("HKNetSDK")},
          {2, QStringLiteral("other"), QStringLiteral("10.0.0.2"), QStringLiteral("1"), {}, {},
           QStringLiteral("ONVIF")},
          {3, QStringLiteral("cam3"), QStringLiteral("10.0.0.3"), QStringLiteral("37777"),
           QStringLiteral("u3"), QStringLiteral("p3"), QStringLiteral("DHNetSDK")}});
    // The ONVIF camera is left out, so index 1 holds the camera with id 3, and its text is built
    // from that id, not from its place in the list.
    ASSERT_EQ(form->ipBox()->count(), 2);
    EXPECT_EQ(form->ipBox()->itemText(1), QStringLiteral("3. cam3"));
    // Fields start empty; a maker chosen for a typed address fills its port only.
    EXPECT_TRUE(form->userEdit()->text().isEmpty());
    EXPECT_TRUE(form->passwordEdit()->text().isEmpty());
    form->ipBox()->setEditText(QStringLiteral("10.9.9.9"));
    // The typed address matches no catalogue camera, so only the maker's port, 37777, is filled
    // in; the login of cam3, which has the same maker, must not be carried over.
    form->chooseFactory(0);
    EXPECT_EQ(form->portEdit()->text(), QStringLiteral("37777"));
    EXPECT_TRUE(form->userEdit()->text().isEmpty());
    EXPECT_TRUE(form->passwordEdit()->text().isEmpty());
    // A camera of the list fills its own values; a maker chosen then changes nothing else.
    form->ipBox()->setCurrentIndex(1);
    form->chooseCamera(1);
    EXPECT_EQ(form->nameEdit()->text(), QStringLiteral("cam3"));
    EXPECT_EQ(form->factoryBox()->currentIndex(), 0);
    EXPECT_EQ(form->userEdit()->text(), QStringLiteral("u3"));
    // Index 1 is a different maker, yet the port stays at cam3's 37777 because the selected
    // camera's own values take precedence.
    form->chooseFactory(1);
    EXPECT_EQ(form->portEdit()->text(), QStringLiteral("37777"));
    form->lngEdit()->setText(QStringLiteral("1"));
    form->latEdit()->setText(QStringLiteral("2"));
    ASSERT_TRUE(form->addPlacement());
    EXPECT_EQ(form->placements()[0].ip, QStringLiteral("10.0.0.3"));
    EXPECT_EQ(form->placements()[0].password, QStringLiteral("p3"));
    // The password is not shown in the list.
    EXPECT_EQ(form->grid()->item(0, 7)->text(), QStringLiteral("******"));
}

TEST_F(SetupForm, OkRefusesRepeatedIpsAndWritesMakersBySdkName) {
    open();
    fill(QStringLiteral("a"), QStringLiteral("10.0.0.1"), QStringLiteral("1"), QStringLiteral("1"));
    form->factoryBox()->setCurrentIndex(1);
    ASSERT_TRUE(form->addPlacement());
    fill(QStringLiteral("b"), QStringLiteral("10.0.0.2"), QStringLiteral("2"), QStringLiteral("2"));
    form->factoryBox()->setCurrentIndex(-1);
    form->factoryBox()->setEditText(QString());
    ASSERT_TRUE(form->addPlacement());
    form->grid()->item(1, 4)->setText(QStringLiteral("XYZ"));
    // Editing a cell in place can repeat an IP: OK says which rows and writes nothing.
    form->grid()->item(1, 0)->setText(QStringLiteral("10.0.0.1"));
    prompts->requests.clear();
    form->accept();
    // Still zero: the refused accept() did not finish the dialog, so the grid can be corrected and
    // OK tried again.
    EXPECT_EQ(form->result(), 0);
    ASSERT_EQ(prompts->requests.size(), 1u);
    EXPECT_TRUE(prompts->requests[0].text.contains(QStringLiteral("第1行与第2行：10.0.0.1")));
    EXPECT_FALSE(readCameraPlacements().exists);
    form->grid()->item(1, 0)->setText(QStringLiteral("10.0.0.2"));
    form->accept();
    EXPECT_EQ(form->result(), int(QDialog::Accepted));
    const PlacementsRead back = readCameraPlacements();
    ASSERT_EQ(back.rows.size(), 2);
    // The file holds SDK names while the grid shows labels: HKNetSDK comes back as 海康 below. XYZ
    // matches no maker and passes both ways unchanged.
    EXPECT_EQ(back.rows[0].factory, QStringLiteral("HKNetSDK"));
    EXPECT_EQ(back.rows[1].factory, QStringLiteral("XYZ"));
    // Opened again, the rows come back with the maker's name shown.
    open();
    EXPECT_EQ(form->grid()->rowCount(), 2);
    EXPECT_EQ(form->grid()->item(0, 4)->text(), QStringLiteral("海康"));
    EXPECT_EQ(form->grid()->item(1, 4)->text(), QStringLiteral("XYZ"));
}

TEST_F(SetupForm, BadOrRepeatingFilesAreReportedNotRaised) {
    // The IPC element is not closed, so parsing fails: the grid stays empty, one prompt appears
    // and the original bytes are kept under the .bad name.
    root.write(QStringLiteral("WebGIS/WebMapIPC.dat"), "<Data><IPC IPC_IP=\"1\"></Data>");
    open();
    EXPECT_EQ(form->grid()->rowCount(), 0);
    ASSERT_EQ(prompts->requests.size(), 1u);
    EXPECT_TRUE(prompts->requests[0].text.startsWith(QStringLiteral("摆放文件不是有效的XML")));
    EXPECT_EQ(root.read(QStringLiteral("WebGIS/WebMapIPC.dat.bad")), QByteArray("<Data><IPC IPC_IP=\"1\"></Data>"));

    prompts->requests.clear();
    // This file parses, so the repeated address does not cost any rows: both are loaded and a
    // single prompt names the IP.
    root.write(QStringLiteral("WebGIS/WebMapIPC.dat"),
               "<Data><IPC IPC_IP=\"1\" IPC_Addr=\"a\"/><IPC IPC_IP=\"1\" IPC_Addr=\"b\"/></Data>");
    open();
    EXPECT_EQ(form->grid()->rowCount(), 2);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("摆放文件中设备IP地址重复：1")});
}

TEST_F(SetupForm, ADamagedScrambledFileIsNamedWhereItWasKept) {
    // The scrambled container's magic, then bytes that do not inflate.
    root.write(QStringLiteral("WebGIS/WebMapIPC.dat"),
               QByteArray::fromHex("0CD28A36") + QByteArray(64, '\x5A'));
    open();
    EXPECT_EQ(form->grid()->rowCount(), 0);
    ASSERT_EQ(prompts->requests.size(), 1u);
    const QString text = prompts->requests[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("摆放文件已损坏"))) << text.toStdString();
    // The message names the copy that exists, and no line and column of an XML reader.
    const QString marker = QStringLiteral("已另存为");
    ASSERT_GE(text.indexOf(marker), 0) << text.toStdString();
    // The path runs from the marker to the end of the message, less one closing character.
    const QString kept = text.mid(text.indexOf(marker) + marker.size()).chopped(1);
    EXPECT_TRUE(kept.contains(QStringLiteral("WebMapIPC.dat.damaged-"))) << kept.toStdString();
    EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("第0行")));
    // The damaged file was moved, not copied, so nothing remains under the original name; the .bad
    // name belongs to the XML failure.
    EXPECT_FALSE(QFileInfo::exists(root.file(QStringLiteral("WebGIS/WebMapIPC.dat"))));
    EXPECT_FALSE(QFileInfo::exists(root.file(QStringLiteral("WebGIS/WebMapIPC.dat.bad"))));
}

TEST_F(SetupForm, PageValuesFillTheStatusAndCoordinatesAndErrorsShowOnce) {
    open();
    ASSERT_EQ(page->pages.size(), 1);
    EXPECT_TRUE(page->pages[0].contains("showSet=true"));
    // Three pairs of longitude and latitude: the pointer's current position, the end of a drag,
    // and a click. The drag pair starts empty.
    QHash<QString, QString> v{{QStringLiteral("jingdutemp"), QStringLiteral("116.1")},
                              {QStringLiteral("weidutemp"), QStringLiteral("39.1")},
                              {QStringLiteral("dragendjingdu"), QString()},
                              {QStringLiteral("dragendweidu"), QString()},
                              {QStringLiteral("jingdu"), QStringLiteral("116.2")},
                              {QStringLiteral("weidu"), QStringLiteral("39.2")}};
    form->showPageValues(v);
    EXPECT_EQ(form->statusBar()->panel(1), QStringLiteral("当前：经度(lng)：116.1  纬度(lat)：39.1"));
    // An empty drag pair leaves the coordinate fields alone. The click pair 116.2, 39.2 is already
    // present, yet panel 3 does not show it until the second call, which adds the drag pair.
    EXPECT_TRUE(form->lngEdit()->text().isEmpty());
    EXPECT_FALSE(form->statusBar()->panel(3).startsWith(QStringLiteral("点击")));
    v[QStringLiteral("dragendjingdu")] = QStringLiteral("116.3");
    v[QStringLiteral("dragendweidu")] = QStringLiteral("39.3");
    form->showPageValues(v);
    EXPECT_EQ(form->lngEdit()->text(), QStringLiteral("116.3"));
    EXPECT_EQ(form->latEdit()->text(), QStringLiteral("39.3"));
    EXPECT_EQ(form->statusBar()->panel(2), QStringLiteral("拖动：经度(lng)：116.3  纬度(lat)：39.3"));
    EXPECT_EQ(form->statusBar()->panel(3), QStringLiteral("点击：经度(lng)：116.2  纬度(lat)：39.2"));

    // Only the first page error raises a prompt; the second just changes the text in panel 3, so a
    // page that fails repeatedly does not pile up message boxes.
    Q_EMIT page->pageError(QStringLiteral("boom"));
    Q_EMIT page->pageError(QStringLiteral("boom again"));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("地图页面出错：boom")});
    EXPECT_EQ(form->statusBar()->panel(3), QStringLiteral("地图页面出错：boom again"));
}

TEST_F(SetupForm, PollRunsOnlyWhileShownAndPointedAt) {
    open();
    bool over = false;
    // Replaces the pointer test, so the result does not depend on where the mouse is. The lambda
    // refers to the local over, so hide() must have stopped the polling before this function ends.
    form->poller()->setPointerCheck([&] { return over; });
    EXPECT_FALSE(form->poller()->timerActive());
    form->show();
    EXPECT_TRUE(form->poller()->timerActive());
    // One read after showing and the load; none while the pointer is elsewhere.
    EXPECT_TRUE(vx::test::pumpUntil([&] { return page->reads >= 1; }, 10000));
    // Lets reads already under way finish before the idle count is taken; the next five intervals
    // must then add none.
    vx::test::pumpUntil([] { return false; }, 3 * MapPoller::kIntervalMs);
    const int idle = page->reads;
    vx::test::pumpUntil([] { return false; }, 5 * MapPoller::kIntervalMs);
    EXPECT_EQ(page->reads, idle);
    over = true;
    EXPECT_TRUE(vx::test::pumpUntil([&] { return page->reads >= idle + 3; }, 10000));
    form->hide();
    EXPECT_FALSE(form->poller()->timerActive());
}

TEST_F(SetupForm, CityLookupGoesToTheGeocoderOnlyForTheFirstEngine) {
    geofake::GeocoderFake peer;
    // Port 0 lets the system choose a free port, so the address is known only now and goes into
    // Setting.ini before the form is made.
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    peer.setCity(QStringLiteral("上海"), {QStringLiteral("121.5"), QStringLiteral("31.2")});
    root.write(QStringLiteral("Config/Setting.ini"),
               QStringLiteral("[WebMap]\r\nGeocoderUrl=%1\r\n").arg(peer.url()).toUtf8());
    open();
    form->cityBox()->setEditText(QStringLiteral(" "));
    // A blank city starts no request and gives no prompt either: the list checked below holds only
    // the engine message.
    form->loadCity();
    EXPECT_FALSE(form->geocoder()->busy());
    form->cityBox()->setEditText(QStringLiteral("上海"));
    form->engineBox()->setCurrentIndex(2);
    form->loadCity();
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("不支持所选的地图引擎。")});
    form->engineBox()->setCurrentIndex(0);
    form->loadCity();
    ASSERT_TRUE(vx::test::pumpUntil([&] { return page->pages.size() == 2; }, 30000));
    EXPECT_TRUE(page->pages[1].contains("cLng=121.5, cLat=31.2"));

    // A failed lookup prompts and keeps the current page. The count of two includes the earlier
    // engine message, which was not cleared.
    peer.setHttpStatus(503);
    form->loadCity();
    ASSERT_TRUE(vx::test::pumpUntil([&] { return prompts->requests.size() == 2; }, 30000));
    EXPECT_EQ(prompts->texts().last(), QStringLiteral("获取城市经纬度失败!"));
    EXPECT_EQ(page->pages.size(), 2);
}

// The files are read by a loader that waits until the test lets it go.
struct HeldLoader {
    // Single use: once counted down a latch stays open, so each held read needs its own
    // HeldLoader.
    std::latch go{1};
    // Atomic because the loader runs away from the test's thread; run on that thread, go.wait()
    // would block before the test could release it.
    std::atomic<int> ended{0};
    // The returned function keeps this, so the HeldLoader must live until ended is raised; after
    // that only the local result is used.
    WebMapFilesLoader loader() {
        return [this](const WebMapFileWants& wants) {
            go.wait();
            WebMapFiles files = readWebMapFiles(wants);
            ++ended;
            return files;
        };
    }
};

TEST_F(SetupForm, OpensBusyBeforeTheFilesAreReadAndFillsWhenTheyAre) {
    const QList<CameraPlacement> rows{
        {QStringLiteral("10.0.0.1"), QStringLiteral("东门"), QStringLiteral("116.4"),
         QStringLiteral("39.9"), QStringLiteral("HKNetSDK"), {}, {}, {}, {}, {}},
        {QStringLiteral("10.0.0.2"), QStringLiteral("北门"), QStringLiteral("116.5"),
         QStringLiteral("39.8"), QStringLiteral("DHNetSDK"), {}, {}, {}, {}, {}}};
    ASSERT_TRUE(writeCameraPlacements(rows));
    HeldLoader held;
    // open() cannot be used, since it waits for a load that is held here.
    form = std::make_unique<WebGisEngineForm>(QList<CameraCandidate>{},
                                              fakes::fakeMapPageFactory(&page), nullptr,
                                              held.loader());
    auto* ok = form->findChild<QPushButton*>(QStringLiteral("btnOK"));
    ASSERT_NE(ok, nullptr);
    // Open and busy: nothing read yet, OK and the list's buttons off.
    EXPECT_TRUE(form->loading());
    EXPECT_EQ(form->statusBar()->panel(3), QStringLiteral("正在读取地图页面和摄像机摆放文件，请稍候..."));
    EXPECT_EQ(form->grid()->rowCount(), 0);
    EXPECT_TRUE(page->pages.isEmpty());
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(form->findChild<QPushButton*>(QStringLiteral("btnNew"))->isEnabled());
    // OK meanwhile would write the empty grid over the file: it does nothing.
    form->accept();
    EXPECT_EQ(readCameraPlacements(cameraPlacementPath()).rows.size(), 2);
    EXPECT_TRUE(prompts->requests.empty());

    held.go.count_down();
    ASSERT_TRUE(vx::test::pumpUntil([&] { return !form->loading(); }, 30000));
    EXPECT_EQ(form->grid()->rowCount(), 2);
    EXPECT_EQ(form->placements(), rows);
    ASSERT_EQ(page->pages.size(), 1);
    EXPECT_TRUE(page->pages[0].contains("showSet=true"));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_NE(form->statusBar()->panel(3), QStringLiteral("正在读取地图页面和摄像机摆放文件，请稍候..."));
}

TEST_F(SetupForm, ClosedOrGoneBeforeTheFilesAreReadItDoesNothingMore) {
    // A file that would be reported when read.
    root.write(QStringLiteral("WebGIS/WebMapIPC.dat"),
               "<Data><IPC IPC_IP=\"1\" IPC_Addr=\"a\"/><IPC IPC_IP=\"1\" IPC_Addr=\"b\"/></Data>");
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "closed");
        prompts->requests.clear();
        HeldLoader held;
        form = std::make_unique<WebGisEngineForm>(QList<CameraCandidate>{},
                                                  fakes::fakeMapPageFactory(&page), nullptr,
                                                  held.loader());
        form->reject();
        if (destroyed)
            form.reset();
        held.go.count_down();
        ASSERT_TRUE(vx::test::pumpUntil([&] { return held.ended.load() == 1; }, 30000));
        // ended rises before the loader returns, so reaching 1 does not mean the result was
        // delivered; the extra 100 ms gives it time to arrive.
        vx::test::pumpUntil([] { return false; }, 100);  // what would be delivered, is
        EXPECT_TRUE(prompts->requests.empty());
        // A closed form still exists and must have stayed empty; after reset() there is no form
        // left to ask.
        if (!destroyed) {
            EXPECT_EQ(form->grid()->rowCount(), 0);
            EXPECT_TRUE(page->pages.isEmpty());
        }
    }
}
