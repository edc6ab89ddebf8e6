// Lists a site grows, in the dialogs over the console's main window, as the operator meets
// them: the main window shown with its idle update ticking every 100 ms (the rights rules
// looking for the side panels' widgets), the dialog opened over it from the turning loop,
// its list painted, scrolled to its end and one of its cells edited, the dialog left open for
// a second of idle updates, then closed. The shared stall probe (a 1 ms timer on the window's
// thread) gives the longest stall at ten times a site and at a site's size, measured in the
// same run, and their ratio (goal: under 100 ms at both; a ratio over 4 names a cost that
// grows faster than the list).
//
// BM_DecoderCatalogueSaved: the decoder source editor's OK over a catalogue of 100,000 sources
// (10,000 at a site's size) with the navigation bar's decoder panel shown: the files written,
// then the catalogue read again and the panel built anew as the window does after the editor,
// until the panel shows every source.
//
// BM_AlarmLinkageDialogOpens: the alarm configuration dialog "功能参数配置" on its alarm tab
// with 768 linkage entries (76 at a site's size) over 4 alarm hosts of 16 inputs, 512 cameras
// and 32 inputs to link and 200 plans; the device cell of the last entry is edited.

#include "alarms/alarm_config_dialog.h"
#include "bench_support.h"
#include "codecs/panel/decoder_source_panel.h"
#include "codecs/source_editor/decoder_source_form.h"
#include "codecs/sources/catalogue_files.h"
#include "foundation/app/data_root.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "main/services/catalogue_sources.h"
#include "main/connection/controller_info.h"
#include "main/shell/main_window.h"
#include "main/shell/window_ui_state.h"
#include "main/support/process_state.h"
#include "testsupport/temp_data_root.h"
#include "toolkit_start.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <memory>
#include <optional>
#include <string>

namespace {

using namespace vx;
using namespace vx::alarms;

constexpr int kEntries = 768;
constexpr int kCameras = 512;
constexpr int kInputs = 32;
constexpr int kPlans = 200;
constexpr int kDeviceColumn = 2;

// The console's main window over a data root of its own, shown, with its idle update.
class ShownMainWindow {
public:
    ShownMainWindow() {
        test::freeProcessState();
        test::writeEdition(root_, [](OEMConfig& e) {
            e.supportVNC = false;
            e.supportLocPlay = true;
        });
        window_ = std::make_unique<MainWindow>();
        ui_ = std::make_unique<WindowUiState>(*window_, info_);
        window_->resize(1366, 768);
        window_->show();
        bench::turnFor(300);
    }
    ~ShownMainWindow() {
        ui_.reset();
        window_.reset();
        test::freeProcessState();
    }
    MainWindow& window() { return *window_; }

private:
    test::TempDataRoot root_;
    ControllerInfo info_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<WindowUiState> ui_;
};

AlarmConfig linkageEntries(int entries) {
    AlarmConfig config;
    for (int h = 0; h < 4; ++h) {
        HostInfo host;
        host.hostName = QStringLiteral("Host %1").arg(h + 1);
        host.host = QStringLiteral("10.0.9.%1").arg(h + 1);
        host.alarmInPortNum = 16;
        config.hosts.push_back(host);
    }
    for (int i = 0; i < entries; ++i) {
        AlarmCfgItem e;
        e.alarmHostName = config.hosts[std::size_t(i % 4)].hostName;
        e.alarmInPortNum = i / 4 % 16;
        e.sourceType = QLatin1String(kSourceIpc);
        e.deviceIP = QStringLiteral("10.1.%1.%2").arg(i % kCameras / 250).arg(i % kCameras % 250 + 1);
        e.sceneId = 1 + i % 50;
        config.items.push_back(e);
    }
    return config;
}

AlarmDialogContext linkageContext() {
    AlarmDialogContext c;
    std::vector<DeviceCandidate> devices;
    for (int i = 0; i < kCameras; ++i)
        devices.push_back({true, QStringLiteral("Camera %1").arg(i + 1),
                           QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250 + 1), 8000,
                           QStringLiteral("admin"), QString(), 1, QStringLiteral("HKNetSDK")});
    for (int i = 0; i < kInputs; ++i)
        devices.push_back({false, QStringLiteral("VGA %1").arg(i + 1),
                           QStringLiteral("InCard_%1.0").arg(i + 1), i + 1, {}, {}, 0, {}});
    c.devices = buildDeviceList(devices);
    std::vector<PlanCandidate> plans;
    for (int i = 0; i < kPlans; ++i)
        plans.push_back({QStringLiteral("Plan %1").arg(i + 1),
                         QStringLiteral("{%1-0000-0000-0000-000000000000}").arg(i, 8, 10, QLatin1Char('0'))});
    c.plans = buildPlanList(plans);
    c.screenCount = 16;
    return c;
}

std::string openAlarmDialog(int entries, bench::StallProbe& probe) {
    ShownMainWindow shown;
    const AlarmConfig config = linkageEntries(entries);
    std::unique_ptr<AlarmConfigDialog> dialog;
    probe.setPhase("open");
    probe.startTicking();
    QTimer::singleShot(0, [&] {
        dialog = std::make_unique<AlarmConfigDialog>(config, linkageContext(), &shown.window());
        dialog->tabs()->setCurrentIndex(1);
        probe.setPhase("made");
        QTimer::singleShot(20, [&] {
            dialog->show();
            probe.setPhase("shown");
        });
    });
    const bool opened = bench::turnUntil(
        [&] { return dialog && dialog->isVisible() && dialog->linkTree()->topLevelItemCount() == entries; },
        600000);
    probe.setPhase("idle updates");
    bench::turnFor(1000);
    if (!opened)
        return "the dialog did not open with every entry";
    QTreeWidget& list = *dialog->linkTree();
    probe.setPhase("scrolled");
    list.scrollToBottom();
    bench::turnFor(100);
    probe.setPhase("cell edited");
    QTreeWidgetItem* last = list.topLevelItem(entries - 1);
    list.setCurrentItem(last, kDeviceColumn);  // the cell's editor opens
    bench::turnFor(100);
    const auto* editor = list.viewport()->findChild<QComboBox*>();
    const bool edited = editor && editor->count() == kCameras + kInputs + 1 &&
                        last->text(kDeviceColumn) == editor->currentText();
    probe.setPhase("closed");
    dialog.reset();
    bench::turnFor(100);
    return edited ? std::string() : "the device cell of the last entry did not open its choices";
}

// The catalogue's files of `sources` sources (a tenth of them in ten groups) below the data
// root's configuration folder.
bool storeCatalogue(int sources, EncryptIniFile& config) {
    codecs::DecSourceMgr catalogue;
    for (int g = 0; g < 10; ++g)
        catalogue.localNode.addChild()->title = QStringLiteral("Group %1").arg(g + 1);
    for (int i = 0; i < sources; ++i) {
        auto s = std::make_unique<codecs::DecSource>();
        s->ip = QStringLiteral("10.%1.%2.%3").arg(i / 62500).arg(i / 250 % 250).arg(i % 250 + 1);
        s->setDispName(QStringLiteral("Camera %1").arg(i + 1));
        codecs::DecSource* added = catalogue.localSources.add(std::move(s));
        (i % 10 == 0 ? catalogue.localNode.nodes[std::size_t(i / 10 % 10)]->sources
                     : catalogue.localNode.sources)
            .push_back(added);
    }
    return codecs::saveToLegacyFiles(catalogue, config, QStringLiteral("DEC"),
                                     appFile(QStringLiteral("Config")));
}

std::string saveCatalogue(int sources, bench::StallProbe& probe) {
    test::TempDataRoot root;
    EncryptIniFile config(root.file(QStringLiteral("Config/Config.ini")), false);
    if (!QDir().mkpath(root.file(QStringLiteral("Config"))) || !storeCatalogue(sources, config))
        return "the catalogue could not be stored";
    CatalogueSources catalogue;
    bool read = false;
    catalogue.loadLater(config, [&read] { read = true; });
    QWidget bar;
    auto* panel = new codecs::DecoderSourcePanel(&bar);
    bar.resize(300, 700);
    panel->resize(300, 700);
    bar.show();
    const auto shown = [&] {
        return !catalogue.loading() && !panel->building() &&
               panel->DecTreeList->topLevelItemCount() == 10 + sources - sources / 10;
    };
    if (!bench::turnUntil([&] { return read; }, 120000))
        return "the catalogue was not read";
    panel->buildLater(catalogue.catalogue());
    if (!bench::turnUntil(shown, 120000))
        return "the panel did not show the catalogue";
    // The operator has looked through the list: the view laid its rows out.
    panel->DecTreeList->scrollToBottom();
    bench::turnFor(100);
    panel->DecTreeList->scrollToTop();
    bench::turnFor(100);
    codecs::StrmMediaSrvMgr servers;
    codecs::DecoderSourceForm editor(catalogue.catalogue(), &catalogue.factories(), servers,
                                     &config, appFile(QStringLiteral("Config")));
    editor.show();
    bench::turnFor(200);
    std::optional<bool> stored;
    QObject::connect(&editor, &codecs::DecoderSourceForm::storeEnded,
                     [&stored](bool ok) { stored = ok; });
    probe.setPhase("OK");
    probe.startTicking();
    // OK; once the files are written the window reads the catalogue again and builds its panel.
    QTimer::singleShot(0, [&] { editor.btnOk->click(); });
    if (!bench::turnUntil([&] { return stored.has_value(); }, 120000) || !*stored)
        return "the editor did not store the catalogue";
    probe.setPhase("read again");
    catalogue.loadLater(config, [&] {
        probe.setPhase("panel built");
        panel->buildLater(catalogue.catalogue());
    });
    const bool again = bench::turnUntil([&] { return !catalogue.loading() && shown(); }, 120000);
    probe.setPhase("shown");
    panel->DecTreeList->scrollToBottom();
    bench::turnFor(100);
    if (!again || catalogue.catalogue().localSources.count() != sources)
        return "the catalogue was not read and shown again";
    return {};
}

void BM_DecoderCatalogueSaved(benchmark::State& state) {
    bench::startToolkitAsTheConsoleDoes();
    bench::stallAtTenthAndFull(state, 100000, saveCatalogue);
    state.counters["sources"] = 100000;
}
BENCHMARK(BM_DecoderCatalogueSaved)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AlarmLinkageDialogOpens(benchmark::State& state) {
    bench::startToolkitAsTheConsoleDoes();
    bench::stallAtTenthAndFull(state, kEntries, openAlarmDialog);
    state.counters["entries"] = kEntries;
}
BENCHMARK(BM_AlarmLinkageDialogOpens)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
