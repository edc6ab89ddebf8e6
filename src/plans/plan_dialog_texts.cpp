/*
 * Holds the wording of the plan dialogs in one constant table and offers two ways into it.
 * planDialogTexts hands out the whole table, for code that needs every entry at once, while
 * dialogText fetches a single text by its key through tableText. Both read the same array, so a
 * text added there is reachable either way. The array is fixed at compile time; the only state
 * that changes is the flag dialogText keeps between calls.
 */
#include "plans/plan_dialog_texts.h"

#include <mutex>

namespace vx::plans {
namespace {

// Each row is a key, the Chinese text and the English text. Texts with placeholders take the same
// arguments in the same order in both languages: SPlanCmdsBadLine has the line number at %d first
// and the line itself at %s second, so a rewording must keep both kind and order. Wording does not
// identify a row: SPlanDlgAdd and SPlanDlgAppend differ in Chinese but both read "Add" in English.
// The & in SPlanRouteAdvanced marks the shortcut letter, A in both languages.
constexpr PlanText kDialogTexts[] = {
    // Shared by the dialogs.
    {"SPlanDlgEdit", u"编辑", "Edit"},
    {"SPlanDlgDelete", u"删除", "Delete"},
    {"SPlanDlgUp", u"上移", "Move up"},
    {"SPlanDlgDown", u"下移", "Move down"},
    {"SPlanDlgLeft", u"左移", "Move out"},
    {"SPlanDlgRight", u"右移", "Move in"},
    {"SPlanDlgAdd", u"新增", "Add"},
    {"SPlanDlgAppend", u"增加", "Add"},
    {"SPlanDlgDeleteQuery", u"确定要删除吗？", "Delete the selected rows?"},
    {"SPlanDlgDefault", u"默认", "Default"},
    {"SPlanDlgNotFound", u"%s（未找到）", "%s (not found)"},
    {"SPlanDlgNotReady", u"%s（未就绪）", "%s (not ready)"},
    {"SPlanDlgNoImage", u"（无）", "(none)"},
    {"SPlanColName", u"名称", "Name"},
    {"SPlanColEnabled", u"启用", "Enabled"},
    // Plan list.
    {"SPlanCfgCaption", u"系统预案设置", "System plans"},
    {"SPlanColCycle", u"自动轮巡", "Cycling"},
    {"SPlanColInterval", u"轮巡间隔", "Cycle interval"},
    {"SPlanColTimed", u"定时调用", "Timed call"},
    {"SPlanColCallTime", u"调用时间", "Call time"},
    {"SPlanColUser", u"用户权限", "User rights"},
    {"SPlanColButton", u"快速按钮", "Quick button"},
    {"SPlanColHotKey", u"热键", "Hot key"},
    {"SPlanDefInterval", u"默认轮巡间隔:", "Default cycle interval:"},
    {"SPlanHotKey", u"热键:", "Hot key:"},
    {"SPlanHotKeyHint", u"按下快捷键", "Press a shortcut"},
    // Step editor and command lines.
    {"SPlanItemCaption", u"系统预案编辑", "Plan steps"},
    {"SPlanItemFrame", u"预案动作列表", "Steps of the plan"},
    {"SPlanItemColId", u"序号", "No."},
    {"SPlanItemColType", u"功能类型", "Kind"},
    {"SPlanItemColCom", u"设备类型", "Device"},
    {"SPlanItemColScene", u"场景号", "Scene"},
    {"SPlanItemColMon", u"监视器", "Monitor"},
    {"SPlanItemColCmds", u"命令列表", "Commands"},
    {"SPlanItemNew", u"新功能项", "New step"},
    {"SPlanCmdsCaption", u"自定义命令设置", "Custom commands"},
    {"SPlanCmdsHint1", u"每一行对应一条命令", "One command per line"},
    {"SPlanCmdsHint2", u"十六进制格式：A1 B2 33 55", "Hexadecimal: A1 B2 33 55"},
    {"SPlanCmdsHint3", u"ASCII命令以#开头：#<call,2>", "Text commands start with #: #<call,2>"},
    {"SPlanCmdsBadLine",
     u"第%d行不是有效的十六进制命令（每个字节两个十六进制数字，可用空格或逗号隔开；ASCII命令以#"
     u"开头）：%s",
     "Line %d is not a valid hexadecimal command (two hexadecimal digits per byte, blanks or "
     "commas between them; text commands start with #): %s"},
    // Decoder and screen-capture steps.
    {"SPlanModeCaption", u"IP 解码卡模式切换", "IP decoder card modes"},
    {"SPlanModeFrame", u"IP 解码卡模式切换列表", "IP decoder card modes"},
    {"SPlanSourceCaption", u"IP 视频源切换", "IP video sources"},
    {"SPlanSourceFrame", u"IP 视频源切换列表", "IP video sources"},
    {"SPlanVNCCaption", u"网络抓屏切换", "Screen capture sources"},
    {"SPlanVNCFrame", u"网络抓屏切换列表", "Screen capture sources"},
    {"SPlanColDecoderInput", u"解码卡通道", "Decoder input"},
    {"SPlanColMode", u"模式", "Mode"},
    {"SPlanColSource", u"IP 视频源", "IP video source"},
    {"SPlanColClient", u"网络抓屏客户端", "Screen capture client"},
    {"SPlanColCaptureInput", u"抓屏卡通道", "Capture input"},
    {"SPlanAutoFill", u"新增项时自动填充", "Fill new rows automatically"},
    // Matrix cycling and routing.
    {"SPlanCycleCaption", u"矩阵巡切设置", "Matrix cycling"},
    {"SPlanCycleFrame", u"巡切列表", "Cycling list"},
    {"SPlanCycleStart", u"起始时间:", "Start time:"},
    {"SPlanCycleEnd", u"结束时间:", "End time:"},
    {"SPlanCycleInterval", u"默认巡切间隔:", "Default interval:"},
    {"SPlanCycleAuto", u"自动按控制器输入递增巡切。",
     "Cycle automatically through the controller inputs."},
    {"SPlanCycleManual", u"手动配置自定义巡切。", "Configure the cycling by hand."},
    {"SPlanCycleHint",
     u"矩阵输入格式：连续输入用 “-” 连接首尾数字，不连续用 “,” 隔开。如：2-9,15,20",
     "Matrix inputs: join the first and the last input of a run with \"-\", separate the others "
     "with \",\". Example: 2-9,15,20"},
    {"SPlanColMatrixType", u"矩阵类型", "Matrix"},
    {"SPlanColCycleInterval", u"巡切间隔", "Interval"},
    {"SPlanColMatrixInput", u"矩阵输入", "Matrix input"},
    {"SPlanColRowId", u"Id", "Id"},
    {"SPlanColCtrlInput", u"控制器输入", "Controller input"},
    {"SPlanColMatrixOutput", u"矩阵输出", "Matrix output"},
    {"SPlanCycleCustom", u"自定义", "Custom"},
    {"SPlanRouteCaption", u"矩阵场景设置", "Matrix routes"},
    {"SPlanRouteFrame", u"矩阵场景", "Matrix scene"},
    {"SPlanRouteAdvanced", u"高级(&A)", "&Advanced"},
};

}  // namespace

std::span<const PlanText> planDialogTexts() {
    // The span copies nothing. It stays valid for the whole run because the array has static
    // storage, and it follows the row order above.
    return kDialogTexts;
}

QString dialogText(const char* name) {
    // Static, so that every call passes the same flag; a local one would be fresh each time and
    // the registration would no longer happen just once. It belongs to this table alone.
    static std::once_flag registered;
    return tableText(kDialogTexts, registered, name);
}

}  // namespace vx::plans
