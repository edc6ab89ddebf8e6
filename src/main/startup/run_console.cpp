#include "main/startup/run_console.h"

#include "drivers/panels/display_wall_panel.h"
#include "drivers/panels/display_walls.h"
#include "drivers/panels/large_runtime.h"
#include "foundation/app/data_root.h"
#include "foundation/app/data_root_lock.h"
#include "foundation/app/file_io.h"
#include "foundation/app/installed_layout.h"
#include "foundation/app/refused_files.h"
#include "foundation/app/security_settings.h"
#include "foundation/config/oem_config.h"
#include "foundation/device/device_magr.h"
#include "foundation/lang/current_language.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/text_table.h"
#include "foundation/plugins/frame_service.h"
#include "foundation/settings/app_reg_key.h"
#include "foundation/ui/prompt.h"
#include "foundation/ui/screen_fit.h"
#include "foundation/users/frm_login.h"
#include "foundation/users/user_mgr.h"
#include "main/connection/connection_options.h"
#include "main/connection/controller_connection.h"
#include "main/launch/restart.h"
#include "main/look/language_list.h"
#include "main/oplog/operation_log.h"
#include "main/rights/ui_rules.h"
#include "main/services/alarm_service.h"
#include "main/services/catalogue_sources.h"
#include "main/services/extender_tool_service.h"
#include "main/services/main_services.h"
#include "main/services/meeting_service.h"
#include "main/services/package_backup.h"
#include "main/services/picture_map_service.h"
#include "main/services/plan_service.h"
#include "main/services/preview_service.h"
#include "main/services/remote_console.h"
#include "main/services/scene_service.h"
#include "main/services/settings_dialogs.h"
#include "main/services/web_map_service.h"
#include "main/shell/main_window.h"
#include "main/shell/session_manager_link.h"
#include "main/shell/window_cells.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_display_walls.h"
#include "main/shell/window_ctrl_setup.h"
#include "main/shell/window_features.h"
#include "main/shell/window_launchers.h"
#include "main/shell/window_matrices.h"
#include "main/shell/window_periphery.h"
#include "main/shell/window_source_panels.h"
#include "main/shell/window_ui_state.h"
#include "main/shell/window_wall_ops.h"
#include "main/startup/app_title.h"
#include "main/startup/composed_console.h"
#include "main/startup/auto_start.h"
#include "main/startup/console_info.h"
#include "main/startup/edition_backup_import.h"
#include "main/startup/oem_cfg_data.h"
#include "main/startup/process_exit.h"
#include "main/startup/program_icon.h"
#include "main/startup/start_notices.h"
#include "main/startup/startup_marks.h"
#include "main/startup/startup_sequence.h"
#include "main/startup/startup_switches.h"
#include "main/startup/stop_signals.h"
#include "main/wallops/wall_operations.h"
#include "maps/web/map_scheme.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPointer>

#include <cstdio>
#include <memory>

namespace vx {
namespace {

QStringList argumentList(int argc, char** argv) {
    QStringList out;
    for (int i = 0; i < argc; ++i)
        out.append(QString::fromLocal8Bit(argv[i]));
    return out;
}

void loadProgramIcon() {
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QApplication::setWindowIcon(
        programIcon(appFile(base + QStringLiteral(".ico")), QString::fromLatin1(kProgramName)));
}

}  // namespace

int runConsole(int argc, char** argv) {
    const QStringList arguments = argumentList(argc, argv);
    // What the console says before it has read its data root's languages (and when it cannot
    // read them) is in the operator's last language, else the system's.
    setBuiltInTextLanguage(startupLanguageId());
    if (const std::optional<ConsoleInfo> info = infoRequested(arguments)) {
        std::fputs(info->text.toLocal8Bit().constData(), info->toStandardError ? stderr : stdout);
        return info->exitCode;
    }
    if (const std::optional<QString> why =
            missingDisplay(arguments, qEnvironmentVariable("QT_QPA_PLATFORM"),
                           qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"))) {
        // The tool modes show no window: they run without a display.
        const StartupSwitches asked = parseStartupSwitches(arguments);
        if (!asked.autoImport && !asked.oemCfgData) {
            std::fputs(why->toLocal8Bit().constData(), stderr);
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // A restart: the process that started this one may still be ending.
    waitForPreviousProcess();
    StartupSwitches switches = parseStartupSwitches(arguments);
    // The auto-start entry starts on the same data folder as this start.
    switches.autoRunArgs +=
        autoStartDataRootArgs(switches.dataRoot, qEnvironmentVariable("VX_DATA_ROOT"));
    if (switches.dataRoot)
        setDataRoot(QDir(*switches.dataRoot).absolutePath());
    const std::optional<QString> chosenRootProblem =
        chosenDataRootProblem(switches, qEnvironmentVariable("VX_DATA_ROOT"));

    maps::prepareWebEngine();  // the web map's browser, before the application exists
    QApplication app(argc, argv);
    // A stop signal before the window exists (at the login) ends the process at once; once
    // the window is there it closes the normal way.
    // On a data root whose edition is not valid the console takes on nothing, so a stop then
    // writes nothing either (not even the default accounts).
    // What this start found of its data root, and its lock (held until the process ends).
    static DataRootLock rootLock;
    static DataRootFootprint footprint;
    static bool rootHeld = false;
    StopSignals stopSignals([](int) {
        if (!getOEMConfig().valid) {
            if (rootHeld)
                removeWhatTheStartMade(dataRoot(), footprint, rootLock);
            endProcessWithoutSaving(0);
        }
        endProcessNow(0);
    });
    // A start that cannot use its data root says why, on standard error and in a box (a start
    // from the menu has no terminal), and ends (refuseStart).
    // Its texts come from the installed language files while the data root's cannot be read.
    const std::optional<QString> share =
        installedShareFolder(QCoreApplication::applicationDirPath());
    if (share)
        initLanguagesFrom(*share + QStringLiteral("/first-start/Lang"));
    // An installed console keeps its data in the operator's data folder, made at the first
    // start and completed at each start after one cut short.
    // Installed texts that could not be brought to the data root: the console runs on the
    // ones there and says so once the operator's language is read.
    std::optional<TextsNotBrought> textsNotBrought;
    if (share && !switches.dataRoot && qEnvironmentVariableIsEmpty("VX_DATA_ROOT")) {
        const DataRootSetUp root =
            prepareDataRoot(installedDataRoot(), *share + QStringLiteral("/first-start"));
        if (!root.error.isEmpty())
            return refuseStart(root.error);
        textsNotBrought = root.textsNotBrought;
        setDataRoot(root.root);
    }
    const QString programFolder = QCoreApplication::applicationDirPath();
    if (chosenRootProblem) {
        return refuseStart(switches.dataRootWithoutFolder
                               ? *chosenRootProblem
                               : withDataRootNextStep(*chosenRootProblem, dataRoot(), programFolder));
    }
    if (const std::optional<QString> part = unreadableDataRootPart(dataRoot()))
        return refuseStart(dataRootNoRightsText(*part));
    // One console on a data root: a second start (a second double-click) says so and ends
    // before it reads or writes anything of the first one's.
    // A lock that cannot be taken (a link or a folder in its place, another system user's
    // lock) stops the start with the reason as well.
    footprint = dataRootFootprint(dataRoot());
    // Seen before this start writes anything: on a data folder the console has run on, a
    // missing account file is lost accounts, not a first start.
    UserMgr::setAccountFileRequired(
        UserMgr::dataFolderInUse(resolveCaseInsensitive(dataRoot(), QStringLiteral("Config"))));
    const DataRootLock::State lockState = rootLock.take(dataRoot());
    rootHeld = lockState == DataRootLock::State::Held;
    if (lockState == DataRootLock::State::InUse || lockState == DataRootLock::State::Refused) {
        initLanguages();  // the text in the operator's language
        return refuseStart(
            lockState == DataRootLock::State::InUse
                ? dataRootInUseText(dataRoot(), DataRootLock::holderOf(dataRoot()))
                : dataRootLockRefusedText(dataRoot(), rootLock.refusal()));
    }
    // What saves killed before their rename left; no other console writes here now.
    // Told once the texts of the operator's language are read.
    const QStringList removedTemporaries = lockState == DataRootLock::State::Held
                                               ? removeStaleSaveTemporaries(dataRoot())
                                               : QStringList();
    // An installed console started on a data folder named by the operator brings the installed
    // texts there too, as to its own data folder: after an upgrade the old texts lack keys.
    if (share && lockState == DataRootLock::State::Held &&
        (switches.dataRoot || !qEnvironmentVariableIsEmpty("VX_DATA_ROOT"))) {
        textsNotBrought = bringInstalledTexts(dataRoot(), *share + QStringLiteral("/first-start"));
    }
    reportFirstWindowMark();
    installWindowFitting();  // every window and dialog inside the screen it opens on
    initAppRegKey();
    initLanguages();  // also reads the version text
    for (const QString& file : getLangManager().refusedFiles())
        refusedFileNotices().addNote(languageFileRefusedText(file));
    if (!removedTemporaries.isEmpty())
        refusedFileNotices().addNote(removedSaveTemporariesText(removedTemporaries));
    if (textsNotBrought)
        refusedFileNotices().addNote(textsNotBroughtText(*textsNotBrought));
    if (lockState == DataRootLock::State::ReadOnly)
        warnReadOnlyDataRoot(dataRoot());

    // The services the console has; features not part of this build say "not available".
    installLargeRuntimeFactory();
    MainServices services;
    addSettingsDialogs(services);
    addDecoderCatalogue(services);
    addPreviewService(services);
    const std::shared_ptr<remote::RemoteControl> remoteControl = addRemoteControl(services);
    addPackageBackup(services);
    addPictureMapService(services);
    completeWithUnavailable(services);
    BackupService& backup = *services.backup;

    StartupSteps steps;
    steps.setAutoRun = [](bool enable, const QString& args, QString& why) {
        return setAutoRun(enable, args, {}, &why);
    };
    steps.showLogin = [](const QString& notice) { return showLogin(nullptr, notice); };
    steps.importEditionBackup = [&backup](QString& why) {
        return importEditionBackup(getOEMConfig(), backup, &why);
    };
    steps.exportOemCfgData = [](QString& why) {
        if (exportOemCfgData())
            return true;
        why = QStringLiteral("cannot write ") + OemCfgData::cfgFileName();
        return false;
    };
    steps.editionFile = appFile(QStringLiteral("Config/Version.edt"));
    steps.editionNextStep = dataRootNextStepText(dataRoot(), programFolder);
    // An edition that is not valid stops the start before the console took on its data: a
    // stop signal while its box is open ends the process without writing either.
    steps.refuse = [&stopSignals](const QString& text) {
        stopSignals.setOnStop([](int) { endProcessWithoutSaving(1); });
        refuseStart(text);
    };
    steps.autoLoginUser = loadSecuritySettings().autoLoginUser;

    OEMConfig& edition = getOEMConfig();
    const StartupResult result = runStartupChecks(switches, edition, userMgr(), steps);
    for (const QString& note : result.notes)
        std::fprintf(stderr, "%s: %s\n", kProgramName, qPrintable(note));
    // A refused edition was told by its refusal, except in a tool mode, which shows none.
    const bool toolMode = switches.autoImport || switches.oemCfgData;
    if (!result.failure.isEmpty() &&
        (result.outcome != StartupOutcome::InvalidEdition || toolMode))
        std::fprintf(stderr, "%s: %s\n", kProgramName, qPrintable(result.failure));
    // A start on a folder that holds no valid edition leaves it as it found it.
    if (result.outcome == StartupOutcome::InvalidEdition && rootHeld)
        removeWhatTheStartMade(dataRoot(), footprint, rootLock);
    endStartThatStops(result);
    // A first start keeps its accounts from the log-in on: killed later, its data folder is
    // in use and a missing account file would be lost accounts.
    if (!QFileInfo::exists(UserMgr::defaultFileName()) && userMgr().lostFile().isEmpty())
        userMgr().save();

    loadProgramIcon();
    setApplicationTitle(result.title);

    std::unique_ptr<FrameService> pluginHostObject;
    if (edition.supportLocPlay) {
        pluginHostObject = std::make_unique<FrameService>();
        setPluginHost(pluginHostObject.get());
    }
    MainMeetings* meetings = addMeetingService(services);
    MainAlarms* alarmService =
        addAlarmService(services, pluginHostObject ? &pluginHostObject->pluginsSrv() : nullptr);
    MainWebMaps* webMaps =
        addWebMapService(services, pluginHostObject ? &pluginHostObject->pluginsSrv() : nullptr);

    std::unique_ptr<ComposedConsole> console;
    MainWindow* window = nullptr;
    runLoggingErrors("error in the main window", [&] {
        ComposedConsole::Parts parts;
        parts.remoteControl = remoteControl;
        parts.meetings = meetings;
        parts.alarms = alarmService;
        parts.webMaps = webMaps;
        parts.pluginHost = pluginHostObject.get();
        console = std::make_unique<ComposedConsole>(
            std::move(services), getDeviceMagr(),
            connectionOptions(edition,
                              hasSwitch(argumentList(argc, argv), QStringLiteral("demo"))),
            parts);
        window = &console->window();
        // Every way out ends the same way: the loop ends, the clean-up below runs, code 0.
        window->setEndHook([] { QCoreApplication::exit(0); });
        stopSignals.setOnStop([w = window](int) { w->endWithoutQuestions(); });
        new SessionManagerLink(app, *window, [dataRoot = switches.dataRoot](const QString& id) {
            return sessionRestartCommand(QCoreApplication::applicationFilePath(), dataRoot,
                                         qEnvironmentVariable("VX_DATA_ROOT"), id);
        });
        // A display that goes away ends the process from inside the toolkit: the same steps.
        setEndStepsOnUnexpectedExit([&] {
            if (alarmService)
                alarmService->shutdown();
            if (window) {
                window->setSilent(true);  // no box: the display is gone
                window->cleanUp();
                console->connection().operationLog().writeQueuedNow();
            }
        });
        window->setStartMinimized(switches.minRun);
        window->setSilent(switches.silent);
        reportStartupMarks(*window, console->connection());
        showMainWindowOnScreen(window);  // maximised on a screen smaller than it
        app.exec();
    });

    // The end: clean-up, then the process ends at once, also after an error.
    setEndStepsOnUnexpectedExit(nullptr);
    runLoggingErrors("error during clean-up", [&] {
        if (alarmService)
            alarmService->shutdown();
        if (window) {
            window->cleanUp();
            // The operation log's last records are on the disk before the process ends.
            console->connection().operationLog().writeQueuedNow();
        }
    });
    endProcessNow(0);
}

}  // namespace vx
