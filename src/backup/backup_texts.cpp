/*
 * Keeps the wording of the backup, sync, standby, sequencer and account windows in one constant
 * table and hands it out by name. text() has the table registered on the first request and returns
 * the wording of the language in use; textf() goes through text() and then fills in values.
 * Callers hold names, not wording, so after a language change they have to ask again: a QString
 * already returned does not follow it. The one thing that changes at run time here is the flag
 * that marks the registration as done.
 */
#include "backup/backup_texts.h"

#include "foundation/delphi/format_text.h"

#include <mutex>

namespace vx::backup {
namespace {

// Each entry holds the name, the Chinese text as UTF-16 and the English text. Callers pass the
// name as a string the compiler cannot check, so renaming an entry means changing its callers by
// hand. Both languages need the same directives in the same order, because values are filled in by
// position: SHsStatusNoRelay takes %d and then %s in both. An ampersand marks the access key of a
// button; the Chinese captions add the letter in brackets, as in (&O), since they have no Latin
// letter of their own to mark.
constexpr BackupText kTexts[] = {
    // Backup contents dialog and the backup commands.
    {"SBakCfgGroup", u"内容设置", "Contents"},
    {"SBakCfgProject", u"工程设置（矩阵、大屏、通讯等）", "Project settings (matrices, walls, links)"},
    {"SBakCfgUserData", u"用户数据（通道名、场景名、大屏状态等）", "User data (channel names, scene names, wall states)"},
    {"SBakCfgCtrlData", u"控制器硬件中的数据", "Data held in the controller"},
    {"SBakCaptionRestore", u"数据恢复", "Restore"},
    {"SBakCaptionBackup", u"数据备份", "Backup"},
    {"SBakFileFilter", u"备份文件(*.daved)", "Backup files (*.daved)"},
    // The backup and restore commands' messages.
    {"SBackupOk", u"数据备份成功！", "The backup is done."},
    {"SBackupFailed", u"数据备份失败！", "The backup failed."},
    {"SBackupInvalid", u"备份文件无效！", "This is no backup file."},
    {"SRestoreConfirm", u"恢复数据将导致当前的配置丢失，请注意备份。是否继续恢复？",
     "Restoring replaces the current configuration; back it up first if it is needed. Restore now?"},
    {"SRestoreFailed", u"数据恢复失败！", "The restore failed."},
    {"SRestoreOk", u"数据恢复成功，程序将自动重新启动！",
     "The data is restored; the program restarts now."},
    {"SRestoreSnapshotNotTaken", u"数据已恢复，但控制器没有接收恢复的硬件数据：%s",
     "The data is restored, but the controller did not take the restored hardware data: %s"},
    // Why the files of a restore or a sync were not put in place (none of them is).
    {"SRestoreCannotReplace", u"无法替换 %s", "cannot replace %s"},
    {"SRestoreCannotCreate", u"无法创建 %s", "cannot create %s"},
    {"SRestoreNoTempFolder", u"无法在 %s 中创建临时文件夹", "cannot create a temporary folder in %s"},
    {"SRestoreNoTempLock", u"无法锁定 %s 中的临时文件夹", "cannot lock a temporary folder in %s"},
    {"SRestoreCannotWrite", u"无法写入 %s", "cannot write %s"},
    {"SRestoreFilesNotOnDisk", u"无法把恢复的文件写入磁盘", "cannot write the restored files to the disk"},
    {"SRestoreNoFolderOf", u"无法创建 %s 所在的文件夹", "cannot create the folder of %s"},
    {"SRestoreFolderNotOnDisk", u"无法把文件夹 %s 写入磁盘", "cannot write the folder %s to the disk"},
    {"SRestoreAccountsRefused", u"%s 不是可用的账户文件（无法读取、有无名账户或没有管理员账户）",
     "%s is no usable accounts file (it does not read, names an account with no name or holds no administrator)"},
    // Data sync windows.
    {"SSyncCaption", u"数据同步", "Data sync"},
    {"SSync2Caption", u"高级数据同步", "Advanced data sync"},
    {"SSyncService", u"服务", "Service"},
    {"SSyncSync", u"同步", "Sync"},
    {"SSyncLog", u"日志", "Log"},
    {"SSyncBindIP", u"绑定IP：", "Bind IP:"},
    {"SSyncBindPort", u"绑定端口：", "Bind port:"},
    {"SSyncServerIP", u"服务器IP：", "Server IP:"},
    {"SSyncPort", u"端口：", "Port:"},
    {"SSyncOpen", u"打开服务(&O)", "&Open service"},
    {"SSyncCloseService", u"关闭服务(&C)", "&Close service"},
    {"SSyncStop", u"关闭(&C)", "&Close"},
    {"SSyncRun", u"同步(&S)", "&Sync"},
    {"SSyncClose", u"关闭(&C)", "&Close"},
    {"SSyncRequest", u"%s: 请求传输数据文件.", "%s: asks for the data file."},
    {"SSyncSent", u"%s: 传输数据文件成功.", "%s: data file sent."},
    {"SSyncSendFailed", u"%s: 传输数据文件失败.", "%s: sending the data file failed."},
    {"SSyncConnected", u"%s: 已连接.", "%s: connected."},
    {"SSyncDisconnected", u"%s: 已断开.", "%s: disconnected."},
    {"SSyncException", u"%s 产生异常:%s", "%s error: %s"},
    {"SSyncOpened", u"服务已打开.", "Service opened."},
    {"SSyncClosed", u"服务已关闭.", "Service closed."},
    {"SSyncFileSize", u"文件大小:%sKB.", "File size: %s KB."},
    {"SSyncReceived", u"收取文件大小:%sKB.", "Received: %s KB."},
    {"SSyncOk", u"数据同步成功，程序将自动重新启动！", "Data synced; the program restarts now."},
    {"SSyncFailed", u"数据同步失败！", "Data sync failed."},
    {"SSyncReplaceQuery",
     u"同步将用 %s 上的数据覆盖本机的用户账号（Config\\UserData.vdt）和系统设置，"
     u"完成后程序自动重新启动。确定要同步吗？",
     "The sync overwrites this console's user accounts (Config/UserData.vdt) and settings with "
     "those of %s, then restarts the program. Sync now?"},
    {"SSyncBackupOk", u"数据备份成功！", "Backup done."},
    {"SSyncBackupFailed", u"数据备份失败！", "Backup failed."},
    {"SSyncNoSecret", u"没有设置同步密钥（Config\\Setting.ini [Security] SyncSecret），不能同步。",
     "No sync secret is set (Config/Setting.ini [Security] SyncSecret); sync is refused."},
    {"SSyncAuthFailed", u"%s: 同步密钥不符，拒绝.", "%s: wrong sync secret, refused."},
    {"SSyncPeerRefused", u"对方拒绝或不是有效的同步服务：%s", "The peer refused or is no sync service: %s"},
    {"SSyncBusy", u"正在同步...", "Syncing..."},
    {"SSyncListenFailed", u"服务打开失败：%s", "The service could not open: %s"},
    {"SSyncListenAt", u"服务地址：%s", "Listening on %s"},
    {"SSyncLogMuted", u"%s: 日志过多，一分钟内不再记录.", "%s: too many log lines; more are left out for a minute."},
    {"SSyncNotOpen", u"服务未打开，点击“打开服务”开始.", "The service is not open; press \"Open service\" to start it."},
    {"SSyncPacking", u"正在备份数据...", "Packing the data..."},
    {"SSyncRestoring", u"正在恢复数据...", "Restoring the data..."},
    {"SSyncWaitRestore", u"正在恢复数据，恢复结束前窗口不能关闭.", "The data is being restored; the window cannot close before the restore ends."},
    // Hot standby.
    {"SHsCfgCaption", u"双机热备配置界面", "Hot standby settings"},
    {"SHsEnabled", u"开启双机热备功能", "Enable hot standby"},
    {"SHsMasterIP", u"设备1地址:", "Device 1 address:"},
    {"SHsSlaveIP", u"设备2地址:", "Device 2 address:"},
    {"SHsRelayIP", u"电源IP:", "Relay IP:"},
    {"SHsRelayPort", u"电源端口号:", "Relay port:"},
    {"SHsMasterLink", u"设备1链路号:", "Device 1 relay port:"},
    {"SHsSlaveLink", u"设备2链路号:", "Device 2 relay port:"},
    {"SHsAddressEmpty", u"电源、设备1和设备2的地址都不能为空！",
     "The relay, device 1 and device 2 addresses must not be empty."},
    {"SHsSwitchCaption", u"双机切换", "Hot standby switch"},
    {"SHsDevice1", u"设备1", "Device 1"},
    {"SHsDevice2", u"设备2", "Device 2"},
    {"SHsOn", u"开启", "On"},
    {"SHsOff", u"关闭", "Off"},
    {"SHsCurrentFmt", u"当前主控设备：%s", "Controller in service: %s"},
    {"SHsPortFmt", u"端口%d", "Port %d"},
    {"SHsRelayGroup", u"电源端口", "Relay ports"},
    {"SHsConnecting", u"正在连接电源继电器...", "Connecting to the power relay..."},
    {"SHsNoRelay", u"电源继电器连接失败：%s", "The power relay cannot be reached: %s"},
    {"SHsRelayFailed", u"电源继电器没有确认：%s", "The power relay did not confirm: %s"},
    {"SHsBusy", u"正在等待电源继电器...", "Waiting for the power relay..."},
    // The hot-standby state in the status bar, as the power relay reports it.
    {"SHsStatusReading", u"双机热备模式：主控设备[设备%d]； 工作状态：正在读取电源继电器",
     "Hot standby: controller in service [device %d]; state: reading the power relay"},
    {"SHsStatusNoRelay", u"双机热备模式：主控设备[设备%d]； 工作状态：电源继电器无法读取（%s）",
     "Hot standby: controller in service [device %d]; state: the power relay cannot be read (%s)"},
    {"SHsRelayNoReply", u"没有应答", "no answer"},
    {"SHsRelayBadReply", u"应答无效", "an answer without OK"},
    // Power sequencer.
    {"STsCaption", u"时序电源控制器", "Power sequencer"},
    {"STsShow", u"显示按钮", "Show the buttons"},
    {"STsCap1", u"按钮1名称:", "Button 1 caption:"},
    {"STsCap2", u"按钮2名称:", "Button 2 caption:"},
    {"STsCap3", u"按钮3名称:", "Button 3 caption:"},
    {"STsCap4", u"按钮4名称:", "Button 4 caption:"},
    {"STsCmd1", u"按钮1命令:", "Button 1 command:"},
    {"STsCmd2", u"按钮2命令:", "Button 2 command:"},
    {"STsCmd3", u"按钮3命令:", "Button 3 command:"},
    {"STsCmd4", u"按钮4命令:", "Button 4 command:"},
    {"STsSaveFailed", u"设置保存失败！", "The settings could not be saved."},
    {"STsNoCommand", u"这个按钮没有设置命令。", "No command is set for this button."},
    // Accounts.
    {"SUmCaption", u"用户管理", "User accounts"},
    {"SUmList", u"用户列表", "Accounts"},
    {"SUmAccount", u"帐号:", "Account:"},
    {"SUmFullName", u"全名:", "Full name:"},
    {"SUmOldPassword", u"旧密码:", "Old password:"},
    {"SUmPassword", u"密码:", "Password:"},
    {"SUmPassword2", u"重复密码:", "Repeat password:"},
    {"SUmType", u"类型:", "Type:"},
    {"SUmGroup", u"分组:", "Groups:"},
    {"SUmColAccount", u"帐号", "Account"},
    {"SUmColFullName", u"全名", "Full name"},
    {"SUmColType", u"类型", "Type"},
    {"SUmColGroup", u"分组", "Groups"},
    {"SUmTypeAdmin", u"管理员", "Administrator"},
    {"SUmTypeSuper", u"超级用户", "Super user"},
    {"SUmTypeNormal", u"普通用户", "Normal user"},
    {"SUmGroupFmt", u"分组%d", "Group %d"},
    {"SUmDescAdmin", u"管理员账号，拥有所有功能的操作权限。", "Administrator: may use every function."},
    {"SUmDescSuper", u"高级用户账号，允许控制器信号切换、场景保存和管理、大屏开关机控制等，不支持系统设置功能。",
     "Super user: may switch signals, save and manage scenes and power the walls, but not change system settings."},
    {"SUmDescNormalMin", u"普通用户账号，只允许控制信号切换、场景调用、系统预案调用等功能。",
     "Normal user: may only switch signals and call scenes and plans."},
    {"SUmDescNormal", u"普通用户账号，只允许控制信号切换、场景调用、系统预案调用、大屏开关机等功能。",
     "Normal user: may only switch signals, call scenes and plans and power the walls."},
    {"SUmDescNone", u"请选择用户账号类型。", "Choose the account type."},
    {"SUmAdd", u"增加(&A)", "&Add"},
    {"SUmEdit", u"编辑(&E)", "&Edit"},
    {"SUmSave", u"保存(&S)", "&Save"},
    {"SUmDelete", u"删除(&D)", "&Delete"},
    {"SUmClose", u"关闭(&C)", "&Close"},
    {"SUmCancelEdit", u"取消", "Cancel"},
    {"SUmOnlyAdminAdd", u"只有管理员才可以添加用户！", "Only an administrator may add accounts."},
    {"SUmNoRight", u"你没有权限修改这个用户的信息！", "You may not change this account."},
    {"SUmAccountEmpty", u"帐号不能为空！", "The account must not be empty."},
    {"SUmPasswordWrong", u"密码错误，请重新输入！", "The passwords are wrong; type them again."},
    {"SUmChooseType", u"请选择用户类型！", "Choose the account type."},
    {"SUmExists", u"帐号已经存在，帐号名不能重复！", "The account exists already; names must differ."},
    {"SUmAdminNoDelete", u"管理员不可以被删除！", "The administrator cannot be deleted."},
    {"SUmOnlyAdminDelete", u"只有管理员才可以删除用户！", "Only an administrator may delete accounts."},
    {"SUmDeleteQuery", u"确定要删除用户 %s 吗？", "Delete the account %s?"},
    {"SUmNoRaise", u"不能提高自己的用户类型或分组！", "You cannot raise your own type or groups."},
    {"SUmOldWrong", u"旧密码不正确！", "The old password is wrong."},
    {"SUmEmptyPasswordQuery", u"密码为空，确定要保存没有密码的帐号吗？",
     "The password is empty. Save the account without a password?"},
    {"SUmLastAdmin", u"至少要保留一个管理员帐号！", "At least one administrator account must remain."},
    {"SUmSaveFailed", u"用户数据保存失败！", "The accounts could not be saved."},
};

}  // namespace

// Gives a view of the table, not a copy. The table has static storage, so the span stays valid as
// long as the program runs and may be kept. It covers the entries in their written order, with the
// directives unfilled. Asking for it registers nothing; that happens in text().
std::span<const BackupText> backupTexts() {
    return kTexts;
}

// Passes the table, the flag and the name on to tableText(), which registers and looks up.
// Directives come back as they stand: in English "SHsPortFmt" gives "Port %d", so a text with
// values belongs in textf(). The backup code calls this on its disk worker and inside controller
// jobs as well as on the window's thread, so nothing tied to the window's thread may be added
// here.
QString text(const char* name) {
    // Static, so that all calls share one flag; a flag made anew in each call would have the table
    // registered again every time. A std::once_flag works with std::call_once, which lets one
    // thread do the work while others that arrive meanwhile wait for it. A plain bool would let
    // two first callers on different threads both start registering.
    static std::once_flag registered;
    return tableText(kTexts, registered, name);
}

// The wording is chosen first and the values are put in afterwards, so a value appears as it was
// passed and is not translated. A reason that should be in the operator's language therefore has
// to come from text() itself, as the missing-controller reason in finishRestore() does. In
// English, textf("SHsPortFmt", {3}) gives "Port 3", and textf("SSyncException", {"Hall",
// "timeout"}) gives "Hall error: timeout".
QString textf(const char* name, std::initializer_list<QVariant> args) {
    // The arguments travel as QVariant, so one list can mix numbers and texts. Their order has to
    // be that of the directives: for SHsStatusNoRelay the device number first, then the reason.
    return delphiFormat(text(name), args);
}

}  // namespace vx::backup
