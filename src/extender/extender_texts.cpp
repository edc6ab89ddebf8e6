/*
 * Holds the tool's texts in one constant table and looks them up by name in the current language.
 * The first kmText call registers the names and Chinese texts with the language manager; after
 * that each call finds its table entry and hands name and Chinese text to resText. The same table
 * also serves callers that want the translated entries or the registered form as a whole. The only
 * state besides the table is a once flag and a list built on first use, so no set-up call is
 * needed beforehand.
 */
#include "extender/extender_texts.h"

#include "foundation/lang/lang_mgr.h"

#include <mutex>
#include <vector>

namespace vx::extender {
namespace {

// Names are compared with case, and near twins such as SUserPassErr and SUserPassError are
// separate entries. Placeholders are filled by position, so a text must keep the number, order and
// kind its callers pass: SKmBatchSummary gets done, total, succeeded and failed, and 3, 5, 2, 1
// read "3 of 5 done: 2 succeeded, 1 failed." Both languages of an entry carry the same
// placeholders. A "\r" stands for a line break, which the window turns into "\n" before showing
// the text. A new text needs only a line here, since registration and lookup both walk this table.
constexpr ExtenderText kTexts[] = {
    {"KmErrMsg1", u"操作成功完成。", "The operation completed."},
    {"KmErrMsg2", u"未知错误或内部错误。", "Unknown or internal error."},
    {"KmErrMsg3", u"方法名称不正确。", "Wrong method name."},
    {"KmErrMsg4", u"参数名称不正确。", "Wrong parameter name."},
    {"KmErrMsg5", u"参数值格式不正确。", "Wrong parameter value format."},
    {"KmErrMsg6", u"身份凭证为空或无效。", "The credential is empty or invalid."},
    {"KmErrMsg7", u"文件不存在或不正确。", "The file does not exist or is wrong."},
    {"KmErrMsg8", u"路径不存在或不正确。", "The path does not exist or is wrong."},
    {"KmErrMsg9", u"内存空间不足，无法完成操作。", "Not enough memory to complete the operation."},
    {"KmErrMsg10", u"磁盘空间不足，无法完成操作。", "Not enough disk space to complete the operation."},
    {"KmErrMsg11", u"权限不足，访问被拒绝。", "Access denied: not enough rights."},
    {"KmErrMsg12", u"无效的用户名。", "Invalid user name."},
    {"KmErrMsg13", u"无效的密码。", "Invalid password."},
    {"KmErrMsg14", u"参数超出索引范围。", "Parameter out of range."},
    {"KmErrMsg15", u"用户已满。", "No more users can be added."},
    {"KmErrMsg16", u"未知错误!", "Unknown error!"},
    {"SActFail", u"操作失败！", "The operation failed!"},
    {"SActSucc", u"操作成功！", "The operation succeeded!"},
    {"SBusinessSendFail", u"业务连接下发失败！", "The box refused the link!"},
    {"SBusinessSendSucc", u"业务连接下发成功！", "The link was set up!"},
    {"SKMAppCaption", u"KM管理程序", "Keyboard-mouse extenders"},
    {"SNone", u"无", "None"},
    {"SResetQuery", u"确定要恢复默认设置吗？", "Restore the factory settings?"},
    {"SSelectRXDevice", u"请先选择要关联的RX设备。", "First select the RX box to link to."},
    {"SUserFull", u"用户已满", "Users full"},
    {"SUserIsEmpty", u"帐号不能为空！", "The account must not be empty!"},
    {"SUserMgr", u"管理员", "Administrator"},
    {"SUserNormal", u"普通用户", "Normal user"},
    {"SUserPassErr", u"密码错误", "Wrong password"},
    {"SUserPassError", u"密码错误，请重新输入！", "Wrong password, enter it again!"},
    {"sAliasNULL", u"别名为空。", "The alias is empty."},
    {"sCancelQuery", u"是否确认取消业务连接?", "Cancel the link?"},
    {"sComputer", u"计算机", "Computer"},
    {"sConnectNormal", u"连接正常", "Connected"},
    {"sConnectionTimeout", u"连接超时", "Connection timed out"},
    {"sDeviceNULL", u"没有选择%s!", "No %s selected!"},
    {"sDeviceType", u"设备类型：%s", "Device type: %s"},
    {"sFileCopyErr", u"升级文件复制失败！", "The firmware file could not be published!"},
    {"sFileExistErr", u"同名文件 %s 已存在！", "A file named %s already exists!"},
    {"sFileInvalid", u"不是一个有效的固件文件！", "This is not a valid firmware file!"},
    {"sFileSizeErr", u"文件大小超标，最大384K！", "The file is too large (384K at most)!"},
    {"sFileTypeInvalid", u"不是一个有效的%s固件文件！", "This is not a valid %s firmware file!"},
    {"sFirmwareDownFail", u"升级固件文件下载失败！", "The box did not fetch the firmware file!"},
    {"sFirmwareDownOK", u"设备Id:::%s 升级固件文件成功下载！",
     "Device id:::%s fetched the firmware file!"},
    {"sFirmwareDownSucc", u"升级固件文件成功下载！", "The box fetched the firmware file!"},
    {"sFirmwareInfo", u"升级过程中请不要关闭软件或设备断电断网．当前升级固件：%s\r版本：%s",
     "Do not close the program, power off or unplug the box while it upgrades. Firmware: "
     "%s\rVersion: %s"},
    {"sFirmwareUpdateFail", u"设备Id:::%s 升级失败。", "Device id:::%s: the upgrade failed."},
    {"sGetDeviceIPNULL", u"未取到对应%s的IP。", "The %s has no address."},
    {"sGetTokenFail", u"获取token失败。", "The box gave no token."},
    {"sGetUpdateRequestSucc", u"设备Id:::%s 收到升级请求。",
     "Device id:::%s received the upgrade request."},
    {"sGetUserListFail", u"获取用户列表失败!", "The user list could not be read!"},
    {"sIPGateWayNeedEqual", u"IP和网关必须在同一网段！",
     "The address and the gateway must be in the same subnet!"},
    {"sIPInvalid", u"IP设置不合法", "The address is not valid"},
    {"sIPNULL", u"%sIP为空!", "The %s address is empty!"},
    {"sInputContentInvalid", u"输入内容不合法,请检查!", "The input is not valid, check it!"},
    {"sLinkedDevice", u"设备IP：%s\r关联设备IP列表：\r", "Device address: %s\rLinked addresses:\r"},
    {"sLoginDeviceFail", u"登录%s失败（地址 %s）。", "Logging in to the %s failed (address %s)."},
    {"sLoginFailMsg", u"登录失败：%s", "Login failed: %s"},
    {"sModifyItemNULL", u"没有修改项.", "Nothing was changed."},
    {"sMouse", u"鼠标", "Mouse"},
    {"skeyboard", u"键盘", "Keyboard"},
    {"sQueryFail", u"查询失败!", "The query failed!"},
    {"sRxDevice", u"RX设备", "RX box"},
    {"sSelectFileNULL", u"没有选择升级文件！", "No firmware file was chosen!"},
    {"sSubMaskInvalid", u"子网掩码设置不合法", "The netmask is not valid"},
    {"sTFTPServiceErr", u"TFTP服务不能正常提供服务！", "The TFTP service cannot serve files!"},
    {"sTFTPStartFail", u"TFTP服务启动失败！", "The TFTP service could not start!"},
    {"sTFTPStartSucc", u"TFTP服务启动成功！", "The TFTP service started."},
    {"sTokenTimeoutInValid", u"token的有效期不合法,范围:1-30(分钟).",
     "The token lifetime is not valid, range 1-30 (minutes)."},
    {"sTxDevice", u"TX设备", "TX box"},
    {"sUDPPortInValid", u"UDP协议端口不合法,范围:1-65535.",
     "The UDP port is not valid, range 1-65535."},
    {"sUDPPortInValidRev", u"接收主控命令的端口不合法,范围:1-65535.",
     "The command port is not valid, range 1-65535."},
    {"sUserNameWrong", u"用户名错误", "Wrong user name"},
    // Texts of this console's own (settings, ports, rights, busy states).
    {"SKmNoAccount",
     u"没有设置盒子的登录帐户：请点击本窗口下方的“盒子帐户…”，输入盒子的用户名和密码。",
     "The boxes' login account is not set: click \"Box account...\" at the bottom of this "
     "window and enter the boxes' user name and password."},
    {"SKmAccountButton", u"盒子帐户…", "Box account..."},
    {"SKmAccountNotStored", u"盒子帐户无法保存到设置中！",
     "The box account could not be stored in the settings!"},
    {"SKmNoSalt", u"没有设置升级口令字（Setting.ini 的 [Extender] 节）。",
     "The upgrade word is not set (section [Extender] of Setting.ini)."},
    {"SKmNoFreePort", u"本机端口 %d-%d 都已占用，无法与盒子通信。",
     "Local ports %d-%d are all taken: the boxes cannot be reached."},
    {"SKmNoAnswer", u"盒子 %s 没有应答。", "The box %s did not answer."},
    {"SKmBoxBusy", u"盒子 %s 还在处理上一个请求：请等它完成后再试。",
     "The box %s is still busy with the previous request: try again once it is done."},
    {"SKmTftpPortBusy", u"TFTP服务无法使用端口 %d：%s",
     "The TFTP service cannot use port %d: %s"},
    {"SKmLinkRefused", u"盒子拒绝了业务连接：%s", "The box refused the link: %s"},
    {"SKmReadFailed", u"没有读到盒子的设置，不能保存。",
     "The box's settings were not read, so they cannot be saved."},
    {"SKmNoToken", u"没有登录到盒子，没有发送。", "Not logged in to the box: nothing was sent."},
    {"SKmBatchSummary", u"已完成 %s/%s：成功 %s 个，失败 %s 个。",
     "%s of %s done: %s succeeded, %s failed."},
    {"SKmLateChange", u"盒子 %s 没有及时应答，更改可能已经生效：已重新读取盒子。",
     "The box %s did not answer in time: the change may have been made. The box was read again."},
    {"SKmRowNoAnswer", u"没有应答", "no answer"},
    {"SKmBoxesSilent", u"盒子 %s 没有应答：列表中显示的是最后读到的值。",
     "No answer from %s: the list shows the values last read."},
    {"SKmRowGone", u"已离线", "gone"},
    {"SKmMoreBoxes", u"等另外 %d 个盒子", "and %d more"},
    {"SKmBoxesGone", u"盒子已离线（一整轮搜索都没有应答）：%s。行留在列表中并已标记，盒子再次应答时恢复。",
     "Gone from the network (no answer through a whole search): %s. The rows stay listed, "
     "marked, and come back when the boxes answer."},
    {"SKmBoxesBack", u"又有应答的盒子：%s。", "Answering again: %s."},
    // Window, columns, menus and status bar.
    {"SKmRxList", u"RX列表", "RX boxes"},
    {"SKmTxList", u"TX列表", "TX boxes"},
    {"SKmColName", u"显示名称", "Name"},
    {"SKmColState", u"状态", "State"},
    {"SKmColUsb", u"USB", "USB"},
    {"SKmFilterHint", u"请输入设备IP或设备名称..", "Enter a box address or name.."},
    {"SKmSearch", u"搜索", "Search"},
    {"SKmShowAll", u"全部", "All"},
    {"SKmDiscovery", u"设备发现", "Discovery"},
    {"SKmStatusQuery", u"查询连接状态", "Link status query"},
    {"SKmMenuReset", u"恢复出厂", "Factory reset"},
    {"SKmMenuGeneral", u"通用配置", "General settings"},
    {"SKmMenuNet", u"网络参数", "Network settings"},
    {"SKmMenuUsers", u"用户列表", "Users"},
    {"SKmMenuStatus", u"业务状态", "Link status"},
    {"SKmMenuUpgrade", u"固件升级", "Firmware upgrade"},
    {"SKmMenuVersions", u"版本信息", "Versions"},
    {"SKmMenuLink", u"业务连接", "Link"},
    {"SKmMenuCancel", u"取消业务", "Cancel link"},
    {"SKmMenuAll", u"全选", "Check all"},
    {"SKmMenuInverse", u"反选", "Invert checks"},
    {"SKmMenuMonitor", u"命令", "Commands"},
    {"SKmVersions", u"boot_vesion: %s\rapp_version: %s\rsoftware_ver: %s\rhardware_ver: %s",
     "boot_vesion: %s\rapp_version: %s\rsoftware_ver: %s\rhardware_ver: %s"},
    // Dialogs.
    {"SKmApply", u"应用", "Apply"},
    {"SKmClose", u"关闭", "Close"},
    {"SKmCloseC", u"关闭(&C)", "&Close"},
    {"SKmOkO", u"确定(&O)", "&OK"},
    {"SKmCancelC", u"取消(&C)", "&Cancel"},
    {"SKmEditE", u"编辑(&E)", "&Edit"},
    {"SKmAddA", u"增加(&A)", "&Add"},
    {"SKmDeleteD", u"删除(&D)", "&Delete"},
    {"SKmSaveS", u"保存(&S)", "&Save"},
    {"SKmGeneralCaption", u"通用配置", "General settings"},
    {"SKmDeviceKind", u"设备类型", "Device type"},
    {"SKmAlias", u"别名", "Alias"},
    {"SKmDeviceId", u"设备ID", "Device id"},
    {"SKmCmdPort", u"接收主控命令的端口", "Command port"},
    {"SKmTokenLife", u"token的有效期", "Token lifetime"},
    {"SKmUdpPort", u"UDP协议端口", "UDP port"},
    {"SKmNetCaption", u"网络参数", "Network settings"},
    {"SKmNetList", u"网络信息列表", "Network interfaces"},
    {"SKmNumber", u"序号", "No."},
    {"SKmIpAddress", u"IP地址", "Address"},
    {"SKmNetmask", u"子网掩码", "Netmask"},
    {"SKmGateway", u"网关", "Gateway"},
    {"SKmIpCaption", u"IP地址", "Address"},
    {"SKmIpv4", u"设备IPv4地址", "IPv4 address"},
    {"SKmIpv4Mask", u"IPv4子网掩码", "IPv4 netmask"},
    {"SKmIpv4Gateway", u"IPv4网关地址", "IPv4 gateway"},
    {"SKmUsersCaption", u"用户管理", "Users"},
    {"SKmUserList", u"用户列表", "Users"},
    {"SKmUserName", u"用户名", "User name"},
    {"SKmGroup", u"分组", "Group"},
    {"SKmUserLabel", u"用户:", "User:"},
    {"SKmPasswordLabel", u"密码:", "Password:"},
    {"SKmRepeatPassword", u"重复密码:", "Repeat password:"},
    {"SKmOldPassword", u"旧密码:", "Old password:"},
    {"SKmLinkCaption", u"配置业务信息", "Link settings"},
    {"SKmTargetRx", u"目标RX信息", "Target RX box"},
    {"SKmSerial", u"设备序列号", "Serial number"},
    {"SKmLinkPort", u"业务通信端口", "Link port"},
    {"SKmProtocol", u"通信协议", "Protocol"},
    {"SKmAuthMode", u"鉴权模式", "Authentication"},
    {"SKmNoAuth", u"不鉴权", "None"},
    {"SKmAuth", u"鉴权", "Required"},
    {"SKmLinkUser", u"用户名称:", "User name:"},
    {"SKmLinkPassword", u"登录密码:", "Password:"},
    {"SKmAccountCaption", u"登录帐户", "Login account"},
    {"SKmAccountGroup", u"帐户信息", "Account"},
    {"SKmChooseFirmware", u"选择固件文件", "Choose the firmware file"},
};

// Shared by the whole program, not by a window: opening the tool a second time does not register
// the texts again.
std::once_flag gRegistered;

// Called at the start of each kmText, so no caller has to register first. After the first run it
// costs only a check of the flag.
void registerOnce() {
    // Callers that arrive together wait here until the registration is finished, so none of them
    // looks up a text before the names are known. If the registration throws, the flag stays open
    // and the next call tries again.
    std::call_once(gRegistered, [] { registerLanguageTexts(extenderRegisteredTexts()); });
}

}  // namespace

// The span points into the constant table and copies nothing, so it stays valid for the life of
// the program.
std::span<const ExtenderText> extenderTexts() {
    return kTexts;
}

// Gives the table without its English column. The span refers to a list that is built at the first
// call and kept, so callers may hold on to it.
std::span<const RegisteredText> extenderRegisteredTexts() {
    // A local static is built once even when threads arrive together, and being const it is not
    // resized later, which would leave earlier spans pointing at freed memory.
    static const std::vector<RegisteredText> texts = [] {
        std::vector<RegisteredText> out;
        // The size is known from the table, so the list is allocated once instead of growing step
        // by step.
        out.reserve(std::size(kTexts));
        // The list is filled in table order, so entry i here and entry i of extenderTexts() have
        // the same name.
        for (const ExtenderText& t : kTexts)
            out.push_back({t.name, t.chinese});
        return out;
    }();
    // Returns a view of the static list; returning a view of a local one would dangle.
    return texts;
}

// Finds the name in the table and asks resText for the current language's text, passing the
// built-in Chinese text along. The result still contains its placeholders and "\r" marks; filling
// and replacing them is the caller's task.
QString kmText(const char* name) {
    // Must come before the lookup below, since this may be the first text the tool asks for.
    registerOnce();
    // A plain walk through the table is enough for a few hundred short names. The first match
    // wins, so a second entry with the same name would not be reached from here.
    for (const ExtenderText& t : kTexts) {
        // The comparison respects case: "sMouse" is found, "SMouse" is not.
        if (qstrcmp(t.name, name) == 0)
            return resText(name, QString::fromUtf16(t.chinese));
    }
    // A name that is not in the table, such as a mistyped one, is still passed on, but without a
    // Chinese text to go with it.
    return resText(name);
}

}  // namespace vx::extender
