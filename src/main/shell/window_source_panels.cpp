#include "main/shell/window_source_panels.h"

#include "foundation/config/oem_config.h"
#include "foundation/device/device_magr.h"
#include "foundation/settings/ini_setting.h"
#include "main/channels/matrix_kinds.h"
#include "main/connection/controller_connection.h"
#include "main/services/main_services.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "main/shell/nav_bar_widget.h"
#include "main/shell/nav_group_model.h"
#include "main/shell/nav_group_table.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_wall_ops.h"
#include "main/sources/controller_input_panel.h"
#include "main/sources/custom_source_panel.h"
#include "main/sources/input_preview.h"
#include "main/sources/input_source_panels.h"
#include "main/sources/source_tree_widget.h"
#include "main/wallops/wall_operations.h"
#include "wall/wnd_mgr.h"

#include <QAction>
#include <QCoreApplication>
#include <QTimer>

namespace vx {
namespace {

// Screen-capture clients searched for a position at most.
constexpr int kMaxClientPositions = 4096;

InputSrcLookups sourceLookups(MainServices& s) {
    const OEMConfig& edition = getOEMConfig();
    InputSrcLookups l;
    l.supportVNC = edition.supportVNC;
    l.supportDecoder = edition.supportDecoder;
    l.matrixInputNames = [&s](ComType kind) { return s.matrixPanels->matrixInputNames(kind); };
    l.decSource = [&s](const QString& id) -> std::optional<InputSrcLookups::DecSource> {
        const std::optional<DecSourceInfo> source = s.decoderSources->findSource(id);
        const int position = s.decoderSources->indexOfIdStr(id);
        if (!source || position < 0)
            return std::nullopt;
        return InputSrcLookups::DecSource{position, source->dispName};
    };
    l.vncClient = [&s](const QString& id) -> std::optional<InputSrcLookups::Client> {
        const std::optional<ScreenCaptureClient> client = s.sourceSwitching->findVNCClient(id);
        if (!client)
            return std::nullopt;
        for (int p = 1; p <= kMaxClientPositions; ++p) {
            const std::optional<ScreenCaptureClient> at = s.sourceSwitching->vncClientAt(p);
            if (!at)
                break;
            if (at->idStr.compare(id, Qt::CaseInsensitive) == 0)
                return InputSrcLookups::Client{p - 1, client->online, client->displayName};
        }
        return std::nullopt;
    };
    return l;
}

InputMapChoices inputMapChoices() {
    InputMapChoices choices;
    const IniSetting& settings = getIniSetting();
    for (ComType kind : kPrimaryMatrices) {
        if (settings.matrix(kind).valid)
            choices.enabledMatrices.append(kind);
    }
    return choices;
}

}  // namespace

WindowSourcePanels::WindowSourcePanels(MainWindow& window, DeviceMagr& magr,
                                       WindowConnection& connection, WindowWallOps& wallOps)
    : window_(window), magr_(magr), connection_(connection), wallOps_(wallOps) {
    WallOperations& ops = wallOps.operations();
    InputSourcePanels::Hooks hooks;
    hooks.controller = &magr;
    hooks.setGroupVisible = [&window](const QString& group, bool visible) {
        window.setNavBarGroupVisible(group, visible, true);
    };
    hooks.statusPollingOn = [&window] {
        const QAction* a = window.action(QStringLiteral("actInputStatusValid"));
        return !a || a->isChecked();
    };
    hooks.showBgDDR3 = [&window] {
        const QAction* a = window.action(QStringLiteral("actShowBgDDR3"));
        return a && a->isChecked();
    };
    hooks.inputOnWall = [&ops](const ChannelData& e) {
        return ops.isChannelOnWall(e.channel, e.subChannel) ||
               ops.isChannelInMultiWnd(e.channel, e.subChannel);
    };
    hooks.freeInputSearch = [&ops]() -> std::optional<FreeInputSearch> { return ops.search(); };
    hooks.lookups = sourceLookups(window.context().services());
    hooks.inputMapChoices = inputMapChoices;
    hooks.cameraPanels = [&window] {
        CameraPanels shown;
        if (const NavGroup* g = window.navGroups().find(nav_group::kPTZ))
            shown.ptz = g->visible;
        if (const NavGroup* g = window.navGroups().find(nav_group::kDVRPlay))
            shown.playback = g->visible;
        return shown;
    };
    hooks.setCameraPanels = [&window](const CameraPanels& panels) {
        window.setNavBarGroupVisible(nav_group::kPTZ, panels.ptz, true);
        window.setNavBarGroupVisible(nav_group::kDVRPlay, panels.playback, true);
    };

    NavBarWidget* nav = window.navBar();
    panels_ = std::make_unique<InputSourcePanels>(
        window.context(), nav ? nav->content(nav_group::kControl) : nullptr,
        nav ? nav->content(nav_group::kInputSrc) : nullptr, std::move(hooks),
        window.timer(QStringLiteral("tmrFilterDelay")),
        window.timer(QStringLiteral("tmrSelectionChanged")));
    wire();
}

WindowSourcePanels::~WindowSourcePanels() {
    preview_.reset();
    wallOps_.operations().setSourcePanels(nullptr);
    connection_.setSourcePanels(nullptr);
    window_.actions().setHandler(QStringLiteral("actInMapDev"), {});
    window_.actions().setHandler(QStringLiteral("actInputStatusValid"), {});
}

void WindowSourcePanels::wire() {
    InputSourcePanels* p = panels_.get();
    WallOperations& ops = wallOps_.operations();
    ops.setSourcePanels(p);
    connection_.setSourcePanels(p);

    window_.actions().setHandler(QStringLiteral("actInMapDev"), [p] { p->editInputLinks(); });
    // The action's check mark is the switch; Qt turns it.
    window_.actions().setHandler(QStringLiteral("actInputStatusValid"), [] {});

    if (QTimer* t = window_.timer(QStringLiteral("tmrInputStatus")))
        QObject::connect(t, &QTimer::timeout, p, &InputSourcePanels::statusTick);
    QObject::connect(&magr_, &DeviceMagr::inputStatus, p, &InputSourcePanels::statusReply);
    for (int g = 0; g < MainContext::kGroupCount; ++g) {
        WndMgr* canvas = window_.canvas(g);
        if (!canvas)
            continue;
        QObject::connect(canvas, &WndMgr::selectionChange, p,
                         &InputSourcePanels::wallSelectionChanged);
        QObject::connect(canvas, &WndMgr::changed, p, &InputSourcePanels::refreshWallUse);
    }
    QObject::connect(
        p, &InputSourcePanels::channelActivated, p,
        [&ops](const SelectedChannelInfo& info) { ops.drops().putSelectedChannelOnWall(info); });
    QObject::connect(p, &InputSourcePanels::sourceActivated, p,
                     [&ops] { ops.drops().activateCustomSource(); });
    QObject::connect(p, &InputSourcePanels::namesSaved, p, [&ops] { ops.updateAllWndCaptions(); });

    window_.registerInputTree(p->controllerPanel().tvCin);
    window_.registerInputTree(p->controllerPanel().tvCin2);
    window_.registerInputTree(p->customPanel().tvInputSrc);
    window_.registerInputTree(p->customPanel().tvInputSrc2);
    preview_ =
        std::make_unique<InputPreview>(p->controllerPanel(), *window_.context().services().preview,
                                       window_.timer(QStringLiteral("tmrPreviewUpdate")),
                                       window_.timer(QStringLiteral("tmrCheckPreviewCard")));
    QObject::connect(&connection_.connection(), &ControllerConnection::connected, preview_.get(),
                     [this] { startInputPreview(); });
}

void WindowSourcePanels::startInputPreview() {
    // The controller's preview cards are known only in developer simulation so far, which
    // plays the local test stream beside the executable.
    PreviewFacts facts;
    facts.devMode = magr_.isDevMode();
    facts.enabled = facts.devMode;
    facts.exeFolder = QCoreApplication::applicationDirPath();
    facts.quality = window_.context().services().preview->quality();
    preview_->startInputPreview(facts);
}

}  // namespace vx
