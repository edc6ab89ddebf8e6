/*
 * Holds the wording of the controller dialogs in Chinese and English and gives it out by name. One
 * constant table keeps each name beside its two wordings; text() passes that table, with a flag
 * kept across calls, to the shared tableText() lookup, while ctrlsetTexts() exposes the same rows
 * as a read-only view. Placeholders are not filled in here: a caller gets "%s" or "%d" as it
 * stands and puts the value in itself, as the write wait does with the command words. Names are
 * plain strings, so the compiler does not notice when a caller and the table disagree.
 */
#include "settings/ctrlset_texts.h"

#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"

#include <mutex>
#include <vector>

namespace vx::ctrlset {

namespace {

// Each row is name, Chinese, English. Both wordings need the same placeholders in the same order,
// as callers fill them without knowing the language: with 10 and 3, STestNotDivisibleFmt reads "10
// cannot be divided by 3!". The Fmt ending is no sure sign of one, since SCombTooManyRuns holds a
// "%d" too. An "&" marks the shortcut letter of a Qt button, as in "Cl&ose", and the blank that
// ends "Output " belongs to the text. Limits quoted in a wording, such as 1..128 or 15 rows, are
// plain text and must be changed together with the checks they describe.
constexpr CtrlText kTexts[] = {
    // Shared.
    {"SCtrlOK", u"确定(&O)", "&OK"},
    {"SCtrlCancel", u"取消(&C)", "&Cancel"},
    {"SCtrlApply", u"应用(&A)", "&Apply"},
    {"SCtrlClose", u"关闭(&O)", "Cl&ose"},
    {"SCtrlDefault", u"默认设置(&D)", "&Defaults"},
    {"SCtrlBusy", u"正在与控制器通讯……", "Talking to the controller..."},
    {"SCtrlWriteFailedFmt", u"控制器没有接受以下命令：%s", "The controller did not accept: %s"},
    {"SCtrlReadFailed", u"读取信息失败，请检查通讯设置与连接！",
     "Reading failed: check the communication settings and the link!"},
    {"SCtrlNotSupported", u"该设备不支持此功能！", "The device does not support this function!"},
    {"SCtrlDeleteQuery", u"确定要删除吗？", "Delete?"},
    {"SCtrlNotNumberFmt", u"“%s”不是有效的数值！", "\"%s\" is not a valid number!"},
    // Output timing editor.
    {"SResCaption", u"分辨率设置", "Resolution"},
    {"SResBack", u"后端参数:", "Output timing:"},
    {"SResHFront", u"水平前沿:", "H front porch:"},
    {"SResHActive", u"活动水平象素:", "Active pixels:"},
    {"SResHTotal", u"水平总数:", "H total:"},
    {"SResHSync", u"水平同步宽度:", "H sync width:"},
    {"SResHPol", u"水平同步极性:", "H sync polarity:"},
    {"SResVFront", u"垂直前沿:", "V front porch:"},
    {"SResVActive", u"活动垂直线条:", "Active lines:"},
    {"SResVTotal", u"垂直总数:", "V total:"},
    {"SResVSync", u"垂直同步宽度:", "V sync width:"},
    {"SResVPol", u"垂直同步极性:", "V sync polarity:"},
    {"SResRefreshGroup", u"高级刷新率参数:", "Refresh:"},
    {"SResRefresh", u"刷新频率:", "Refresh rate:"},
    {"SResScan", u"水平扫描率:", "H scan rate:"},
    {"SResClock", u"象素时钟:", "Pixel clock:"},
    {"SResBadRefreshFmt", u"刷新频率“%s”不是有效的数值，已按 60 Hz 显示。",
     "The refresh rate \"%s\" is no number; 60 Hz is shown."},
    // Wall combination.
    {"SCombCaption", u"控制器设置", "Controller settings"},
    {"SCombOutputPage", u"输出设置", "Outputs"},
    {"SCombGroupPageFmt", u"大屏幕%d", "Wall %d"},
    {"SCombInputPage", u"输入设置", "Inputs"},
    {"SCombResolution", u"屏幕分辨率", "Resolution"},
    {"SCombName", u"显示名称:", "Display name:"},
    {"SCombRefresh", u"屏幕刷新频率:", "Refresh rate:"},
    {"SCombLayout", u"大屏幕组合方式", "Wall layout"},
    {"SCombPhysical", u"物理屏幕:", "Screens:"},
    {"SCombLogical", u"逻辑子屏幕:", "Sub-screens:"},
    {"SCombEdgeX", u"横向边沿:", "H edge:"},
    {"SCombEdgeY", u"纵向边沿:", "V edge:"},
    {"SCombLogicFull", u"逻辑全屏大小:", "Logical full size:"},
    {"SCombValidW", u"有效宽度:", "Active width:"},
    {"SCombValidH", u"有效高度:", "Active height:"},
    {"SCombNoRotate", u"不旋转", "No rotation"},
    {"SCombRotate90", u"旋转90°", "Rotate 90°"},
    {"SCombRotateM90", u"旋转-90°", "Rotate -90°"},
    {"SCombLed", u"LED 拼接模式", "LED splicing"},
    {"SCombFull", u"全屏显示", "Full screen"},
    {"SCombLayer4", u"4图层", "4 layers"},
    {"SCombLayer8", u"8图层", "8 layers"},
    {"SCombModeGroup", u"显示器模式设置", "Display mode"},
    {"SCombLastMode", u"最后尝试模式:", "Last mode:"},
    {"SCombAddRes", u"添加(&I)", "Add(&I)"},
    {"SCombDelRes", u"删除(&D)", "&Delete"},
    {"SCombAdvRes", u"高级计时(&V)", "Ad&vanced timing"},
    {"SCombMonitorGroup", u"独立监视器设置", "Monitors"},
    {"SCombBottomMonitor", u"大屏底行作监视器使用", "Bottom row as monitors"},
    {"SCombCount", u"数量:", "Count:"},
    {"SCombWallGroup", u"大屏幕设置", "Wall"},
    {"SCombHideGroup", u"隐藏分组", "Hide group"},
    {"SCombDetect", u"根据检测配置(&T)", "Configure from de&tection"},
    {"SCombReadLast", u"读取上一次配置(&R)", "&Read last configuration"},
    {"SCombInputGroup", u"输入配置", "Input configuration"},
    {"SCombType", u"类型:", "Type:"},
    {"SCombStart", u"起始位置:", "First slot:"},
    {"SCombConfigure", u"配置(&S)", "&Send"},
    {"SCombDetected", u"检测到的输入卡:", "Detected cards:"},
    {"SCombConfigured", u"配置:", "Configured:"},
    {"SCombNoChannels", u"输出通道不足，请勿包含编码卡输出通道",
     "Not enough output channels; do not count the encoder card outputs"},
    {"SCombSameType",
     u"有同类型卡不连续排列的情况，建议将同类型的卡插入连续的槽位再配置！",
     "Cards of one type are not in adjacent slots; put cards of one type into adjacent slots "
     "before configuring!"},
    {"SCombTooManyRuns", u"输入卡配置超过 %d 段，无法配置！",
     "The input cards form more than %d runs and cannot be configured!"},
    {"SComb2Caption", u"拼接设置", "Wall layout"},
    // Output map.
    {"SOtmCaption", u"屏幕输出设置", "Output channels"},
    {"SOtmPage", u"屏幕输出映射", "Output map"},
    {"SOtmList", u"输出通道列表", "Outputs"},
    {"SOtmNone", u"无输出", "No output"},
    {"SOtmOutput", u"输出", "Output "},
    {"SOtmRestore", u"恢复默认", "Defaults"},
    {"SOtmRestoreQuery", u"确定要恢复默认设置吗？", "Restore the default map?"},
    {"SOtmDuplicateFmt", u"输出通道 %d 被重复关联，请重新设置！",
     "Output %d is used more than once; set it again!"},
    {"SOtmBadCellFmt", u"输出映射第 %d 项不在 1..128 之内！",
     "Entry %d of the output map is outside 1..128!"},
    // Test patterns.
    {"STestCaption", u"测试窗口", "Test patterns"},
    {"STestColors", u"色彩图形", "Colours"},
    {"STestGrid", u"网格图形", "Grid"},
    {"STestGridBtn", u"网格", "Grid"},
    {"STestAdvanced", u"高级 >>", "Advanced >>"},
    {"STestGridCount", u"网格数量", "Grid counts"},
    {"STestX1", u"横向栅格1:", "Columns 1:"},
    {"STestY1", u"纵向栅格1:", "Rows 1:"},
    {"STestX2", u"横向栅格2:", "Columns 2:"},
    {"STestY2", u"纵向栅格2:", "Rows 2:"},
    {"STestNotDivisibleFmt", u"%d 不能被 %d 整除！", "%d cannot be divided by %d!"},
    // Input adjustment.
    {"SVidCaption", u"视频属性", "Video properties"},
    {"SVidBrightness", u"亮度", "Brightness"},
    {"SVidContrast", u"对比度", "Contrast"},
    {"SVidCrop", u"图像裁剪", "Picture crop"},
    {"SVidHStart", u"水平起始位置:", "H start:"},
    {"SVidHWidth", u"水平宽度:", "H width:"},
    {"SVidVStart", u"垂直起始位置:", "V start:"},
    {"SVidVHeight", u"垂直高度:", "V height:"},
    {"SVidLeft", u"左边沿位置", "Left edge"},
    {"SVidRight", u"右边沿位置", "Right edge"},
    {"SVidTop", u"上边沿位置", "Top edge"},
    {"SVidBottom", u"下边沿位置", "Bottom edge"},
    {"SVidQuad", u"四分割模式", "Quad split"},
    {"SVidMotion", u"运动补偿模式", "Motion compensation"},
    {"SVidQuadPage", u"四分割设置", "Quad split"},
    {"SVidQuadOn", u"开启四分割模式", "Quad split on"},
    {"SVidHWidth3", u"水平宽度", "H width"},
    {"SVidVWidth3", u"垂直宽度", "V width"},
    {"SVidStandardFmt", u"当前制式:%s", "Standard:%s"},
    {"SVidNone", u"无", "none"},
    {"SVgaCaptionFmt", u"输入通道 %d 的VGA设置", "VGA settings of input %d"},
    {"SVgaFrequency", u"频率", "Frequency"},
    {"SVgaPhase", u"相位", "Phase"},
    {"SVgaWidth", u"采样宽度", "Sampling width"},
    {"SVgaHeight", u"采样高度", "Sampling height"},
    {"SVgaColor", u"颜色", "Colour"},
    {"SVgaRed", u"红", "Red"},
    {"SVgaGreen", u"绿", "Green"},
    {"SVgaBlue", u"蓝", "Blue"},
    {"SVgaAuto", u"自动调整信号", "Automatic adjustment"},
    {"SVgaMode", u"调整模式", "Adjust mode"},
    {"SVgaModeAuto", u"自动", "Automatic"},
    {"SVgaModeManual", u"手动", "Manual"},
    {"SVgaPrompt", u"提示", "Note"},
    {"SVgaNewValue", u"请输入新的数值:", "New value:"},
    {"SVgaReadFailed", u"无法读取 VGA 信息，请检查设备状态和通讯设置！",
     "The VGA settings cannot be read: check the device and the communication settings!"},
    {"SVideoReadFailed", u"无法读取 Video 信息，请检查设备状态和通讯设置！",
     "The video settings cannot be read: check the device and the communication settings!"},
    {"SVgaNoWindow", u"没有读到采样窗口，调整模式和采样窗口不会发送。",
     "The sampling window was not read; the adjust mode and window are not sent."},
    // Display serial control.
    {"SVeltrixCaption", u"屏幕输入选择", "Display control"},
    {"SVeltrixHint", u"请用鼠标选择要控制的屏幕，右键进行操作。",
     "Select displays with the mouse; right-click for commands."},
    {"SVeltrixNotHexFmt", u"命令“%s”的数据“%s”不是十六进制数，没有发送任何内容。",
     "Command \"%s\": its data \"%s\" is no hexadecimal number; nothing was sent."},
    {"SVeltrixCellRange", u"所选屏幕超出了命令能表示的范围（最多 15 行 15 列），没有发送。",
     "The selection lies beyond what the command can address (15 rows, 15 columns); nothing was "
     "sent."},
    {"SVeltrixSendFailedFmt", u"发送到屏幕失败：%s", "Sending to the displays failed: %s"},
    // EDID.
    {"SEdidBadFile", u"EDID 文件无效：只接受 128 或 256 字节的十六进制数据。",
     "The EDID file is invalid: only 128 or 256 bytes of hexadecimal data are accepted."},
};

}  // namespace

// The view copies nothing and stays valid for the whole run, because the table is a constant with
// static storage. Its length comes from the array, so a new row shows up here without further
// change. Callers see the rows in table order and unprocessed: both languages side by side, with
// "&" and placeholders still in them. The call does not touch the flag that text() uses, so it
// neither needs an earlier text() call nor stands in for one.
std::span<const CtrlText> ctrlsetTexts() {
    return kTexts;
}

// The flag is static so that every call, from whichever thread, hands tableText() the same one; a
// flag made anew per call could not remember that its one-time step was done. It belongs to this
// table alone and should not be shared with another. The result is the caller's own string, so
// editing it leaves the table as it was: writeFailedText() replaces "%s" in it, and with the words
// "scn2, wrot" the English wording becomes "The controller did not accept: scn2, wrot".
QString text(const char* name) {
    static std::once_flag registered;
    return tableText(kTexts, registered, name);
}

}  // namespace vx::ctrlset
