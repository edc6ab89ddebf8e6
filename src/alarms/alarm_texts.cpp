/*
 * Holds the built-in Chinese and English wording of the alarm feature and turns text names, alarm
 * codes and mail failure reasons into the strings to show. Lookups meet in alarmText: it hands the
 * Chinese wording to the language layer once, asks resText for the current wording, and falls back
 * to the built-in text when the format directives of the two disagree. alarmFormat fills in
 * arguments on top of that, and mailFailureText and alarmTypeText pick a name and then use one of
 * the two. The once flag is the sole mutable state here, so callers need no set-up call before
 * their first lookup.
 */
#include "alarms/alarm_texts.h"

#include "foundation/delphi/format_text.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"

#include <array>
#include <mutex>
#include <vector>

namespace vx::alarms {
namespace {

// Each row is the lookup name, the Chinese text and the English text. The names are keys compared
// byte for byte, so their spelling must stay exactly as it is, odd ones such as
// sAlarm_PiceureSelect included. The directives of the Chinese column are the contract with the
// callers: changing their number, type or order means changing the arguments at every alarmFormat
// call for that name. The size is written out, so a new row needs 120 raised with it, and a size
// larger than the rows would leave empty entries that still get registered.
constexpr std::array<AlarmText, 120> kAlarmMessageTexts{{
    {"sAlarmHost_CN", u"网络报警主机", "Network alarm host"},
    {"sLoginInfo_CN", u"登录日志", "Login log"},
    {"sCloseAlarm_CN", u"撤防通知", "Disarm notice"},
    {"sSetupAlarm_CN", u"布防通知", "Arm notice"},
    {"sCloseAlarm_ERROR_CN", u"撤防失败，错误码：%d", "Disarming failed, error code: %d"},
    {"sSetupAlarm_ERROR_CN", u"布防失败，错误码：%d", "Arming failed, error code: %d"},
    {"sCloseAlarm_SUCC_CN", u"撤防成功", "Disarmed"},
    {"sSetupAlarm_SUCC_CN", u"布防成功", "Armed"},
    {"sAlarm_CN_1000", u"设备防拆报警", "Tamper alarm"},
    {"sAlarm_CN_1001", u"设备防拆后恢复正常", "Tamper alarm restored"},
    {"sAlarm_CN_1002", u"主电源掉电报警", "Mains power lost"},
    {"sAlarm_CN_1003", u"主电源掉电后恢复正常", "Mains power restored"},
    {"sAlarm_CN_1004", u"内部通信故障报警", "Internal communication fault"},
    {"sAlarm_CN_1005", u"内部通信故障后恢复正常", "Internal communication restored"},
    {"sAlarm_CN_1006", u"电话线断线", "Telephone line cut"},
    {"sAlarm_CN_1007", u"电话线断线恢复", "Telephone line restored"},
    {"sAlarm_CN_1008", u"自检失败报警", "Self-test failed"},
    {"sAlarm_CN_1009", u"自检失败后恢复正常", "Self-test restored"},
    {"sAlarm_CN_1010", u"蓄电池欠压", "Battery low"},
    {"sAlarm_CN_1011", u"蓄电池电压恢复正常", "Battery voltage restored"},
    {"sAlarm_CN_1012", u"蓄电池故障", "Battery fault"},
    {"sAlarm_CN_1013", u"MBUS模块掉线", "MBUS module offline"},
    {"sAlarm_CN_1014", u"MBUS模块掉线恢复", "MBUS module back online"},
    {"sAlarm_CN_1015", u"键盘掉线", "Keypad offline"},
    {"sAlarm_CN_1016", u"键盘掉线恢复", "Keypad back online"},
    {"sAlarm_CN_1017", u"设备被移动", "Device moved"},
    {"sAlarm_CN_1018", u"设备被移动复位", "Device move reset"},
    {"sAlarm_CN_1019", u"485外设线路断报警", "RS-485 peripheral line cut"},
    {"sAlarm_CN_1020", u"485外设线路断后恢复正常", "RS-485 peripheral line restored"},
    {"sAlarm_CN_1021", u"模拟量数据实时上传", "Analog value report"},
    {"sAlarm_CN_1022", u"模拟量报警上传", "Analog value alarm"},
    {"sAlarm_CN_1023", u"报警输出口/警号状态", "Alarm output / siren state"},
    {"sAlarm_CN_1024", u"未识别报警，代码：%d", "Unknown alarm, code: %d"},
    {"sAlarm_CN_1025", u"报警主机防区故障", "Alarm host zone fault"},
    {"sAlarm_CN_2000", u"开关量报警 %d 通道 正常", "Switch alarm input %d normal"},
    {"sAlarm_CN_2001", u"开关量报警 %d 通道 短路", "Switch alarm input %d short circuit"},
    {"sAlarm_CN_2002", u"开关量报警 %d 通道 断路", "Switch alarm input %d open circuit"},
    {"sAlarm_CN_3000", u"发生信号量报警，通道号：%d", "Signal alarm, channel: %d"},
    {"sAlarm_CN_4000", u"硬盘满", "Disk full"},
    {"sAlarm_CN_4001", u"信号丢失", "Signal lost"},
    {"sAlarm_CN_4002", u"发生移动侦测报警，通道号：%d", "Motion detected, channel: %d"},
    {"sAlarm_CN_4003", u"硬盘未格式化", "Disk not formatted"},
    {"sAlarm_CN_4004", u"读写硬盘出错", "Disk read/write error"},
    {"sAlarm_CN_4005", u"遮挡报警", "Camera masked"},
    {"sAlarm_CN_4006", u"制式不匹配", "Video standard mismatch"},
    {"sAlarm_CN_4007", u"非法访问", "Illegal access"},
    {"sAlarm_CN_4008", u"串口状态", "Serial port state"},
    {"sAlarm_CN_4009", u"GPS定位信息(车载定制)", "GPS position (vehicle)"},
    {"sAlarm_CN_4010", u"9000报警信息主动上传", "9000 alarm report"},
    {"sAlarm_CN_4011", u"9000设备IPC接入配置改变报警信息主动上传",
     "9000 IPC access configuration changed"},
    {"sAlarm_CN_1026", u"报警主机CID报告报警上传", "Alarm host CID report"},
    {"sAlarm_CN_1027", u"CID防区报警 %d 通道", "CID zone alarm input %d"},
    {"sAlarm_CN_1028", u"防区报警消警", "Zone alarm cleared"},
    {"sAlarm_CID", u"CID防区报警", "CID zone alarm"},
    {"sAlarm_CID_MSG1", u"CID防区报警，防区号：%d，子系统号：%d",
     "CID zone alarm, zone: %d, subsystem: %d"},
    {"sAlarm_CID_MSG2", u"CID事件号：%s，CID事件名：%s", "CID event: %s, name: %s"},
    {"sAlarm_Device", u"IPC设备", "IP camera"},
    {"sAlarm_Log", u"日志", "Log"},
    {"sAlarm_Linkage", u"报警联动", "Alarm linkage"},
    {"sAlarm_LonginErr", u"无法连接摄像机！可能原因：1、用户名或密码错误2、网络不通",
     "Cannot connect to the camera. Possible causes: 1. wrong user name or password; 2. the "
     "network is down"},
    {"sAlarm_QueryDVRErr", u"查询录像出错", "Querying recordings failed"},
    {"sAlarm_PlayDVRErr", u"播放录像出错", "Playing the recording failed"},
    {"sAlarm_OpenDVRErr", u"录像播放未启动", "Playback has not started"},
    {"sAlarm_OpenPlayDVRErr", u"无法打开播放", "Cannot open the playback"},
    {"sAlaram_PlayDVRUnsupported", u"此设备暂时不支持录像播放",
     "This device does not support playback"},
    {"sAlarm_HostName", u"网络报警主机 %s", "Network alarm host %s"},
    {"sAlarm_IPCName", u"关联IPC设备：%s", "Linked camera: %s"},
    {"sAlarm_HostErr", u"报警主机故障报警", "Alarm host fault"},
    {"sAlarm_Switch", u"开关量报警", "Switch alarm"},
    {"sAlarm_AbnormalLog", u"异常日志", "Error log"},
    {"sAlarm_DbNotMade", u"报警数据库 %s 无法建立（%s）", "The alarm database %s cannot be made (%s)"},
    {"sAlarm_DbFailed", u"报警数据库 %s 出错（%s）", "The alarm database %s failed (%s)"},
    {"sAlarm_DbKeyFile", u"报警数据库的密钥文件 %s 无法读取或写入，报警设置无法读取或保存",
     "The key file %s of the alarm database cannot be read or written; the alarm settings can be neither read nor saved"},
    {"sAlarm_DbKeyLost",
     u"报警数据库的密钥文件 %s 丢失或已损坏，而报警数据库 %s 是用原来的密钥加密的：不会生成新密钥。请从备份副本放回该密钥文件；在此之前报警联动没有报警设置。",
     "The key file %s of the alarm database is missing or damaged, and the alarm database %s is "
     "encrypted with the old key: no new key is made. Put the key file back from a backup "
     "copy; until then the alarm linkage runs without its settings."},
    {"sAlarm_DeployLog", u"布防日志", "Arming log"},
    {"sAlarm_DisarmLog", u"撤防日志", "Disarming log"},
    {"sAlarm_DirectoryNone", u"未指定保存目录.", "No folder is set."},
    {"sAlarm_LogFilter", u"日志文件(*.log)|*.log", "Log files(*.log)|*.log"},
    {"sAlarm_Application", u"应用主程序", "Console"},
    {"sAlarm_DeployRepeat", u"已布防，请不要重复布防！", "Already armed; do not arm again."},
    {"sAlarm_DeploySucc", u"网络报警主机 %s 布防成功", "Network alarm host %s armed"},
    {"sAlarm_DeployErr", u"网络报警主机 %s 布防失败", "Arming network alarm host %s failed"},
    {"sAlarm_DisarmFirst", u"请先撤防！", "Disarm first."},
    {"sAlarm_DisarmNone", u"未撤防", "Not disarmed"},
    {"sAlarm_DisarmSucc", u"网络报警主机 %s 撤防成功", "Network alarm host %s disarmed"},
    {"sAlarm_DisarmErr", u"网络报警主机 %s 撤防失败", "Disarming network alarm host %s failed"},
    {"sAlarm_PlayVoiceBegin", u"准备播放声音！", "Playing the alarm sound."},
    {"sAlarm_ApplicationThread", u"应用主程序报警处理线程", "Console alarm worker"},
    {"sAlarm_PlayVoiceEnd", u"播放声音完毕！", "Alarm sound played."},
    {"sAlarm_PictureNone", u"未指定抓图保存目录.", "No picture folder is set."},
    {"sAlarm_PictureNotTaken", u"未抓到摄像机 %s 的图片（该摄像机没有在播放，或抓图失败）。",
     "No picture of camera %s was taken (it is not being played, or the capture failed)."},
    {"sAlarm_PiceureSelect", u"请选择图片抓取文件保存目录", "Choose the folder for pictures"},
    {"sAlarm_PicturePopupBegin", u"准备弹图像！对应IPC：%s", "Popping up camera %s."},
    {"sAlarm_PicturePopupEnd", u"弹图像完毕！", "Camera popped up."},
    {"sAlarm_OpenWindowsBegin", u"准备控制器输入大屏开窗！对应输入：%s",
     "Opening controller input %s on the wall."},
    {"sAlarm_WindowsId", u"窗口Id: %d", "Window id: %d"},
    {"sAlarm_ParametersNone", u"请先指定完整参数！", "Set every parameter first."},
    {"sAlarm_ParametersNone2", u"参数不完整，请检查参数输入！",
     "Parameters are incomplete; check your input."},
    {"sAlarm_EmailNotice", u"报警邮件通知", "Alarm mail notice"},
    {"sAlarm_EmailSendSucc", u"邮件通知发送成功！", "Mail notice sent."},
    {"sAlarm_EmailBody", u"报警主机(%s) %s ; 关联IPC设备：%s", "Alarm host (%s) %s ; linked camera: %s"},
    {"sAlarm_EmailSendFail", u"邮件通知出错：%s", "Mail notice failed: %s"},
    {"sAlarm_EmailSendFailNoReason", u"邮件通知出错", "Mail notice failed"},
    {"sAlarm_ProjectBegin", u"开始调用预案！", "Running the plan."},
    {"sAlarm_ProjectEnd", u"预案调用完毕！", "Plan run."},
    {"sAlarm_SceneLoadSucc", u"成功读取场景 %d", "Scene %d recalled"},
    {"sAlarm_SceneLoadFail", u"读取场景 %d 失败", "Recalling scene %d failed"},
    {"sAlarm_SceneUnanswered", u"控制器没有应答场景 %d 的调用：它可能稍后仍会生效",
     "The controller did not answer the recall of scene %d: it may still take effect"},
    {"sAlarm_WindowsPopupSucc", u"成功弹窗，窗口Id %d", "Window opened, window id %d"},
    {"sAlarm_WindowsPopupFail", u"弹窗失败，窗口Id %d", "Opening the window failed, window id %d"},
    {"sAlarm_ModifyDevice", u"修改设备", "Edit device"},
    {"sAlarm_AddDevice", u"添加设备", "Add device"},
    {"sAlarm_HostNameRepeat", u"网络报警主机：“%s”已存在，请不要重复添加！",
     "Network alarm host \"%s\" exists already; do not add it again."},
    {"sAlarm_ConfigHostNone", u"没有配置网络报警主机！", "No network alarm host is configured."},
    {"sAlarm_HostParametersNone", u"缺少报警主机信息", "Alarm host missing"},
    {"sAlarm_AlarmCount", u"报警队列中剩余的报警数为：%d", "Alarms left in the queue: %d"},
    {"sAlarm_HostConnectFail", u"连接该报警主机失败，是否强制添加？",
     "Connecting to the alarm host failed. Add it anyway?"},
    {"sAlarm_DeviceName", u"报警设备：%s", "Alarm device: %s"},
    {"sAlarm_NetDevice", u"网络报警器：%s 报警", "Network alarm host: %s alarm"},
    {"sAlarm_DeviceUnsupported", u"未设置厂家信息或选择厂家不支持！",
     "No maker is set or the maker is not supported."},
}};

// Texts the alarm feature shows beyond the message texts: dialog captions and labels, the
// log lines of clearing, and what the console says where a plug-in or a folder is missing.
constexpr AlarmText kAlarmDialogTexts[] = {
    {"sAlarmDlg_Caption", u"功能参数配置", "Function settings"},
    {"sAlarmDlg_TabGeneral", u"常规配置", "General"},
    {"sAlarmDlg_TabAlarm", u"报警配置", "Alarms"},
    {"sAlarmDlg_TabSms", u"短信配置", "Text messages"},
    {"sAlarmDlg_Capture", u"抓图配置", "Pictures"},
    {"sAlarmDlg_Jpeg", u"存成JPEG格式", "Save as JPEG"},
    {"sAlarmDlg_Bmp", u"存成BMP格式", "Save as BMP"},
    {"sAlarmDlg_SaveDir", u"图片抓取文件保存路径:", "Picture folder:"},
    {"sAlarmDlg_LogKeep", u"日志维护", "Logs"},
    {"sAlarmDlg_ALog", u"报警日志保存时间", "Keep alarm logs"},
    {"sAlarmDlg_OLog", u"操作日志保存时间", "Keep operation logs"},
    {"sAlarmDlg_SLog", u"系统日志保存时间", "Keep system logs"},
    {"sAlarmDlg_Month", u"一个月", "One month"},
    {"sAlarmDlg_HalfMonth", u"半个月", "Half a month"},
    {"sAlarmDlg_Week", u"一个星期", "One week"},
    {"sAlarmDlg_ViewLog", u"查看日志(&V)", "&View logs"},
    {"sAlarmDlg_Split", u"视频窗口分隔切换", "Video window split"},
    {"sAlarmDlg_Split1", u"一分屏", "1 pane"},
    {"sAlarmDlg_Split4", u"四分屏", "4 panes"},
    {"sAlarmDlg_Split9", u"九分屏", "9 panes"},
    {"sAlarmDlg_Split16", u"十六分屏", "16 panes"},
    {"sAlarmDlg_Split25", u"二十五分屏", "25 panes"},
    {"sAlarmDlg_Split36", u"三十六分屏", "36 panes"},
    {"sAlarmDlg_Split49", u"四十九分屏", "49 panes"},
    {"sAlarmDlg_Smtp", u"SMTP配置", "SMTP"},
    {"sAlarmDlg_To", u"收件人：", "To:"},
    {"sAlarmDlg_From", u"发件人：", "From:"},
    {"sAlarmDlg_Server", u"SMTP服务器：", "SMTP server:"},
    {"sAlarmDlg_Port", u"SMTP端口号：", "SMTP port:"},
    {"sAlarmDlg_User", u"用户名称：", "User name:"},
    {"sAlarmDlg_Password", u"登录密码：", "Password:"},
    {"sAlarmDlg_MailTest", u"邮件测试(&T)", "&Test mail"},
    {"sAlarmDlg_LinkKinds", u"报警联动类型", "Linkage kinds"},
    {"sAlarmDlg_MapAlarm", u"电子地图报警", "Map alarm"},
    {"sAlarmDlg_Sms", u"短信通知", "Text message"},
    {"sAlarmDlg_Record", u"联动录像", "Record video"},
    {"sAlarmDlg_Voice", u"声音报警", "Alarm sound"},
    {"sAlarmDlg_Mail", u"EMail通知", "E-mail"},
    {"sAlarmDlg_CapImg", u"报警联动抓图", "Take a picture"},
    {"sAlarmDlg_Links", u"通道关联", "Input linkage"},
    {"sAlarmDlg_ColHost", u"网络报警主机", "Alarm host"},
    {"sAlarmDlg_ColInput", u"输入号", "Input"},
    {"sAlarmDlg_ColDevice", u"关联输入或IPC设备", "Linked input or camera"},
    {"sAlarmDlg_ColScene", u"场景Id", "Scene id"},
    {"sAlarmDlg_ColScreen", u"屏幕Id", "Screen id"},
    {"sAlarmDlg_ColPlan", u"系统预案", "Plan"},
    {"sAlarmDlg_Add", u"添加", "Add"},
    {"sAlarmDlg_Delete", u"删除", "Delete"},
    {"sAlarmDlg_Edit", u"修改", "Edit"},
    {"sAlarmDlg_AddLink", u"添加新关联项", "Add linkage"},
    {"sAlarmDlg_DeleteLinks", u"删除选中关联", "Delete selected linkage"},
    {"sAlarmDlg_Sound", u"网络报警声音", "Alarm sound"},
    {"sAlarmDlg_Listen", u"试听", "Listen"},
    {"sAlarmDlg_Hosts", u"网络报警主机信息", "Network alarm hosts"},
    {"sAlarmDlg_HostList", u"网络报警主机列表", "Network alarm host list"},
    {"sAlarmDlg_AddHost", u"添加网络报警主机", "Add alarm host"},
    {"sAlarmDlg_EditHost", u"修改网络报警主机", "Edit alarm host"},
    {"sAlarmDlg_DeleteHosts", u"删除选中报警主机", "Delete selected alarm hosts"},
    {"sAlarmDlg_SmsWay", u"短信发送方式", "Text message route"},
    {"sAlarmDlg_SmsGateway", u"短信网关", "SMS gateway"},
    {"sAlarmDlg_SmsModem", u"短信猫", "GSM modem"},
    {"sAlarmDlg_None", u"无", "none"},
    {"sAlarmDlg_OpenSound", u"打开声音文件", "Open sound file"},
    {"sAlarmDlg_SoundFilter", u"波形文件(*.wav)|*.wav|MP3文件(*.mp3)|*.mp3|所有支持文件|*.wav;*.mp3",
     "Wave files(*.wav)|*.wav|MP3 files(*.mp3)|*.mp3|All supported files|*.wav;*.mp3"},
    {"sAlarmDlg_DeleteAsk", u"确定要删除吗？", "Delete?"},
    {"sAlarmDlg_MailTestSuffix", u" -Test", " -Test"},
    {"sAlarmDlg_MailTestBody", u"Test Information.", "Test Information."},
    {"sAlarmDlg_HostName", u"网络报警主机名称：", "Alarm host name:"},
    {"sAlarmDlg_HostIP", u"IP地址：", "IP address:"},
    {"sAlarmDlg_HostPort", u"端口号：", "Port:"},
    {"sAlarmDlg_HostFactory", u"设备厂家：", "Maker:"},
    {"sAlarmDlg_FactoryHik", u"海康威视", "Hikvision"},
    {"sAlarmDlg_Ok", u"确定(&O)", "&OK"},
    {"sAlarmDlg_Cancel", u"取消(&C)", "&Cancel"},
    {"sAlarmDlg_SoundFailed", u"无法播放声音文件：%s", "The sound file cannot be played: %s"},
    {"sAlarmDlg_SaveFailed", u"报警配置保存失败：%s", "The alarm configuration was not saved: %s"},
    {"sAlarmDlg_IncompleteLinks",
     u"%d 条联动项不完整（没有报警主机、没有联动动作，或报警输入没有选择输入），不能保存：第 %s 行。\r\n去掉这些联动项，保存其余的吗？选“否”继续编辑。",
     "%d linkage entries are incomplete (no alarm host, nothing to do, or an alarm input without "
     "its input) and cannot be kept: rows %s.\r\nDrop them and save the rest? Choose No to go on "
     "editing."},
    {"sAlarmDlg_LoadFailed", u"报警配置无法读取：%s", "The alarm configuration cannot be read: %s"},
    {"sAlarmPop_Caption", u"报警图像", "Alarm video"},
    {"sAlarmPop_Next", u"下一个 (&N)", "&Next"},
    {"sAlarmPop_Exit", u"退出 (&E)", "&Exit"},
    {"sAlarmPop_HostDefault", u"网络报警器报警", "Network alarm host alarm"},
    {"sAlarmPop_DeviceDefault", u"报警设备：", "Alarm device:"},
    {"sAlarmPop_NoPlugin", u"找不到摄像机插件：%s", "No camera plug-in named %s"},
    {"sAlarm_ClearSucc", u"网络报警主机 %s 消警成功", "Network alarm host %s cleared"},
    {"sAlarm_ClearErr", u"网络报警主机 %s 消警失败", "Clearing network alarm host %s failed"},
    {"sAlarm_ClearLog", u"消警日志", "Clearing log"},
    {"sAlarm_TypeLine", u"AlarmType：%d AlarmInPortNum：%d", "AlarmType: %d AlarmInPortNum: %d"},
    {"sAlarm_NoPlugin", u"找不到报警主机插件：%s", "No alarm host plug-in named %s"},
    {"sAlarm_NoPluginHost", u"本机没有插件宿主，报警联动不可用。",
     "This console has no plug-in host; alarm linkage is not available."},
    {"sAlarm_LoginFailed", u"网络报警主机 %s 登录失败", "Logging in to network alarm host %s failed"},
    {"sAlarm_NoPassword", u"网络报警主机 %s 未设置登录密码", "Network alarm host %s has no password"},
    {"sAlarm_PlanNotTaken", u"预案未被执行：%s", "The plan was not run: %s"},
    {"sAlarm_PlanNotFound", u"找不到预案：%s", "No plan with the id %s"},
    {"sAlarm_PlanBusy", u"“%s”（另一个预案正在运行）", "\"%s\" (another plan is running)"},
    {"sAlarm_Dropped", u"报警队列已满，丢弃了 %d 个报警", "The alarm queue is full; %d alarms were dropped"},
    {"sAlarm_PopupDropped", u"（另有 %d 个较早的报警已移出队列）", " (%d older alarms left the queue)"},
    {"sAlarm_Merged", u"报警联动进行期间又收到 %d 次触发，已合并（报警主机 %s，输入 %d）",
     "%d more triggers arrived while the linkage ran and were merged into it (alarm host %s, input %d)"},
};

// Guards the one registration in registerAlarmTexts. It has to live at namespace scope, since a
// flag local to each call would register the tables again on every lookup.
std::once_flag gRegistered;

// Finds a row by exact, case-sensitive name, scanning both tables from the top. The result points
// into constant tables and stays valid for the whole run of the program. Null means the name is in
// neither table, and both callers test for it. Nothing has to be registered first, as the scan
// reads the tables alone.
const AlarmText* findText(const char* name) {
    for (const AlarmText& t : kAlarmMessageTexts) {
        if (qstrcmp(t.name, name) == 0)
            return &t;
    }
    // The message table has been searched by now, so if a name stood in both tables its message
    // row would win. Keep names unique across the two, because registration passes on the rows of
    // both.
    for (const AlarmText& t : kAlarmDialogTexts) {
        if (qstrcmp(t.name, name) == 0)
            return &t;
    }
    // Null is an ordinary result: alarmTypeText relies on it to recognise codes that have no text
    // of their own.
    return nullptr;
}

}  // namespace

// The span is a view of the constant table, not a copy, so it may be kept for as long as the
// program runs. It also gives access to the English column, which the lookups below do not read.
std::span<const AlarmText> alarmMessageTexts() {
    return kAlarmMessageTexts;
}

// A view of the second table under the same terms as alarmMessageTexts. This table is a plain
// array, so its length follows its rows and no count needs changing when one is added.
std::span<const AlarmText> alarmDialogTexts() {
    return kAlarmDialogTexts;
}

// Passes name and Chinese text of every row in both tables to the language layer. It may be called
// any number of times and from several threads, as alarmText does on each lookup.
void registerAlarmTexts() {
    // With call_once a second thread arriving during the first registration waits until it is
    // finished, so no caller goes on to resText with the tables half registered. If the
    // registration throws, the flag stays unset and the next call tries again.
    std::call_once(gRegistered, [] {
        std::vector<RegisteredText> texts;
        for (const AlarmText& t : kAlarmMessageTexts)
            texts.push_back({t.name, t.chinese});
        for (const AlarmText& t : kAlarmDialogTexts)
            texts.push_back({t.name, t.chinese});
        // Both tables go over in a single call, after the vector is complete. The vector ends with
        // this lambda, while the strings its rows were built from are literals that remain.
        registerLanguageTexts(texts);
    });
}

// Reduces a format text to the type letters of its directives, in lower case and in the order they
// stand in the text. "AlarmType: %d AlarmInPortNum: %d" gives "dd", and a text with a number
// followed by a string gives "ds". Index, width and precision leave no trace, so "%d" and "%3d"
// count as equal. A text without directives, or an empty one, gives an empty string.
QString formatDirectives(const QString& text) {
    QString out;
    // The bound leaves out the last character, because a directive needs at least one character
    // after its percent sign. That keeps the read of text[j] below in range and ignores a lone "%"
    // at the end. Written as i + 1, it also holds for an empty text.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'%')
            continue;
        qsizetype j = i + 1;
        if (text[j] == u'%') {
            // "%%" stands for a literal percent sign. Moving to the second one matters: otherwise
            // the next round would take it as the start of a directive, and "100%%d" would wrongly
            // yield "d".
            i = j;
            continue;
        }
        // Index, alignment, width and precision, then the type letter.
        while (j < text.size() && (text[j].isDigit() || text[j] == u':' || text[j] == u'-' ||
                                   text[j] == u'.' || text[j] == u'*'))
            ++j;
        // The scan may have run to the end of the text, as with "%12", so the bound is tested
        // before the character is read. Lower case makes "%D" and "%d" compare as equal.
        if (j < text.size() && text[j].isLetter())
            out += text[j].toLower();
        // Continues behind the character that ended the scan. For "%-5s" at position 0, j stops at
        // 3 on the "s", and the loop goes on at 4.
        i = j;
    }
    return out;
}

// Gives the text to show for a name, with its directives still unfilled. Use alarmFormat where the
// text takes arguments. It registers the tables itself, so it works as the very first call into
// this code.
QString alarmText(const char* name) {
    registerAlarmTexts();
    const AlarmText* t = findText(name);
    // A name outside both tables is left to the language layer alone. There is no built-in text to
    // compare with, so its directives are not checked.
    if (!t)
        return resText(name);
    const QString builtin = QString::fromUtf16(t->chinese);
    // Callers pick their arguments by the built-in text, hence the comparison that follows. For
    // sAlarm_DeploySucc the built-in text yields "s": a translation with "%d" yields "d" and one
    // that lost its directive yields an empty string, so in both cases the Chinese text is
    // returned. Since order counts too, a translation of a "ds" text that puts the string first is
    // also turned down. When both texts are the same, neither is scanned.
    const QString current = resText(name, builtin);
    // A translation with other directives than the built-in text is not used.
    if (current != builtin && formatDirectives(current) != formatDirectives(builtin))
        return builtin;
    return current;
}

// Fills the directives of a named text with the arguments. They must match the built-in text in
// number, type and order: sAlarm_Merged, for example, takes a number, a string and a number. The
// directive check in alarmText is what lets a caller rely on this whatever language is shown.
QString alarmFormat(const char* name, std::initializer_list<QVariant> args) {
    return delphiFormat(alarmText(name), args);
}

// Words a failed mail notice, with or without a reason.
QString mailFailureText(const QString& reason) {
    // Trimming comes before the test so that a reason of nothing but spaces or line breaks counts
    // as none. Such a reason would otherwise leave the message ending after its colon.
    const QString why = reason.trimmed();
    return why.isEmpty() ? alarmText("sAlarm_EmailSendFailNoReason")
                         : alarmFormat("sAlarm_EmailSendFail", {why});
}

// Maps an alarm code to its text by building the name from the number: 1002 becomes
// sAlarm_CN_1002. A code without a row, such as 1029 or a negative one, gives the unknown-alarm
// text with the code filled in. Some texts, those of 1027, 2000 to 2002, 3000 and 4002, come back
// with their "%d" still in place, since the channel or input number is not known here; the caller
// has to fill it.
QString alarmTypeText(int code) {
    const QByteArray name = "sAlarm_CN_" + QByteArray::number(code);
    // 1024 is itself the unknown-alarm text and has a row, so without this exception that code
    // would return the text with a bare "%d". Excluded here, it goes through the last line and
    // reads "code: 1024" in English wording. The table is asked first because alarmText would pass
    // a missing name on to the language layer instead of reporting it.
    if (code != 1024 && findText(name.constData()))
        return alarmText(name.constData());
    return alarmFormat("sAlarm_CN_1024", {code});
}

}  // namespace vx::alarms
