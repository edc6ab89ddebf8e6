#include "main/shell/ribbon_layout.h"

namespace vx {
namespace {

RibbonItemDef item(const char* name, bool beginGroup = false) {
    RibbonItemDef d;
    d.name = QString::fromLatin1(name);
    d.beginGroup = beginGroup;
    return d;
}

RibbonItemDef group(const char* name) {
    return item(name, true);
}

// A small button (stacked in columns of three).
RibbonItemDef sm(const char* name, bool beginGroup = false) {
    RibbonItemDef d = item(name, beginGroup);
    d.small = true;
    return d;
}

RibbonItemDef dropDown(const char* name, std::initializer_list<const char*> entries) {
    RibbonItemDef d = item(name);
    for (const char* e : entries)
        d.dropDown.append(QString::fromLatin1(e));
    return d;
}

RibbonItemDef widget(const char* name, RibbonItemKind kind, const char16_t* caption) {
    RibbonItemDef d = item(name);
    d.kind = kind;
    d.caption = QString::fromUtf16(caption);
    return d;
}

RibbonBarDef bar(const char* name, const char16_t* caption, std::vector<RibbonItemDef> items) {
    return {QString::fromLatin1(name), QString::fromUtf16(caption), std::move(items)};
}

RibbonTabDef tab(const char* name, const char16_t* caption,
                 std::initializer_list<const char*> bars) {
    RibbonTabDef d{QString::fromLatin1(name), QString::fromUtf16(caption), {}};
    for (const char* b : bars)
        d.bars.append(QString::fromLatin1(b));
    return d;
}

std::vector<RibbonBarDef> buildBars() {
    using K = RibbonItemKind;
    RibbonItemDef lampDrop =
        dropDown("btnChangeLamp", {"btnLamp0", "btnLamp1", "btnLamp2", "btnLamp3"});
    lampDrop.small = true;
    lampDrop.menuOnly = true;
    auto side = [](const char* name, const char* open, const char* close) {
        RibbonItemDef d = dropDown(name, {open, close});
        d.small = true;
        d.menuOnly = true;
        return d;
    };
    RibbonItemDef batch = dropDown(
        "btnOpenWndTest", {"actOneWnd", "actTwoWnd", "actFourWnd", "actEightWnd", "actSixthWnd"});
    batch.small = true;
    return {
        bar("BarControlOpt", u"操作模式", {item("actMSCControl"), item("actLocPlay")}),
        // The controller buttons are added at run time after btnIPManager.
        bar("barControls", u"拼接控制器", {item("actHotStandBySwitch"), group("btnIPManager")}),
        bar("barWindow", u"窗口管理",
            {item("actNewWnd"), sm("actNewWnd1"), sm("actNewWnd2"), sm("actNewWnd3"),
             sm("actNewWnd4"), sm("actNewWnd5"), sm("actNewWnd6"), sm("actNewWnd7"),
             sm("actNewWnd8"), sm("actCloseWnd"), sm("actCloseAllWnd"), sm("actLockWnd")}),
        bar("barPrecompiled", u"预编辑", {sm("btnEnter"), sm("btnCancel"), sm("btnApply")}),
        bar("AlarmLinkageBar", u"报警联动",
            {sm("actSetupAlarmChan"), sm("ActCloseAlarmChan"), sm("actAlarmHostClearAlarm"),
             sm("actAlarmMapGIS")}),
        bar("barWndOp", u"窗口操作",
            {sm("actWndTop"), sm("actWndBottom"), sm("actWndProp"), sm("actScrProp")}),
        bar("barFlagCtrl", u"台标控制", {sm("actShowFlag"), sm("actHideFlag")}),
        bar("barScreen", u"屏幕控制",
            {item("actScrOpen"), item("actScrClose"), sm("actModeWindow"), sm("actModeScreen"),
             lampDrop, sm("actScreenAdjust"), sm("actScreenAutoColor"), sm("actVeltrix")}),
        bar("BarTimeSchedule", u"开关机控制",
            {sm("actOpenDev1"), sm("actCloseDev1"), sm("actOpenDev2"), sm("actCloseDev2")}),
        bar("barSmallScr", u"独立显示器组",
            {item("actSmallScrVisible"),
             side("btnSmallScrLeft", "actScrOpenLeft", "actScrCloseLeft"),
             side("btnSmallScrRight", "actScrOpenRight", "actScrCloseRight"),
             side("btnSmallScrTop", "actScrOpenTop", "actScrCloseTop"),
             side("btnSmallScrBottom", "actScrOpenBottom", "actScrCloseBottom")}),
        bar("barScene", u"场景",
            {item("actOpenScene"), item("actSaveScene"), item("actReadSceneFromDev"),
             item("actSaveSceneToDev"), sm("actRefreshScene"), sm("actMap"), sm("actSceneMgr")}),
        // One button per plan is added at run time.
        bar("barProject", u"系统预案", {}),
        bar("barHelp", u"帮助", {item("actHelpAbout")}),
        bar("barFile", u"其它",
            {sm("actWebServer"), sm("actBackRun"), sm("actSwitchUser"), sm("actLoginfo"),
             sm("actFileExit")}),
        bar("barSetup", u"设置", {item("actSetupCom"),        item("actSetupComb"),
                                  sm("actSetupMatrix"),       sm("actSetupLargeScr"),
                                  sm("actSetupJoystick"),     sm("actSetupSmallScr"),
                                  sm("actSetupTimeSchedule"), sm("actHotStandbyConfig"),
                                  sm("dxBarLargeButton15"),   sm("actSetupDecoder", true),
                                  sm("btnNetworkServer"),     sm("actSetupAlarmHost"),
                                  sm("actSetupVNC"),          sm("actInMapDev"),
                                  sm("actSetupOutChl"),       sm("actSetupPreview"),
                                  sm("actSetupInputSrc"),     sm("actSetupMap"),
                                  sm("actInGroud"),           sm("actSetupUser", true),
                                  sm("actDeviceInfo"),        sm("actSystemSet"),
                                  sm("BtnInOutSetRelation")}),
        bar("barTest", u"测试",
            {sm("actTestWnd"), sm("actTextFlag"), sm("actBatchOpenWnd"), batch}),
        bar("barLook", u"外观", {widget("beSkinCombo", K::ComboBox, u"皮肤")}),
        bar("barLanguage", u"语言", {widget("beLangCombo", K::ComboBox, u"Language")}),
        bar("barCZSetup", u"设置 ",
            {item("actSetupCom"), item("actSetupComb"), item("actSetupMatrix"), item("actNewWnd"),
             item("actTestWnd"), item("actSetupLargeScr")}),
        bar("barCZProj", u"预案",
            {item("actReadSceneFromDev"), item("actSaveSceneToDev"), item("actSceneCycle"),
             item("actRefreshScene")}),
        bar("barCZMan", u"管理", {item("actSetupUser")}),
        bar("barCZMod", u"模块显示",
            {widget("chkList", K::CheckList, u""), widget("lbl1", K::Label, u"列表"),
             widget("cbbLang", K::ComboBox, u"")}),
        bar("barBackup", u"备份恢复",
            {item("actBackup"), item("actRestore"), sm("btnDataSync"), sm("btnAdvanceSync")}),
        // The tool buttons are added at run time.
        bar("barExtTools", u"外部工具", {item("actExtTools")}),
    };
}

}  // namespace

const std::vector<RibbonTabDef>& ribbonTabs() {
    static const std::vector<RibbonTabDef> tabs{
        tab("RibbonTab1", u"主功能",
            {"BarControlOpt", "barControls", "barWindow", "barPrecompiled", "AlarmLinkageBar",
             "barWndOp", "barFlagCtrl", "barScreen", "BarTimeSchedule", "barSmallScr", "barScene",
             "barProject", "barHelp", "barFile"}),
        tab("RibbonTab2", u"设置", {"barSetup", "barTest", "barLook", "barLanguage"}),
        tab("RibbonTabCZ", u"主功能区",
            {"barCZSetup", "barCZProj", "barScreen", "barCZMan", "barCZMod"}),
        tab("RibbonTab3", u"工具", {"barBackup", "barExtTools"}),
    };
    return tabs;
}

const std::vector<RibbonBarDef>& ribbonBars() {
    static const std::vector<RibbonBarDef> bars = buildBars();
    return bars;
}

const RibbonBarDef* findRibbonBar(const QString& name) {
    for (const RibbonBarDef& b : ribbonBars()) {
        if (b.name.compare(name, Qt::CaseInsensitive) == 0)
            return &b;
    }
    return nullptr;
}

const std::vector<RibbonItemDef>& applicationMenuItems() {
    static const std::vector<RibbonItemDef> items{
        item("actOpenScene"),      item("actSaveScene"), group("actReadSceneFromDev"),
        item("actSaveSceneToDev"), group("actCloseWnd"), group("actFileExit"),
    };
    return items;
}

const std::vector<RibbonItemDef>& quickAccessItems() {
    static const std::vector<RibbonItemDef> items{item("actOpenScene"), item("actSaveScene"),
                                                  item("actFileExit")};
    return items;
}

const RibbonBarDef& scaleBar() {
    static const RibbonBarDef b =
        bar("barScale", u"缩放",
            {dropDown("btnDispRate", {"actFitAll", "actFitHeight", "actFitWidth", "actRate30",
                                      "actRate50", "actRate75", "actRate100"}),
             item("btnRateDec"), widget("tbDispRate", RibbonItemKind::TrackBar, u"缩放比例"),
             item("btnRateInc")});
    return b;
}

const std::vector<MenuDef>& classicMenus() {
    static const std::vector<MenuDef> menus{
        {QStringLiteral("文件(&F)"),
         {item("actNewWnd"), group("actReadSceneFromDev"), item("actSaveSceneToDev"),
          group("actFileExit")}},
        {QStringLiteral("编辑(&E)"),
         {item("actCloseWnd"), item("actCloseAllWnd"), item("actRefreshScene"), group("actScrOpen"),
          item("actScrClose"), item("actScreenAdjust")}},
        {QStringLiteral("设置(&O)"),
         {item("actSetupCom"), item("actSetupComb"), item("actSetupOutChl"), item("actSetupMatrix"),
          item("actSetupLargeScr"), item("actSetupVNC"), item("actSetupUser"), group("actScrProp"),
          [] {
              RibbonItemDef d = widget("beLangCombo", RibbonItemKind::ComboBox, u"Language");
              d.beginGroup = true;
              return d;
          }()}},
        {QStringLiteral("工具(&T)"),
         {item("actTestWnd"), group("actWebServer"), group("actBackup"), item("actRestore")}},
        {QStringLiteral("帮助(&H)"), {item("actHelpAbout")}},
    };
    return menus;
}

const std::vector<RibbonItemDef>& classicToolBarItems() {
    static const std::vector<RibbonItemDef> items{
        item("actNewWnd"),       item("actCloseWnd"),          item("actCloseAllWnd"),
        item("actLockWnd"),      group("actReadSceneFromDev"), item("actSaveSceneToDev"),
        item("actRefreshScene"), group("actScrOpen"),          item("actScrClose"),
        item("actScreenAdjust"), group("actModeWindow"),       item("actModeScreen"),
        group("actBackRun"),     item("actFileExit"),
    };
    return items;
}

}  // namespace vx
