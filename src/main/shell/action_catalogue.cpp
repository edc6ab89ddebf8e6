/*
 * Builds the catalogue of the main window's actions: names, captions, tags, shortcuts, start
 * states and icons. Small helper functions each fill one variant of ActionDef, build() passes the
 * results through its local add, which attaches the icon from the name-to-icon table, and
 * actionCatalogue() keeps the finished list for the life of the program. Both the icon table and
 * the list are made on first use and only read afterwards, so the references and pointers handed
 * out stay valid. Names are the keys that tie an entry to its icon and its handler, while captions
 * repeat and cannot identify an action.
 */
#include "main/shell/action_catalogue.h"

#include <QHash>

namespace vx {
namespace {

// The base of every other helper: it sets the name and the caption and leaves the other fields at
// ActionDef's defaults. Names are read as Latin-1, so they must stay plain ASCII; captions are
// UTF-16 literals, read up to their terminating zero, which is what lets them hold Chinese text.
ActionDef act(const char* name, const char16_t* caption) {
    ActionDef d;
    d.name = QString::fromLatin1(name);
    d.caption = QString::fromUtf16(caption);
    return d;
}

// The tag is a number that tells members of one family apart. What it counts differs from family
// to family, so read the entries in build() before deriving anything from it.
ActionDef tagged(const char* name, const char16_t* caption, int tag) {
    ActionDef d = act(name, caption);
    d.tag = tag;
    return d;
}

// Only the visible flag is cleared; the action is still in the catalogue and findActionDef() still
// finds it.
ActionDef hidden(const char* name, const char16_t* caption) {
    ActionDef d = act(name, caption);
    d.visible = false;
    return d;
}

// The entry starts greyed out and cannot be used until something enables it.
ActionDef disabled(const char* name, const char16_t* caption) {
    ActionDef d = act(name, caption);
    d.enabled = false;
    return d;
}

// For on/off actions. The state given here is only the starting one; leaving out `checked` starts
// the action switched off.
ActionDef checkable(const char* name, const char16_t* caption, bool checked = false) {
    ActionDef d = act(name, caption);
    d.checkable = true;
    d.checked = checked;
    return d;
}

// For actions reached by shortcut rather than by a button. It takes the whole list of alternative
// key sequences by value and moves it in. The visible flag is not touched, so an entry that must
// also be invisible starts from hidden() and sets these two fields itself, as actDeviceInfo does.
ActionDef keyboard(const char* name, const char16_t* caption, QStringList shortcuts) {
    ActionDef d = act(name, caption);
    d.shortcuts = std::move(shortcuts);
    d.keyboardOnly = true;
    return d;
}

// The icon of every action, by the icon theme's names.
const QHash<QString, QString>& iconNames() {
    // The lambda runs once, on the first call; C++ guarantees that initialisation of a local
    // static is done by one thread while others wait.
    static const QHash<QString, QString> icons = [] {
        const std::pair<const char*, const char*> rows[] = {
            {"actMSCControl", "video-display"},
            {"actLocPlay", "camera-video"},
            {"actHotStandBySwitch", "emblem-synchronizing"},
            {"btnIPManager", "network-server"},
            {"actNewWnd", "window-new"},
            {"actCloseWnd", "window-close"},
            {"actCloseAllWnd", "edit-clear-all"},
            {"actLockWnd", "changes-prevent"},
            {"btnEnter", "document-edit"},
            {"btnCancel", "edit-undo"},
            {"btnApply", "emblem-ok"},
            {"actSetupAlarmChan", "security-high"},
            {"ActCloseAlarmChan", "security-low"},
            {"actAlarmHostClearAlarm", "edit-clear"},
            {"actAlarmMapGIS", "find-location"},
            {"actWndTop", "go-top"},
            {"actWndBottom", "go-bottom"},
            {"actWndProp", "document-properties"},
            {"actScrProp", "preferences-desktop-display"},
            {"actShowFlag", "view-reveal"},
            {"actHideFlag", "view-conceal"},
            {"actModeWindow", "view-dual"},
            {"actModeScreen", "view-grid"},
            {"actScrOpen", "system-run"},
            {"actScrClose", "system-shutdown"},
            {"btnChangeLamp", "display-brightness"},
            {"btnLamp0", "display-brightness"},
            {"btnLamp1", "display-brightness"},
            {"btnLamp2", "display-brightness"},
            {"btnLamp3", "display-brightness"},
            {"actScreenAdjust", "zoom-fit-best"},
            {"actScreenAutoColor", "color-select"},
            {"actVeltrix", "video-joined-displays"},
            {"actOpenDev1", "system-run"},
            {"actCloseDev1", "system-shutdown"},
            {"actOpenDev2", "night-light"},
            {"actCloseDev2", "night-light-disabled"},
            {"actSmallScrVisible", "video-single-display"},
            {"actScrOpenLeft", "system-run"},
            {"actScrCloseLeft", "system-shutdown"},
            {"actScrOpenRight", "system-run"},
            {"actScrCloseRight", "system-shutdown"},
            {"actScrOpenTop", "system-run"},
            {"actScrCloseTop", "system-shutdown"},
            {"actScrOpenBottom", "system-run"},
            {"actScrCloseBottom", "system-shutdown"},
            {"btnSmallScrLeft", "go-previous"},
            {"btnSmallScrRight", "go-next"},
            {"btnSmallScrTop", "go-up"},
            {"btnSmallScrBottom", "go-down"},
            {"actOpenScene", "document-open"},
            {"actSaveScene", "document-save"},
            {"actReadSceneFromDev", "document-open"},
            {"actSaveSceneToDev", "document-save"},
            {"actRefreshScene", "view-refresh"},
            {"actMap", "mark-location"},
            {"actSceneMgr", "view-list"},
            {"actSceneCycle", "media-playlist-repeat"},
            {"actHelpAbout", "help-about"},
            {"actWebServer", "network-transmit-receive"},
            {"actBackRun", "window-minimize"},
            {"actSwitchUser", "system-switch-user"},
            {"actLoginfo", "text-x-generic"},
            {"actFileExit", "application-exit"},
            {"actSetupCom", "network-wired"},
            {"actSetupComb", "view-app-grid"},
            {"actSetupMatrix", "view-grid"},
            {"actSetupLargeScr", "video-display"},
            {"actSetupJoystick", "input-gaming"},
            {"actSetupSmallScr", "video-single-display"},
            {"actSetupTimeSchedule", "alarm"},
            {"actHotStandbyConfig", "emblem-synchronizing"},
            {"dxBarLargeButton15", "input-keyboard"},
            {"actSetupDecoder", "video-x-generic"},
            {"btnNetworkServer", "network-server"},
            {"actSetupAlarmHost", "security-medium"},
            {"actSetupVNC", "preferences-desktop-remote-desktop"},
            {"actInMapDev", "insert-link"},
            {"actSetupOutChl", "send-to"},
            {"actSetupPreview", "camera-web"},
            {"actSetupInputSrc", "view-list-bullet"},
            {"actSetupMap", "find-location"},
            {"actInGroud", "preferences-desktop-wallpaper"},
            {"actSetupUser", "system-users"},
            {"actDeviceInfo", "dialog-information"},
            {"actSystemSet", "emblem-system"},
            {"BtnInOutSetRelation", "application-x-firmware"},
            {"actTestWnd", "tools-check-spelling"},
            {"actTextFlag", "insert-text"},
            {"actBatchOpenWnd", "view-app-grid"},
            {"btnOpenWndTest", "view-app-grid"},
            {"actBackup", "document-save-as"},
            {"actRestore", "document-revert"},
            {"btnDataSync", "emblem-synchronizing"},
            {"btnAdvanceSync", "emblem-shared"},
            {"actExtTools", "applications-utilities"},
            {"btnDispRate", "zoom-original"},
            {"actFitAll", "zoom-fit-best"},
            {"actFitHeight", "object-flip-vertical"},
            {"actFitWidth", "object-flip-horizontal"},
            {"actRate30", "zoom-out"},
            {"actRate50", "zoom-out"},
            {"actRate75", "zoom-out"},
            {"actRate100", "zoom-original"},
            {"btnRateDec", "zoom-out"},
            {"btnRateInc", "zoom-in"},
            {"actGroupNone", "list-remove"},
            {"actGroup1", "list-add"},
            {"actGroup2", "list-add"},
            {"actGroup3", "list-add"},
            {"actGroup4", "list-add"},
            {"actUnlockRatio", "view-restore"},
            {"act4Ratio3", "view-paged"},
            {"act16Ratio9", "view-paged"},
            {"act16Ratio10", "view-paged"},
            {"actCustomRatio", "view-pin"},
            {"actOneWnd", "view-restore"},
            {"actTwoWnd", "view-dual"},
            {"actFourWnd", "view-grid"},
            {"actEightWnd", "view-app-grid"},
            {"actSixthWnd", "view-app-grid"},
            {"actAddSubWin", "list-add"},
            {"actEditSubWin", "document-edit"},
            {"actDelSubWin", "list-remove"},
            {"actSetSubWin", "edit-select"},
            {"actMaxToSingleScreen", "view-restore"},
            {"actMaxToCurScreen", "zoom-fit-best"},
            {"actMaxToFullScreen", "view-fullscreen"},
            {"actMaxAllToSingleScreen", "view-restore"},
            {"actVGAAuto", "zoom-fit-best"},
            {"actVGAAutoWnd", "zoom-fit-best"},
            {"actCellTitle", "insert-text"},
            {"actCellTitleStayOnTop", "view-pin"},
            {"actCellValid", "emblem-ok"},
            {"actShowFlagChl", "view-reveal"},
            {"actChlFlag", "insert-image"},
            {"actFileShow", "window-restore"},
            {"actMonitor", "utilities-terminal"},
            {"actF2", "view-app-grid"},
            {"actInputStatusValid", "network-idle"},
            {"actDecoderDebugMode", "utilities-terminal"},
            {"actOutputChannelMode4", "view-grid"},
            {"actOutputChannelMode8", "view-app-grid"},
            {"actShowBgDDR3", "dialog-information"},
            {"actUseNet", "network-wired"},
            // Buttons added at run time.
            {"ExtTool", "application-x-executable"},
            {"ControllerIP", "network-server"},
        };
        // Keys are stored in lower case, so every lookup has to lower its name first or it misses.
        // That makes spellings such as ActCloseAlarmChan and actCloseAlarmChan equal. If two rows
        // had names differing only in case, the later row would replace the earlier one.
        QHash<QString, QString> out;
        for (const auto& [name, icon] : rows)
            out.insert(QString::fromLatin1(name).toLower(), QString::fromLatin1(icon));
        return out;
    }();
    return icons;
}

// Entries are made in groups, each one completed before it goes to add. add stores its own copy,
// so a hint, tag or shortcut set on the local variable afterwards would not reach the catalogue.
// The one later change is the pass that makes the group and ratio entries checkable, and it works
// on the stored entries.
std::vector<ActionDef> build() {
    std::vector<ActionDef> v;
    auto add = [&v](ActionDef d) {
        // A copy is shortened for the icon lookup, so the action keeps its full name with the
        // digits.
        QString base = d.name;
        // Trailing digits are dropped one at a time until the name has a row in the icon table.
        // For example, actNewWnd3 has no row, so it becomes actNewWnd and gets window-new, while
        // actRate30 has its own row and is not shortened. The empty check comes first because
        // back() must not be called on an empty string.
        while (!base.isEmpty() && base.back().isDigit() && !iconNames().contains(base.toLower()))
            base.chop(1);
        // A name without a row yields an empty icon name, not an error, so a missing icon row goes
        // unnoticed here.
        d.icon = iconNames().value(base.toLower());
        v.push_back(std::move(d));
    };

    // Operation mode.
    add(act("actMSCControl", u"大屏控制"));
    add(act("actLocPlay", u"本地直播"));

    // Controller.
    add(act("actHotStandBySwitch", u"双机切换"));
    add(act("btnIPManager", u"管理"));

    // Windows.
    add(act("actNewWnd", u"新建"));
    // Adds actNewWnd1 to actNewWnd8 beside the plain actNewWnd. Each carries its number three
    // times: in the name, in the caption and as the tag, so actNewWnd3 has tag 3. The icon comes
    // from the actNewWnd row through the digit stripping in add.
    for (int i = 1; i <= 8; ++i) {
        ActionDef d = act("actNewWnd", u"新建");
        d.name += QString::number(i);
        d.caption += QString::number(i);
        d.tag = i;
        add(d);
    }
    add(act("actCloseWnd", u"关闭"));
    add(act("actCloseAllWnd", u"清空"));
    {
        // The canvas lock: while it is down no window can be moved or resized by the mouse.
        ActionDef lock = checkable("actLockWnd", u"锁定");
        lock.hint = QStringLiteral("锁定：按下时不能用鼠标移动窗口或改变窗口大小");
        add(lock);
    }

    // Pre-editing.
    add(act("btnEnter", u"进入"));
    // These two are the only entries that start disabled, because there is nothing to cancel or
    // apply before pre-editing has been entered.
    add(disabled("btnCancel", u"取消"));
    add(disabled("btnApply", u"应用"));

    // Alarm linkage.
    add(act("actSetupAlarmChan", u"布防"));
    add(act("ActCloseAlarmChan", u"撤防"));
    add(act("actAlarmHostClearAlarm", u"消警"));
    // MainWebMaps::attach sets the handler of this action by its name, and also checks whether it
    // or actSetupMap is visible before it warms up the map engine. Renaming either one here means
    // changing the name there too. The caption is shared with actMap and actSetupMap, so it does
    // not identify the action.
    add(act("actAlarmMapGIS", u"地图"));

    // Window operations.
    add(act("actWndTop", u"置顶"));
    add(act("actWndBottom", u"置底"));
    add(act("actWndProp", u"属性"));
    add(act("actScrProp", u"屏幕属性"));

    // Channel logos.
    add(act("actShowFlag", u"显示台标"));
    add(act("actHideFlag", u"关闭台标"));

    // Screen control.
    ActionDef modeWindow = checkable("actModeWindow", u"开窗模式", true);
    // The two mode actions share one radio group name, which marks them as alternatives. Exactly
    // one of them starts checked, the window mode; keep it that way when changing the defaults.
    modeWindow.radioGroup = QStringLiteral("ScreenMode");
    add(modeWindow);
    ActionDef modeScreen = checkable("actModeScreen", u"直通模式");
    modeScreen.radioGroup = QStringLiteral("ScreenMode");
    add(modeScreen);
    add(act("actScrOpen", u"开屏"));
    add(act("actScrClose", u"关屏"));
    add(act("btnChangeLamp", u"切换灯泡"));
    // Here the tag equals the digit in the name: 0 for both lamps, 1 for a single lamp, 2 for lamp
    // A and 3 for lamp B.
    add(tagged("btnLamp0", u"双灯", 0));
    add(tagged("btnLamp1", u"单灯", 1));
    add(tagged("btnLamp2", u"A灯", 2));
    add(tagged("btnLamp3", u"B灯", 3));
    add(act("actScreenAdjust", u"自动调整"));
    add(act("actScreenAutoColor", u"自动颜色"));
    add(act("actVeltrix", u"屏幕控制"));

    // Power sequencer.
    add(tagged("actOpenDev1", u"开机", 0));
    add(tagged("actCloseDev1", u"关机", 1));
    add(tagged("actOpenDev2", u"开灯", 2));
    add(tagged("actCloseDev2", u"关灯", 3));

    // Monitor groups.
    add(checkable("actSmallScrVisible", u"监视器"));
    add(act("btnSmallScrLeft", u"左侧"));
    add(act("btnSmallScrRight", u"右侧"));
    add(act("btnSmallScrTop", u"上侧"));
    add(act("btnSmallScrBottom", u"下侧"));
    // Makes an open and a close action for each side, eight in all, such as actScrOpenLeft and
    // actScrCloseLeft, with the same captions as the actions for the whole screen. add strips only
    // digits, not words, so each of these names needs its own row in the icon table; a new side
    // would need two more.
    for (const char* side : {"Left", "Right", "Top", "Bottom"}) {
        ActionDef open = act("actScrOpen", u"开屏");
        open.name += QString::fromLatin1(side);
        add(open);
        ActionDef close = act("actScrClose", u"关屏");
        close.name += QString::fromLatin1(side);
        add(close);
    }

    // Scenes.
    add(hidden("actOpenScene", u"打开"));
    add(hidden("actSaveScene", u"保存"));
    add(act("actReadSceneFromDev", u"读取"));
    add(act("actSaveSceneToDev", u"保存"));
    add(act("actRefreshScene", u"刷新"));
    add(act("actMap", u"地图"));
    add(act("actSceneMgr", u"管理"));
    add(act("actSceneCycle", u"轮巡"));

    // Help and others.
    add(act("actHelpAbout", u"关于"));
    add(act("actWebServer", u"服务"));
    add(act("actBackRun", u"后台"));
    add(act("actSwitchUser", u"切换用户"));
    add(act("actLoginfo", u"日志"));
    add(act("actFileExit", u"退出"));

    // Settings.
    add(act("actSetupCom", u"通讯"));
    add(act("actSetupComb", u"拼接"));
    add(act("actSetupMatrix", u"矩阵"));
    add(act("actSetupLargeScr", u"大屏"));
    add(act("actSetupJoystick", u"摇杆"));
    add(act("actSetupSmallScr", u"监视器"));
    add(act("actSetupTimeSchedule", u"时序电源控制器"));
    add(act("actHotStandbyConfig", u"双机热备"));
    add(act("dxBarLargeButton15", u"KM"));
    add(act("actSetupDecoder", u"解码器"));
    add(act("btnNetworkServer", u"网络服务器"));
    add(act("actSetupAlarmHost", u"报警联动"));
    add(act("actSetupVNC", u"网络抓屏"));
    add(act("actInMapDev", u"输入"));
    add(act("actSetupOutChl", u"输出"));
    add(act("actSetupPreview", u"输入预监"));
    add(act("actSetupInputSrc", u"信号源"));
    add(act("actSetupMap", u"地图"));
    add(act("actInGroud", u"底图"));
    add(act("actSetupUser", u"用户"));
    // Built from hidden() because it must be invisible as well as keyboard-only. The eight
    // shortcuts are two keys, F10 and 0, each with the same four modifier combinations.
    ActionDef deviceInfo = hidden("actDeviceInfo", u"设备信息");
    deviceInfo.shortcuts = {QStringLiteral("Ctrl+Alt+F10"),  QStringLiteral("Ctrl+Alt+Shift+F10"),
                            QStringLiteral("Alt+Shift+F10"), QStringLiteral("Ctrl+Shift+F10"),
                            QStringLiteral("Ctrl+Alt+0"),    QStringLiteral("Ctrl+Alt+Shift+0"),
                            QStringLiteral("Alt+Shift+0"),   QStringLiteral("Ctrl+Shift+0")};
    deviceInfo.keyboardOnly = true;
    add(deviceInfo);
    add(act("actSystemSet", u"系统设置"));
    add(act("BtnInOutSetRelation", u"编码卡"));

    // Test.
    add(act("actTestWnd", u"测试"));
    add(checkable("actTextFlag", u"台标"));
    ActionDef batch = hidden("actBatchOpenWnd", u"批量开窗");
    batch.shortcuts = {QStringLiteral("Ctrl+Shift+T")};
    batch.keyboardOnly = true;
    add(batch);

    // Backup and tools.
    add(act("actBackup", u"备份"));
    add(act("actRestore", u"恢复"));
    add(act("btnDataSync", u"同步"));
    add(act("btnAdvanceSync", u"高级同步"));
    add(act("actExtTools", u"工具管理"));

    // Zoom bar of the status bar. Buttons that show no word say what they do.
    {
        ActionDef scale = act("btnDispRate", u"100%");
        scale.hint = QStringLiteral("显示比例");
        add(scale);
    }
    add(act("actFitAll", u"适合大小"));
    add(act("actFitHeight", u"适合高度"));
    add(act("actFitWidth", u"适合宽度"));
    add(act("actRate30", u"30% 显示"));
    add(act("actRate50", u"50% 显示"));
    add(act("actRate75", u"75% 显示"));
    add(act("actRate100", u"100% 显示"));
    {
        ActionDef smaller = act("btnRateDec", u"-");
        smaller.hint = QStringLiteral("缩小");
        add(smaller);
        ActionDef larger = act("btnRateInc", u"+");
        larger.hint = QStringLiteral("放大");
        add(larger);
    }

    // Families of the popup menus; their menus come with the features that use them.
    add(tagged("actGroupNone", u"未分组", 0));
    for (int g = 1; g <= 4; ++g) {
        ActionDef d = tagged("actGroup", u"分组", g);
        d.name += QString::number(g);
        d.caption += QString::number(g);
        add(d);
    }
    // The tag is the position in the family: 0 for the default ratio, 1 to 3 for the fixed ratios
    // and 4 for a custom one.
    add(tagged("actUnlockRatio", u"缺省", 0));
    add(tagged("act4Ratio3", u"4:3", 1));
    add(tagged("act16Ratio9", u"16:9", 2));
    add(tagged("act16Ratio10", u"16:10", 3));
    add(tagged("actCustomRatio", u"自定义", 4));
    // The tag is not the number of panes but its power of two: 1 shifted left by the tag gives the
    // panes. actFourWnd has tag 2, so 4 panes, and actSixthWnd has tag 4, so the 16 its caption
    // names.
    add(tagged("actOneWnd", u"单画面", 0));
    add(tagged("actTwoWnd", u"两画面", 1));
    add(tagged("actFourWnd", u"四画面", 2));
    add(tagged("actEightWnd", u"八画面", 3));
    add(tagged("actSixthWnd", u"十六画面", 4));

    // Makes the group and ratio entries checkable after the fact, since tagged() has no parameter
    // for it. This has to come after their add calls: a name not yet in the list is skipped
    // without notice. The split layouts from actOneWnd to actSixthWnd are not listed and so are
    // not made checkable here.
    for (const char* name :
         {"actGroupNone", "actGroup1", "actGroup2", "actGroup3", "actGroup4", "actUnlockRatio",
          "act4Ratio3", "act16Ratio9", "act16Ratio10", "actCustomRatio"}) {
        for (ActionDef& d : v) {
            // This comparison is case-sensitive, unlike findActionDef(), so the names above must
            // be spelled exactly as they were added.
            if (d.name == QLatin1String(name))
                d.checkable = true;
        }
    }
    // The batch button of the split layouts, shown by actBatchOpenWnd.
    add(hidden("btnOpenWndTest", u"批量开窗"));

    // Window layout tools.
    add(act("actSetSubWin", u"设定信号源裁剪"));
    add(act("actMaxToSingleScreen", u"缩放到单个屏"));
    add(act("actMaxToCurScreen", u"缩放到所占屏"));
    add(act("actMaxToFullScreen", u"最大化到所有屏"));
    add(act("actMaxAllToSingleScreen", u"所有窗口缩放到单个屏"));
    add(act("actVGAAutoWnd", u"VGA 自动调整"));

    // Cell titles, logos and backgrounds.
    add(act("actCellTitle", u"设定子屏幕标题"));
    add(checkable("actCellTitleStayOnTop", u"始终显示子屏幕标题"));
    add(checkable("actCellValid", u"子屏幕有效", true));

    // The tray menu.
    add(act("actFileShow", u"恢复"));

    // Keyboard-only actions.
    add(keyboard("actMonitor", u"",
                 {QStringLiteral("Ctrl+Alt+F11"), QStringLiteral("Ctrl+Alt+Shift+F11"),
                  QStringLiteral("Alt+Shift+F11"), QStringLiteral("Ctrl+Shift+F11"),
                  QStringLiteral("Ctrl+Alt+-"), QStringLiteral("Ctrl+Alt+Shift+-"),
                  QStringLiteral("Alt+Shift+-"), QStringLiteral("Ctrl+Shift+-")}));
    // No key combination appears twice in the catalogue, because each action with shortcuts uses
    // main keys of its own; here they are F2 and 2. Keep this when adding one: Qt does not trigger
    // an action whose shortcut is ambiguous, and the order in which modifiers are written makes no
    // difference.
    add(keyboard("actF2", u"",
                 {QStringLiteral("Ctrl+F2"), QStringLiteral("Shift+Alt+F2"),
                  QStringLiteral("Ctrl+Alt+Shift+F2"), QStringLiteral("Ctrl+Shift+F2"),
                  QStringLiteral("Ctrl+Alt+2"), QStringLiteral("Ctrl+Alt+Shift+2"),
                  QStringLiteral("Alt+Shift+2"), QStringLiteral("Ctrl+Shift+2")}));
    // keyboard() has no parameters for a check state, so both flags are set on the local entry
    // before it is added. This one starts checked.
    ActionDef inputStatus =
        keyboard("actInputStatusValid", u"",
                 {QStringLiteral("Ctrl+Alt+F9"), QStringLiteral("Ctrl+Alt+Shift+F9"),
                  QStringLiteral("Alt+Shift+F9"), QStringLiteral("Ctrl+Shift+F9"),
                  QStringLiteral("Ctrl+Alt+9"), QStringLiteral("Ctrl+Alt+Shift+9"),
                  QStringLiteral("Alt+Shift+9"), QStringLiteral("Ctrl+Shift+9")});
    inputStatus.checkable = true;
    inputStatus.checked = true;
    add(inputStatus);
    add(keyboard("actDecoderDebugMode", u"",
                 {QStringLiteral("Shift+Ctrl+Alt+D"), QStringLiteral("Shift+Ctrl+D"),
                  QStringLiteral("Shift+Alt+D"), QStringLiteral("Ctrl+Alt+D")}));
    // The 4 and 8 modes are separate plain actions, not a checkable pair. Each full name has an
    // icon row, so the digit is kept and the two get different icons.
    add(keyboard("actOutputChannelMode4", u"输出通道4路模式",
                 {QStringLiteral("Shift+Ctrl+Alt+4"), QStringLiteral("Shift+Ctrl+4"),
                  QStringLiteral("Shift+Alt+4"), QStringLiteral("Ctrl+Alt+4")}));
    add(keyboard("actOutputChannelMode8", u"输出通道8路模式",
                 {QStringLiteral("Shift+Ctrl+Alt+8"), QStringLiteral("Shift+Ctrl+8"),
                  QStringLiteral("Shift+Alt+8"), QStringLiteral("Ctrl+Alt+8")}));
    // A toggle without a start state of its own: `checked` stays at ActionDef's default, as it
    // does for actUseNet below.
    ActionDef ddr3 = keyboard("actShowBgDDR3", u"显示设置背景读取DDR3状态",
                              {QStringLiteral("Shift+Ctrl+Alt+V"), QStringLiteral("Shift+Ctrl+V"),
                               QStringLiteral("Shift+Alt+V"), QStringLiteral("Ctrl+Alt+V")});
    ddr3.checkable = true;
    add(ddr3);
    ActionDef useNet = keyboard("actUseNet", u"启用网络方式",
                                {QStringLiteral("Shift+Ctrl+Alt+N"), QStringLiteral("Ctrl+Alt+N"),
                                 QStringLiteral("Ctrl+Shift+N"), QStringLiteral("Alt+Shift+N")});
    useNet.checkable = true;
    add(useNet);
    return v;
}

}  // namespace

// The list is built on the first call and is const from then on. Nothing is added later, so its
// elements never move, and findActionDef() can hand out pointers to them.
const std::vector<ActionDef>& actionCatalogue() {
    static const std::vector<ActionDef> catalogue = build();
    return catalogue;
}

// Looks up the whole name, ignoring case, without the digit stripping that add does: actNewWnd
// gives window-new, but actNewWnd3 gives an empty string, although its catalogue entry carries the
// icon. It also serves names that are in the icon table but not in the catalogue, such as ExtTool
// and ControllerIP.
QString actionIconName(const QString& name) {
    return iconNames().value(name.toLower());
}

// A linear search that ignores case and returns the first match, or null when there is none, so
// callers must check the result. Names that differ only in case would hide the later entry. The
// pointer refers into the static list: it stays valid while the program runs and must not be
// deleted.
const ActionDef* findActionDef(const QString& name) {
    for (const ActionDef& d : actionCatalogue()) {
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    }
    return nullptr;
}

}  // namespace vx
