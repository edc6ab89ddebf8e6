#include "run_extras.h"

#include "alarms/alarm_texts.h"
#include "backup/backup_texts.h"
#include "codecs/accounts/box_user_form.h"
#include "codecs/boxes/box_texts.h"
#include "codecs/sources/catalogue_files.h"
#include "codecs/sources/source_texts.h"
#include "drivers/matrix/script_runner.h"
#include "extender/extender_texts.h"
#include "foundation/services/matrix_driver.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/large_config.h"
#include "foundation/ui/dialog_buttons.h"

#include "foundation/users/user_mgr.h"
#include "plans/plan_dialog_texts.h"
#include "plans/plan_texts.h"
#include "remote/remote_texts.h"
#include "settings/ctrlset_texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vx::run {

namespace {

// Main window texts in English: "TFrmMain.<name>.Caption".
constexpr std::pair<const char*, const char*> kEnglish[] = {
    {"RibbonTab1", "Main"},
    {"RibbonTab2", "Settings"},
    {"RibbonTab3", "Tools"},
    {"barControls", "Controllers"},
    {"barWindow", "Windows"},
    {"barPrecompiled", "Pre-edit"},
    {"barWndOp", "Window"},
    {"barFlagCtrl", "Logos"},
    {"barScreen", "Screens"},
    {"barSmallScr", "Monitors"},
    {"barScene", "Scenes"},
    {"barHelp", "Help"},
    {"barFile", "Other"},
    {"barSetup", "Settings"},
    {"barTest", "Test"},
    {"barLook", "Look"},
    {"barLanguage", "Language"},
    {"barBackup", "Backup"},
    {"barExtTools", "External tools"},
    {"btnIPManager", "Manage"},
    {"actNewWnd", "New"},
    {"actCloseWnd", "Close"},
    {"actCloseAllWnd", "Clear"},
    {"actLockWnd", "Lock"},
    {"btnEnter", "Enter"},
    {"btnCancel", "Cancel"},
    {"btnApply", "Apply"},
    {"actWndTop", "To front"},
    {"actWndBottom", "To back"},
    {"actWndProp", "Properties"},
    {"actScrProp", "Screen properties"},
    {"actShowFlag", "Show logos"},
    {"actHideFlag", "Hide logos"},
    {"actScrOpen", "Screens on"},
    {"actScrClose", "Screens off"},
    {"actModeWindow", "Window mode"},
    {"actModeScreen", "Direct mode"},
    {"actSmallScrVisible", "Monitors"},
    {"actReadSceneFromDev", "Read"},
    {"actSaveSceneToDev", "Save"},
    {"actRefreshScene", "Refresh"},
    {"actSceneMgr", "Manage"},
    {"actHelpAbout", "About"},
    {"actWebServer", "Service"},
    {"actBackRun", "Background"},
    {"actSwitchUser", "Switch user"},
    {"actLoginfo", "Log"},
    {"actFileExit", "Exit"},
    {"actSetupCom", "Communication"},
    {"actSetupComb", "Combination"},
    {"actSetupMatrix", "Matrix"},
    {"actSetupLargeScr", "Display wall"},
    {"actSetupSmallScr", "Monitors"},
    {"actSetupUser", "Users"},
    {"actSystemSet", "System"},
    {"actInMapDev", "Inputs"},
    {"actSetupOutChl", "Outputs"},
    {"actInGroud", "Base maps"},
    {"actTestWnd", "Test"},
    {"actTextFlag", "Logo"},
    {"actBackup", "Backup"},
    {"actRestore", "Restore"},
    {"btnDataSync", "Sync"},
    {"actExtTools", "Manage tools"},
    {"btnOpenWndTest", "Batch windows"},
    {"actOneWnd", "One per screen"},
    {"actTwoWnd", "Two per screen"},
    {"actFourWnd", "Four per screen"},
    {"actEightWnd", "Eight per screen"},
    {"actSixthWnd", "Sixteen per screen"},
    {"actFitAll", "Fit"},
    {"actFitWidth", "Fit width"},
    {"actFitHeight", "Fit height"},
    {"barControlOpt", "Operation mode"},
    {"barProject", "Plans"},
    {"barScale", "Zoom"},
    {"actNewWnd1", "New 1"},
    {"actNewWnd2", "New 2"},
    {"actNewWnd3", "New 3"},
    {"actNewWnd4", "New 4"},
    {"actNewWnd5", "New 5"},
    {"actNewWnd6", "New 6"},
    {"actNewWnd7", "New 7"},
    {"actNewWnd8", "New 8"},
    {"actHotStandBySwitch", "Standby switch"},
    {"actScreenAdjust", "Auto adjust"},
    {"actScreenAutoColor", "Auto colour"},
    {"actOpenScene", "Open"},
    {"actSaveScene", "Save as"},
    {"actMap", "Map"},
    {"actSceneCycle", "Cycle"},
    {"actSetupJoystick", "Joystick"},
    {"actSetupTimeSchedule", "Power sequencer"},
    {"actHotStandbyConfig", "Hot standby"},
    {"dxBarLargeButton15", "KM"},
    {"actSetupDecoder", "Decoders"},
    {"actSetupVNC", "Screen capture"},
    {"actSetupPreview", "Input preview"},
    {"actSetupInputSrc", "Sources"},
    {"actSetupMap", "Map"},
    {"actDeviceInfo", "Device info"},
    {"BtnInOutSetRelation", "Encoder cards"},
    {"actBatchOpenWnd", "Batch windows"},
    {"btnAdvanceSync", "Advanced sync"},
    {"actGroupNone", "No group"},
    {"actUnlockRatio", "Default"},
    {"actCustomRatio", "Custom"},
    {"actSetSubWin", "Set source crop"},
    {"actMaxToSingleScreen", "Fit to one screen"},
    {"actMaxToCurScreen", "Fit to its screens"},
    {"actMaxToFullScreen", "Fill all screens"},
    {"actMaxAllToSingleScreen", "All windows to one screen"},
    {"actVGAAutoWnd", "VGA auto adjust"},
    {"actCellTitle", "Screen title"},
    {"actCellTitleStayOnTop", "Titles always shown"},
    {"actCellValid", "Screen in use"},
    {"actFileShow", "Restore"},
    {"btnSearchImg", "Find"},
    {"btnSingleImg", "One column"},
    {"btnDoubleImg", "Two columns"},
    {"btnSearch", "Find"},
    {"btnSingle", "One column"},
    {"btnDouble", "Two columns"},
};

// Registered texts the run's ribbon and error boxes show, in English.
constexpr std::pair<const char*, const char*> kEnglishTexts[] = {
    {"SBtnYes", "&Yes"},
    {"SIPSceneCycleNoScenes", "There is no decoder card scene to cycle."},
    {"SBtnNo", "&No"},
    {"SBtnOk", "OK"},
    {"SBtnCancel", "Cancel"},
    {"SBtnDlgOk", "&OK"},
    {"SBtnDlgCancel", "&Cancel"},
    {"SControllerName", "Controller"},
    {"SMatrixVGAName", "VGA matrix"},
    {"SMatrixVGA2Name", "VGA front matrix"},
    {"SMatrixVideoName", "Video matrix"},
    {"SMatrixVideo2Name", "Video front matrix"},
    {"SMatrixDVIName", "DVI matrix"},
    {"SMatrixDVI2Name", "DVI front matrix"},
    {"SMatrixHDMIName", "HDMI matrix"},
    {"SMatrixHDMI2Name", "HDMI front matrix"},
    {"SMatrixSDIName", "SDI matrix"},
    {"SMatrixSDI2Name", "SDI front matrix"},
    {"SMatrixAudioName", "Audio matrix"},
    {"SLargeScrName", "Display wall"},
    {"SLargeLeftName", "Left wall"},
    {"SLargeRightName", "Right wall"},
    {"SLargeTopName", "Top wall"},
    {"SLargeBottomName", "Bottom wall"},
    {"STimeSchedulerName", "Power sequencer"},
    {"SVGAProp", "VGA input properties"},
    {"SVideoProp", "Video input properties"},
    {"SNetSDCardProp", "Network/SD card input properties"},
    {"SInputListTab", "List"},
    {"SInputPreviewTab", "Previews"},
    {"SMatrixCmdNotAvail", "The matrix protocol has no command for this operation."},
    {"SMatrixDriverMissing", "No matrix protocol is set up for this matrix."},
    {"SMatrixValueRangeFmt", "%s %d does not fit the command (%d..%d)."},
    {"SMatrixValueInput", "Input"},
    {"SMatrixValueOutput", "Output"},
    {"SMatrixValueScene", "Scene"},
    {"SMatrixValueSwitchCount", "Switch count"},
    {"SMatrixValueVolume", "Volume"},
    {"SMatrixAddrFmt", "The matrix protocol cannot write address %d."},
    {"SMatrixKeysFmt", "The number %d cannot be typed on the matrix keyboard."},
    {"SMatrixSwitchRangeFmt", "The switch range %d..%d lies outside the lists."},
    {"SWallNoPanelCtrl",
     "No display-wall protocol is set up for this wall: the console cannot control its panels."},
    {"SOpNeedMgr", "You do not have the right: only an administrator may do this."},
    {"SSettingsFileRefused",
     "The file \"%s\" is no valid settings file (damaged, or larger than %d MB) and was not "
     "read. The file was kept as \"%s\"."},
    {"SSettingsFileRefusedInPlace",
     "The file \"%s\" is no valid settings file (damaged, or larger than %d MB); it was not "
     "read and will not be written over."},
    {"SDecSourceFileDamaged",
     "The video source file %s is damaged: no video sources or groups were loaded. The damaged "
     "file was kept as %s."},
    {"SDecSourceFileDamagedNotMoved",
     "The video source file %s is damaged: no video sources or groups were loaded, and the file "
     "could not be moved aside. Video sources are not saved until it is dealt with."},
    {"SMatrixScriptLanguage",
     "Matrix script %s uses the script language %s, which is not supported: only JavaScript is"},
    {"SMatrixScriptTimeout", "Matrix script %s ran longer than %d ms and was stopped"},
    {"SMatrixScriptError", "Matrix script %s: error in line %d: %s"},
    {"SMatrixScriptTooLong",
     "Matrix script %s built a command longer than %d bytes; nothing was sent"},
    {"SMatrixScriptAborted",
     "Matrix script %s ended abnormally (it may have needed more than the %d MB allowed); nothing "
     "was sent"},
    {"SMatrixScriptNoHost", "The matrix script program %s cannot be run"},
    {"SMatrixScriptCancelled", "The run of matrix script %s was cancelled; nothing was sent"},
    {"SMatrixScriptRouteCount", "The numbers of inputs and outputs differ"},
};

// The same registered texts in Chinese, so switching back shows them again; the matrix
// refusals, the decoder source file and the matrix script texts are written from their
// built-in texts.
constexpr std::pair<const char*, const char16_t*> kChineseTexts[] = {
    {"SVGAProp", u"VGA 输入属性"},
    {"SVideoProp", u"Video 输入属性"},
    {"SNetSDCardProp", u"网络/SD_Card 输入属性"},
    {"SInputListTab", u"常规模式"},
    {"SInputPreviewTab", u"预监模式"},
    {"SWallNoPanelCtrl", u"没有为这个大屏幕设置大屏幕协议，控制台不能控制它的屏幕。"},
    {"SOpNeedMgr", u"你的权限不够，只有管理员才可以进行本项操作！"},
    {"SSettingsFileRefused",
     u"文件“%s”不是有效的设置文件（已损坏或超过 %d MB），没有读取。原文件已另存为“%s”。"},
    {"SSettingsFileRefusedInPlace",
     u"文件“%s”不是有效的设置文件（已损坏或超过 %d MB），没有读取，也不会被改写。"},
};

// Language files this tool generates: rewritten when the generated text changed, so a data
// root prepared by an older run gets the texts added since.
bool writeIfChanged(const QString& path, const QByteArray& text) {
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == text)
        return true;
    current.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

}  // namespace

bool writeLanguages(const QString& dataRoot) {
    const QDir lang(dataRoot + QStringLiteral("/Lang"));
    QByteArray english = "!LanguageID=1033\n!LanguageName=English\n";
    for (const auto& [name, text] : kEnglish)
        english += QByteArray("TFrmMain.") + name + ".Caption=" + text + "\n";
    for (const auto& [name, text] : kEnglishTexts)
        english += QByteArray(name) + "=" + text + "\n";
    for (const plans::PlanText& t : plans::planTexts())
        english += QByteArray(t.name) + "=" + t.english + "\n";
    for (const plans::PlanText& t : plans::planDialogTexts())
        english += QByteArray(t.name) + "=" + t.english + "\n";
    for (const codecs::BoxText& t : codecs::boxTexts())
        english += QByteArray(t.name) + "=" + t.english + "\n";
    for (const ctrlset::CtrlText& t : ctrlset::ctrlsetTexts())
        english += QByteArray(t.name) + "=" + t.english + "\n";
    for (const extender::ExtenderText& t : extender::extenderTexts())
        english += QByteArray(t.name) + "=" + t.english + "\n";
    for (const remote::RemoteText& t : remote::remoteTexts())
        english += QByteArray(t.name) + "=" + t.english + "\n";
    for (const codecs::SourceText& t : codecs::decSourceTexts())
        english += QByteArray(t.name) + "=" + t.english + "\n";
    for (const auto table : {alarms::alarmMessageTexts(), alarms::alarmDialogTexts()}) {
        for (const alarms::AlarmText& t : table)
            english += QByteArray(t.name) + "=" + t.english + "\n";
    }
    for (const backup::BackupText& t : backup::backupTexts())
        english += QByteArray(t.name) + "=" + t.english + "\n";
    for (const codecs::BoxAccountText& t : codecs::boxAccountTexts())
        english += QByteArray(t.name) + "=" + t.english + "\n";
    // Chinese: the console's own texts; the file names the language and the registered texts.
    QByteArray chinese = QStringLiteral("!LanguageID=2052\n!LanguageName=中文\n").toUtf8();
    for (const auto& [name, text] : kChineseTexts)
        chinese += QByteArray(name) + "=" + QString::fromUtf16(text).toUtf8() + "\n";
    for (const plans::PlanText& t : plans::planTexts())
        chinese += QByteArray(t.name) + "=" + QString::fromUtf16(t.chinese).toUtf8() + "\n";
    for (const auto texts :
         {matrixRefusalTexts(), codecs::catalogueFileTexts(), matrix::matrixScriptTexts(),
          dialogButtonTexts()}) {
        for (const RegisteredText& t : texts)
            chinese += QByteArray(t.name) + "=" + QString::fromUtf16(t.builtin).toUtf8() + "\n";
    }
    for (const plans::PlanText& t : plans::planDialogTexts())
        chinese += QByteArray(t.name) + "=" + QString::fromUtf16(t.chinese).toUtf8() + "\n";
    for (const codecs::BoxText& t : codecs::boxTexts())
        chinese += QByteArray(t.name) + "=" + QString::fromUtf16(t.chinese).toUtf8() + "\n";
    for (const ctrlset::CtrlText& t : ctrlset::ctrlsetTexts())
        chinese += QByteArray(t.name) + "=" + QString::fromUtf16(t.chinese).toUtf8() + "\n";
    for (const extender::ExtenderText& t : extender::extenderTexts())
        chinese += QByteArray(t.name) + "=" + QString::fromUtf16(t.chinese).toUtf8() + "\n";
    for (const remote::RemoteText& t : remote::remoteTexts())
        chinese += QByteArray(t.name) + "=" + QString::fromUtf16(t.chinese).toUtf8() + "\n";
    for (const codecs::SourceText& t : codecs::decSourceTexts())
        chinese += QByteArray(t.name) + "=" + QString::fromUtf16(t.chinese).toUtf8() + "\n";
    for (const auto table : {alarms::alarmMessageTexts(), alarms::alarmDialogTexts()}) {
        for (const alarms::AlarmText& t : table)
            chinese += QByteArray(t.name) + "=" + QString::fromUtf16(t.chinese).toUtf8() + "\n";
    }
    for (const backup::BackupText& t : backup::backupTexts())
        chinese += QByteArray(t.name) + "=" + QString::fromUtf16(t.chinese).toUtf8() + "\n";
    for (const codecs::BoxAccountText& t : codecs::boxAccountTexts())
        chinese += QByteArray(t.name) + "=" + QString::fromUtf16(t.chinese).toUtf8() + "\n";
    return writeIfChanged(lang.filePath(QStringLiteral("English/Veltrix.txt")), english) &&
           writeIfChanged(lang.filePath(QStringLiteral("Chinese/Veltrix.txt")), chinese);
}

bool addOperatorAccount() {
    UserMgr& users = userMgr();
    if (users.indexOf(QStringLiteral("Operator")) >= 0)
        return true;
    UserItem& u = users.UserCollection.add();
    u.UserName = QStringLiteral("Operator");
    u.FullName = QStringLiteral("Operator");
    u.UserType = 2;
    users.setPassword(u, QString());
    return users.save();
}

namespace {

// How each rehearsed make reaches the emulator and which inputs its wall offers.
struct PanelMake {
    const char* id;
    ConnMode mode;
    int PanelEmulatorPorts::*port;
    LargeChannelSet channels;
    LargeChannelSet merges;
};

const PanelMake kPanelMakes[] = {
    {"Korvane",
     ConnMode::cmUDP,
     &PanelEmulatorPorts::udpPort,
     {LargeChannel::lcAV, LargeChannel::lcVGA, LargeChannel::lcDVI, LargeChannel::lcHDMI},
     {LargeChannel::lcHDMI}},
    {"Hisense",
     ConnMode::cmUDP,
     &PanelEmulatorPorts::udpPort,
     {LargeChannel::lcVGA, LargeChannel::lcDVI, LargeChannel::lcVIDEO},
     {LargeChannel::lcVGA}},
    {"Konze",
     ConnMode::cmTCP,
     &PanelEmulatorPorts::tcpPort,
     {LargeChannel::lcHDMI, LargeChannel::lcHDMI2, LargeChannel::lcVGA},
     {}},
    {"BARCO", ConnMode::cmTCP, &PanelEmulatorPorts::httpPort, {}, {}},
};

}  // namespace

bool configurePanelWall(const QString& deviceId, const QString& make,
                        const PanelEmulatorPorts& ports) {
    const PanelMake* chosen = nullptr;
    for (const PanelMake& m : kPanelMakes)
        if (make.compare(QLatin1String(m.id), Qt::CaseInsensitive) == 0)
            chosen = &m;
    if (!chosen)
        return false;
    setCurrentDeviceId(deviceId);
    freeLargeConfigs();
    LargeConfig* wall = getLargeConfig(0, 0);
    if (!wall)
        return false;
    wall->factory = QString::fromLatin1(chosen->id);
    wall->connMode = chosen->mode;
    wall->remoteIP = chosen->mode == ConnMode::cmUDP ? ports.address : QStringLiteral("127.0.0.1");
    wall->remotePort = ports.*(chosen->port);
    wall->useCmdDelay = true;
    wall->cmdDelay = 50;
    wall->allowOpenClose = true;
    wall->allowOpenCloseCell = true;
    wall->allowAutoAdjust = true;
    wall->channels = chosen->channels;
    wall->channelMerges = chosen->merges;
    const bool ok = wall->save();
    freeLargeConfigs();
    setCurrentDeviceId(QString());
    return ok;
}

}  // namespace vx::run
