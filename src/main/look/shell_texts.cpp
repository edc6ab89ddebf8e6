/*
 * Holds the main window's prompt, menu and list texts in one table and keeps texts already on
 * screen in step with the language. A lookup by name passes the table and its registration flag to
 * the shared text-table code, which answers for the current language. The whole table can also be
 * read as a span, without a lookup. For texts that stay on a widget or action, followLanguage runs
 * a setter at once and ties it to the language manager's change signal, so a setter that looks its
 * text up again shows the new language.
 */
#include "main/look/shell_texts.h"

#include "foundation/lang/lang_mgr.h"

#include <QAction>
#include <mutex>

namespace vx {
namespace {

// Each row holds the key, the Chinese text and the English text. Callers pass the key as a plain
// string, so the compiler does not notice a renamed or mistyped one; change a key together with
// its uses and the language files. Both texts of a row need the same placeholders, because the
// code that fills them does not know which language it got. Numbered ones such as %1 and %2 may
// change places in a translation. The %s ones are filled in order: in SAllowedSendersIgnored the
// bracketed name comes first and the list of entries second, in both languages.
constexpr TranslatedText kShellTexts[] = {
    {"SWallNameFmt", u"大屏幕%1", "Wall %1"},
    {"SLogListClear", u"清除日志", "Clear the log"},
    {"SLogListSaveAs", u"日志保存为...", "Save the log as..."},
    {"SLogListFilter", u"日志文件(*.log)", "Log files (*.log)"},
    {"SLogColTime", u"时间", "Time"},
    {"SLogColSource", u"来源", "Source"},
    {"SLogColType", u"类型", "Type"},
    {"SLogColContent", u"内容", "Content"},
    {"SRenameMenu", u"改名", "Rename"},
    {"SPropertyMenu", u"属性", "Properties"},
    {"SCellAlpha", u"透明度", "Transparency"},
    {"SLogoSendFailed", u"台标发送失败，请检查设备状态和通讯设置！",
     "The logo could not be sent; check the device and the communication settings!"},
    {"SFrontMatrixNoSwitch", u"前置矩阵不支持通道切换！", "A front matrix cannot switch inputs!"},
    {"SPanelSceneRecallFailed", u"调取场景%1失败！", "Scene %1 could not be recalled!"},
    {"SPanelSceneSaveNotSent", u"保存大屏幕场景%1的命令没有发送出去：屏幕的连接没有接受命令。",
     "The command saving the panels' scene %1 did not go out: the wall's link did not take it."},
    {"SPanelMatrixSwitchedScreensOff",
     u"矩阵已切换；屏幕 [%s] 处于关机或散热状态，没有切换到矩阵的输入。",
     "The matrix switched; screens [%s] are off or cooling down and were not switched to the "
     "matrix's input."},
    {"SPanelMatrixSwitchedScreensUnanswered",
     u"矩阵已切换；屏幕 [%s] 没有应答，可能没有切换到矩阵的输入。",
     "The matrix switched; screens [%s] did not answer and may not show the matrix's input."},
    {"SPanelMatrixSwitchedScreensUnconfirmed",
     u"矩阵已切换；屏幕 [%s] "
     u"没有应答：命令已发出，可能仍会切换到矩阵的输入；屏幕应答后显示其状态。",
     "The matrix switched; screens [%s] did not answer: the command went out and they may still "
     "switch to the matrix's input; their state shows once they answer."},
    {"SMatrixLinkIncomplete", u"部分屏幕的矩阵连接参数未正确配置，请联系工程人员配置矩阵连接参数！",
     "The matrix links of some screens are not set up; ask the installer to set them up."},
    {"SSelectSourceFirst", u"请先选择一个信号源！", "Choose a source first!"},
    {"SCropExists", u"尺寸重复 “%s” 已存在！", "The size \"%s\" exists already!"},
    {"SNameListenerFailed", u"通道名称接收端口无法打开",
     "The port for input names cannot be opened"},
    {"SMessengerFailed", u"网络抓屏消息端口无法打开",
     "The port for capture client messages cannot be opened"},
    {"SWebServiceFailed", u"远程控制服务无法启动", "The remote control service cannot start"},
    {"SAllowedSendersIgnored",
     u"[%s] AllowedSenders 中以下条目不是地址、地址范围或网段，不接收其数据：%s",
     "These entries of [%s] AllowedSenders are no address, range or network and admit no "
     "sender: %s"},
    {"SAllowedSendersNobody", u"[%s] AllowedSenders 中没有可用的条目：不接收任何发送方的数据。",
     "[%s] AllowedSenders has no usable entry: no sender is heard."},
    {"SAboutSubject", u"关于拼接控制器", "About the Video Wall Controller"},
    {"SAppMenuHint", u"程序菜单", "Program menu"},
    {"SMoreButtonsHint", u"显示放不下的其余按钮", "Show the buttons there is no room for"},
    {"STabsLeftHint", u"向左滚动标签", "Scroll the tabs left"},
    {"STabsRightHint", u"向右滚动标签", "Scroll the tabs right"},
    {"SDockFloatHint", u"让面板浮动（或停靠回主窗口）", "Float the panel (or dock it again)"},
    {"SDockCloseHint", u"关闭面板", "Close the panel"},
    {"SLogoPictureTooLarge", u"图片“%1”太大（%2 × %3 像素），不能用作台标；台标保持原样。",
     "The picture \"%1\" is too large (%2 x %3 pixels) to be a logo; the logo is left as it "
     "was."},
    {"SLogoPictureUnreadable", u"无法读取图片“%1”；台标保持原样。",
     "The picture \"%1\" cannot be read; the logo is left as it was."},
    {"SWindowNoCaption", u"窗口 %1", "Window %1"},
    {"SBaseMapOn", u"开启", "On"},
    {"SBaseMapOff", u"关闭", "Off"},
    {"SInMapNone", u"无", "None"},
    {"SInMapDefaultMatrix", u"默认矩阵", "Default matrix"},
    {"SToolBarCaption", u"工具栏", "Toolbar"},
    {"SQuickAccessCaption", u"快速访问", "Quick access"},
    {"SWallCommandNotSent", u"大屏幕命令未发送", "The display wall command was not sent"},
    {"SWallLinkNoWall", u"当前分组没有大屏幕，无法设置大屏通讯。",
     "The current group has no display wall whose link could be set."},
    {"SDecoderInputResolution",
     u"该输入通道不支持该分辨率的视频。如需显示高清视频，请切换到单路模式下再重试。",
     "This input cannot show video of that resolution. For high-definition video switch to "
     "single mode and try again."},
    {"SSourceListTab", u"列表", "List"},
    {"STrayUnavailable", u"桌面没有系统托盘，窗口改为最小化。",
     "The desktop has no system tray: the window is minimised instead."},
    {"SDecoderModeMenu", u"工作模式", "Work mode"},
    {"SAvailCtrlInputs", u"控制器输入", "Controller inputs"},
    {"SAvailVncInputs", u"网络抓屏输入", "Screen capture inputs"},
    {"SAvailDecInputs", u"解码器输入", "Decoder inputs"},
    {"SAllInputsInUse",
     u"所有的控制器 %s 输入端口都已开窗使用，您需要从下面的列表中关闭一个或更多窗口才能继续：",
     "Every %s input of the controller has a window open; close one or more windows from the "
     "list below to go on:"},
    // The controller connection.
    {"SConnUnsupportedDevice",
     u"不支持的设备类型，请升级您的软件或联系厂家处理！\r\n软件进入演示模式。",
     "The device type is not supported; update the console or ask the maker.\r\nThe console runs "
     "in demo mode."},
    {"SConnLocalPortUnusable",
     u"控制器使用的本地端口 %1 不可用！\r\n请在 \"接口设置\" 中选择正确的端口！",
     "The controller's local port %1 cannot be used!\r\nChoose the right port under \"Interface "
     "settings\"."},
    {"SConnNoController", u"未连接控制器", "No controller connected"},
    {"SConnGroupSetupUnread",
     u"控制器没有应答拼接墙组设置，已知的墙组及用户的墙组限制保持不变，软件将再次读取。",
     "The controller did not answer the read of its wall group set-up: the wall groups known "
     "so far and every user's wall group limits stay as they are. It is read again."},
    {"SConnGroupSetupUnreadNoWall",
     u"控制器没有应答拼接墙组设置，当前用户可以操作的墙组还不知道，在控制器应答之前不显示拼接墙，软件将再次读取。",
     "The controller did not answer the read of its wall group set-up: none of the wall groups "
     "the current user may work on is known, so no wall is shown until it answers. It is read "
     "again."},
    {"SWallGroupRefused", u"没有执行：当前用户不能操作墙组 %1。",
     "Not done: the current user may not work on wall group %1."},
    {"SConnGroupSetupReadAgain", u"已重新读取控制器的拼接墙组设置。",
     "The controller's wall group set-up was read again."},
    {"SConnStandbySwitchBusy",
     u"控制台正忙（预案、场景调用或连接控制器进行中），没有切换控制器，请结束后再试。",
     "The console is busy (a plan, a scene recall or a connection is under way): the "
     "controllers were not switched. Try again when it has finished."},
    {"SInMenuRename", u"改名", "Rename"},
    {"SInMenuAddCrop", u"增加信号源裁剪", "Add a source crop"},
    {"SInMenuDelCrop", u"删除信号源裁剪", "Delete a source crop"},
    {"SInMenuEditCrop", u"修改信号源裁剪", "Change a source crop"},
    {"SInMenuVgaAuto", u"VGA 自动调整", "VGA auto adjust"},
    {"SInMenuNetSet", u"网络设置", "Network settings"},
    {"SInMenuUserSet", u"用户管理", "Users"},
    {"SInMenuVideoSet", u"视频设置", "Video settings"},
    {"SInMenuOsdSet", u"视频OSD", "Video OSD"},
    {"SInMenuShowLogo", u"显示台标", "Show the logo"},
    {"SInMenuLogoSet", u"台标设置", "Channel logo"},
    {"SLogoReadFailed", u"读取台标状态失败：控制器没有应答，台标菜单项未显示。",
     "The logo state could not be read: the controller did not answer; the logo items are not "
     "shown."},
    {"SInMenuCardCfg", u"输入卡配置", "Input card settings"},
    {"SInMenuSourceInfo", u"信号源信息", "Source information"},
    {"SInMenuClearSource", u"清除视频源", "Clear the video source"},
    {"SInMenuDecodeCap", u"解码能力", "Decoding capability"},
    {"SInMenuConnStatus", u"连接状态", "Connection status"},
    {"SInMenuPreview", u"预览偏好", "Preview preference"},
    {"SInMenuDecoderSetup", u"解码卡设置", "Decoder card settings"},
    {"SInMenuDdr3", u"DDR3状态", "DDR3 status"},
    {"SInMenuNoSignalColor", u"设置无信号背景颜色", "No-signal background colour"},
    {"SInMenuEdid", u"EDID", "EDID"},
    {"SInModeSingle", u"单路输入（高清）", "One input (HD)"},
    {"SInModeFour", u"四路输入", "Four inputs"},
    {"SInModeNine", u"九路输入", "Nine inputs"},
    {"SInModeSixteen", u"十六路输入", "Sixteen inputs"},
};

// Marks whether kShellTexts has been registered, so that repeated or simultaneous first lookups
// register it a single time. The flag belongs to this one table: a second table sharing it would
// count as registered already and its texts would be left out.
std::once_flag gShellTextsRegistered;

}  // namespace

// The span points at the constant array itself, so nothing is copied and it stays valid for the
// whole run. Reading it does not touch the registration flag; only a lookup through shellText
// passes that on.
std::span<const TranslatedText> shellTexts() {
    return kShellTexts;
}

// The result is a plain string for the language in force at the moment of the call, and it does
// not change afterwards. A text that stays on screen should therefore be fetched inside a function
// given to followLanguage, not fetched once and stored. Placeholders are still in the string and
// are the caller's to fill: "Wall %1" filled with 2 becomes "Wall 2".
QString shellText(const char* name) {
    return tableText(kShellTexts, gShellTextsRegistered, name);
}

// The owner sets how long the updates last, so whatever else `apply` refers to must live at least
// as long as the owner. Each call adds a further connection and replaces none: calling it twice
// for one owner runs both functions at every change, in the order they were connected.
void followLanguage(QObject* owner, std::function<void()> apply) {
    // The signal comes only with the next change, so without this call the text would stay unset
    // until then. It must also come before the connection below, which moves the function away and
    // leaves `apply` unusable.
    apply();
    // Passing the owner as context makes Qt drop the connection when the owner is destroyed, so
    // the function is not called with a dangling pointer to it.
    QObject::connect(&getLangManager(), &LangMgr::languageChanged, owner, std::move(apply));
}

// Here the action is both the object changed and the owner of the connection. This overload is
// chosen when the function given with an action returns a string; one that returns nothing goes to
// the general overload above.
void followLanguage(QAction* action, std::function<QString()> text) {
    // The lambda returns nothing, so it fits only the overload taking std::function<void()>. If it
    // returned the text, the call would pick this same overload again and recurse without end. The
    // text function is moved into the lambda and called anew at each change; capturing its result
    // instead would freeze the first language.
    followLanguage(action, [action, text = std::move(text)] { action->setText(text()); });
}

}  // namespace vx
