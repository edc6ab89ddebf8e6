/*
 * Holds the wording of the codec dialogs, their messages and their captions, as one constant table
 * in Chinese and English, and looks texts up in it by name. The first lookup hands the names and
 * Chinese texts to the language module through registerLanguageTexts; every lookup then goes
 * through resText, so what the caller sees is what that module returns and not the row itself. The
 * formatting overload builds on the plain one and so shares its registration and search. The
 * English wording takes no part in lookups and leaves this code only through boxTexts().
 */
#include "codecs/boxes/box_texts.h"

#include "foundation/delphi/format_text.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"

#include <mutex>
#include <vector>

namespace vx::codecs {
namespace {

constexpr BoxText kBoxTexts[] = {
    // Shared.
    {"SBoxCommandFailed", u"指令发送失败.", "The command could not be sent."},
    {"SBoxDone", u"执行正常.", "Done."},
    {"SBoxOpFailed", u"操作失败！", "The operation failed."},
    {"SBoxOpDone", u"操作成功！", "Done."},
    {"SBoxBadInput", u"输入内容不合法,请检查!", "The input is not valid. Please check it."},
    {"SBoxEmptyInput", u"输入不能为空！", "The input must not be empty."},
    {"SBoxBadIp", u"IP地址未输入或输入不合法!", "The IP address is missing or not valid."},
    {"SBoxBadMask", u"子网掩码未输入或输入不合法!", "The subnet mask is missing or not valid."},
    {"SBoxBadGateway", u"网关地址未输入或输入不合法!", "The gateway is missing or not valid."},
    {"SBoxBadMac", u"MAC地址未输入或输入不合法!", "The MAC address is missing or not valid."},
    {"SBoxBadDns1", u"首选DNS地址未输入或输入不合法!",
     "The preferred DNS server is missing or not valid."},
    {"SBoxBadDns2", u"备选DNS地址未输入或输入不合法!",
     "The alternate DNS server is missing or not valid."},
    {"SBoxDeleteQuery", u"确定要删除吗？", "Delete the selected rows?"},
    {"SBoxNoIp", u"获取IP失败!", "The card's address could not be read."},
    {"SBoxAdminOnly", u"只有管理员才能执行此操作.", "Only an administrator may do this."},
    {"SBoxBusy", u"正在执行指令，请稍候...", "A command is running, please wait..."},
    // Firmware upload.
    {"SFwNoTarget", u"目标IP为空,请先选择要升级的卡.",
     "No target address. Choose the card to upgrade first."},
    {"SFwFileMissing", u"升级数据文件 %s 不存在,请检查!",
     "The upgrade file %s does not exist. Please check it."},
    {"SFwFileTooLarge", u"升级数据文件 %s 太大,必须小于2GB.",
     "The upgrade file %s is too large; it must be smaller than 2 GB."},
    {"SFwFileUnreadable", u"升级数据文件 %s 无法读取.", "The upgrade file %s cannot be read."},
    {"SFwConnectFailed", u"连接失败...", "connection failed..."},
    {"SFwNotReady", u"服务器可能未准备好...", "The device may not be ready..."},
    {"SFwFailed", u"升级失败...", "The upgrade failed..."},
    {"SFwDone", u"升级数据包发送完成,请等待设备重启.",
     "The upgrade was sent. Please wait for the device to restart."},
    {"SBoxDevType", u"设备类型：%s", "Device type: %s"},
    {"SBoxDevId", u"设备标识：%s", "Device id: %s"},
    {"SBoxVersion", u"版本：%s", "Version: %s"},
    {"SBoxNoSlot", u"该卡不在拼接控制器的卡槽中,无法通过拼接控制器访问.", "The card has no slot in the wall controller, so it cannot be reached through the controller."},
    {"SBoxAddressFailed", u"网络指令发送失败.", "The network command could not be sent."},
    {"SBoxDnsFailed", u"DNS指令发送失败.", "The DNS command could not be sent."},
    {"SBoxSetFailed", u"%s设置失败！", "Setting %s failed!"},
    {"SBoxRestartLater", u"网络参数已修改，重启后生效.", "The network settings were changed; they take effect after a restart."},
    {"SBoxRestartQuery", u"网络参数已修改，重启后生效(大约耗时40秒左右)，是否现在就重启设备?", "The network settings were changed and take effect after a restart (about 40 seconds). Restart the device now?"},
    {"SBoxRebootQuery", u"是否确定要重启设备?", "Restart the device?"},
    {"SBoxRestoreQuery", u"是否确定要恢复默认设置?", "Restore the factory settings?"},
    {"SBoxNoVideoQuery", u"是否确认将当前背景设置为黑底白字No Video?", "Set the background to white \"No Video\" on black?"},
    {"SBoxCannotWrite", u"文件 %s 无法写入.", "The file %s cannot be written."},
    {"SBoxLogNothing", u"没有日志可导出.", "There is no log to export."},
    {"SBoxLogPage", u"页码", "Page"},
    {"SBoxLogAll", u"全部", "All"},
    {"SBoxLogSystem", u"系统", "System"},
    {"SBoxLogWarning", u"警告", "Warning"},
    {"SBoxLogAlarm", u"报警", "Alarm"},
    {"SBoxLogOperation", u"操作", "Operation"},
    {"SBoxLogUser", u"用户", "User"},
    {"SBoxLogOther", u"其他", "Other"},
    {"SBoxLogDebug", u"调试日志", "Debug"},
    {"SBoxIpEmpty", u"IP不能为空.", "The IP address must not be empty."},
    {"SBoxIpIsMain", u"IP:%s 不允许和主IP相同．", "IP %s must differ from the main address."},
    {"SBoxIpExists", u"IP:%s已经存在，不允许重复添加．", "IP %s exists already."},
    {"SBoxIpTooMany", u"最多可增加15个子IP，且增加的IP不能与主IP相同.", "At most 15 additional addresses, none equal to the main address."},
    {"SBoxNothingToEdit", u"没有要修改项.", "Nothing selected to edit."},
    {"SBoxIpUnchanged", u"IP和掩码没有修改.", "The address and mask are unchanged."},
    {"SBoxNothingToDelete", u"没有要删除项.", "Nothing selected to delete."},
    {"TEncDecParamDlg.Caption", u"网络设置", "Network settings"},
    {"TEncDecParamDlg.cxtbsht2.Caption", u"网络设置", "Network"},
    {"TEncDecParamDlg.cxtbsht4.Caption", u"系统维护", "Maintenance"},
    {"TEncDecParamDlg.grpIp.Caption", u"IP配置", "IP settings"},
    {"TEncDecParamDlg.lblIp.Caption", u"设备IPv4地址", "IPv4 address"},
    {"TEncDecParamDlg.lblMask.Caption", u"IPv4子网掩码", "IPv4 subnet mask"},
    {"TEncDecParamDlg.lblGateway.Caption", u"IPv4默认网关", "IPv4 default gateway"},
    {"TEncDecParamDlg.lblMac.Caption", u"物理地址", "MAC address"},
    {"TEncDecParamDlg.grpDns.Caption", u"DNS配置", "DNS settings"},
    {"TEncDecParamDlg.lblDns1.Caption", u"首选DNS服务器", "Preferred DNS server"},
    {"TEncDecParamDlg.lblDns2.Caption", u"备选DNS服务器", "Alternate DNS server"},
    {"TEncDecParamDlg.grpInfo.Caption", u"设备信息", "Device information"},
    {"TEncDecParamDlg.grpUpgrade.Caption", u"升级", "Upgrade"},
    {"TEncDecParamDlg.btnOpen.Caption", u"打开", "Open"},
    {"TEncDecParamDlg.lblFile.Caption", u"升级文件", "Upgrade file"},
    {"TEncDecParamDlg.btnSend.Caption", u"升级", "Upgrade"},
    {"TEncDecParamDlg.btnAbort.Caption", u"中止", "Stop"},
    {"TEncDecParamDlg.lblProgress.Caption", u"进度", "Progress"},
    {"TEncDecParamDlg.lblBackground.Caption", u"背景颜色", "Background"},
    {"TEncDecParamDlg.btnSetbgColor.Caption", u"设置", "Set"},
    {"TEncDecParamDlg.btnsetDefaultBgcolor.Caption", u"恢复缺省", "Default"},
    {"TEncDecParamDlg.lblPrefer.Caption", u"预览偏好", "Preview preference"},
    {"TEncDecParamDlg.cbbPrvLikeParam1.Caption", u"低延时", "Low latency"},
    {"TEncDecParamDlg.cbbPrvLikeParam2.Caption", u"高流畅", "Smooth"},
    {"TEncDecParamDlg.Button2.Caption", u"关闭(&C)", "&Close"},
    {"TEncDecParamDlg.btnreset.Caption", u"重启(&R)", "&Restart"},
    {"TEncDecParamDlg.btnRestore.Caption", u"恢复默认(&D)", "Factory &defaults"},
    {"TEncDecParamDlg.btnsearchLog.Caption", u"日志(&L)", "&Log"},
    {"TEncDecParamDlg.btn_advanced.Caption", u"备用IP(&I)", "Extra &IPs"},
    {"TEncDecParamDlg.BtnApply.Caption", u"应用(&A)", "&Apply"},
    {"TEncDecParamDlg.act1.Caption", u"修改MAC地址", "Change the MAC address"},
    {"TLoginfoView_IP.Form.Caption", u"日志", "Log"},
    {"TLoginfoView_IP.grpParams.Caption", u"参数设置", "Filter"},
    {"TLoginfoView_IP.lblBegin.Caption", u"开始时间", "From"},
    {"TLoginfoView_IP.lblEnd.Caption", u"结束时间", "To"},
    {"TLoginfoView_IP.lblLogType.Caption", u"日志类型", "Log type"},
    {"TLoginfoView_IP.lblBeginNum.Caption", u"起始编号(从0开始)", "First record (from 0)"},
    {"TLoginfoView_IP.lblPageSize.Caption", u"每页数据", "Records per page"},
    {"TLoginfoView_IP.btnFilter.Caption", u"过滤", "Filter"},
    {"TLoginfoView_IP.btn1.Caption", u"上一页", "Previous page"},
    {"TLoginfoView_IP.btn2.Caption", u"下一页", "Next page"},
    {"TLoginfoView_IP.colNo.Caption", u"序号", "No."},
    {"TLoginfoView_IP.colType.Caption", u"类型", "Type"},
    {"TLoginfoView_IP.colTime.Caption", u"记录时间", "Time"},
    {"TLoginfoView_IP.colInfo.Caption", u"内容", "Text"},
    {"TLoginfoView_IP.miExport.Caption", u"导出当前页", "Export this page"},
    {"TLoginfoView_IP.btnExport.Caption", u"导出查询结果到文件", "Export the result to a file"},
    {"TLoginfoView_IP.btnClose.Caption", u"关闭(&C)", "&Close"},
    {"TLoginfoView_IP.filterText.Caption", u"文本文件 (*.txt)", "Text files (*.txt)"},
    {"TLoginfoView_IP.filterCsv.Caption", u"CSV文件 (*.csv)", "CSV files (*.csv)"},
    {"TIPAddEditDlg.Form.Caption", u"IP地址", "IP address"},
    {"TIPAddEditDlg.lblIp.Caption", u"设备IPv4地址", "IPv4 address"},
    {"TIPAddEditDlg.lblMask.Caption", u"IPv4子网掩码", "IPv4 subnet mask"},
    {"TIPAddEditDlg.btnOk.Caption", u"确定(&O)", "&OK"},
    {"TIPAddEditDlg.btnCancel.Caption", u"取消(&C)", "&Cancel"},
    {"TAddModifyIP.Form.Caption", u"IP设置", "Additional addresses"},
    {"TAddModifyIP.colNo.Caption", u"序号", "No."},
    {"TAddModifyIP.colIp.Caption", u"IP地址", "IP address"},
    {"TAddModifyIP.colMask.Caption", u"子网掩码", "Subnet mask"},
    {"TAddModifyIP.grpList.Caption", u"IP地址(&R）", "Add&resses"},
    {"TAddModifyIP.bitBtnAdd.Caption", u"增加(&A)", "&Add"},
    {"TAddModifyIP.bitBtnEdit.Caption", u"编辑(&E)", "&Edit"},
    {"TAddModifyIP.BitBtnDelete.Caption", u"删除(&D)", "&Delete"},
    {"TAddModifyIP.BitBtnCancel.Caption", u"关闭(&C)", "&Close"},
    {"SBoxOsdNoPosition", u"坐标不能为空,请输入X和Y.", "Enter both X and Y."},
    {"SBoxMulticastRange", u"组播地址必须在224.0.0.0~239.255.255.255之间.", "A multicast address lies between 224.0.0.0 and 239.255.255.255."},
    {"SBoxBadPort", u"端口号必须在1~65535之间.", "The port must be 1 to 65535."},
    {"TVideoParamDlg.Form.Caption", u"视频设置", "Video settings"},
    {"TVideoParamDlg.itemMain.Caption", u"主码流", "Main stream"},
    {"TVideoParamDlg.itemSub.Caption", u"子码流", "Sub stream"},
    {"TVideoParamDlg.itemCbr.Caption", u"定码率", "Constant"},
    {"TVideoParamDlg.itemVbr.Caption", u"变码率", "Variable"},
    {"TVideoParamDlg.lblHigh.Caption", u"高", "High"},
    {"TVideoParamDlg.lblLow.Caption", u"低", "Low"},
    {"TVideoParamDlg.lblStream.Caption", u"码流", "Stream"},
    {"TVideoParamDlg.lblEncodeMode.Caption", u"编码模式", "Encoding"},
    {"TVideoParamDlg.lblImageSize.Caption", u"分辨率", "Resolution"},
    {"TVideoParamDlg.lblBitRate.Caption", u"码率", "Bit rate"},
    {"TVideoParamDlg.lblBitRateType.Caption", u"码率类型", "Bit rate type"},
    {"TVideoParamDlg.lblFrameRate.Caption", u"视频帧率", "Frame rate"},
    {"TVideoParamDlg.lblFrameNum.Caption", u"I帧间隔", "I-frame interval"},
    {"TVideoParamDlg.lblQuality.Caption", u"图像质量", "Picture quality"},
    {"TVideoParamDlg.lblProfile.Caption", u"编码复杂度", "Profile"},
    {"TVideoParamDlg.btn2.Caption", u"应用", "Apply"},
    {"TVideoParamDlg.btn3.Caption", u"取消", "Cancel"},
    {"TVideoOSDParamDlg.Form.Caption", u"字符叠加", "On-screen text"},
    {"TVideoOSDParamDlg.cbbShowAble.Caption", u"启用字符叠加", "Show the text"},
    {"TVideoOSDParamDlg.lblName.Caption", u"通道名称", "Channel name"},
    {"TVideoOSDParamDlg.lblColor.Caption", u"OSD颜色", "Text colour"},
    {"TVideoOSDParamDlg.lblPos.Caption", u"坐标", "Position"},
    {"TVideoOSDParamDlg.btn2.Caption", u"应用", "Apply"},
    {"TVideoOSDParamDlg.btn3.Caption", u"取消", "Cancel"},
    {"TMultiCastAddrDlg.Form.Caption", u"组播参数", "Multicast"},
    {"TMultiCastAddrDlg.cbb_Enable.Caption", u"组播使能", "Multicast on"},
    {"TMultiCastAddrDlg.lblStream.Caption", u"码流", "Stream"},
    {"TMultiCastAddrDlg.lblAddress.Caption", u"组播地址", "Multicast address"},
    {"TMultiCastAddrDlg.lblPort.Caption", u"端口号", "Port"},
    {"TMultiCastAddrDlg.btnOk.Caption", u"确定(&O)", "&OK"},
    {"TMultiCastAddrDlg.btnCancel.Caption", u"取消(&C)", "&Cancel"},
    {"TVXSystemSetForm.Form.Caption", u"系统设置", "System settings"},
    {"TVXSystemSetForm.lblTouch.Caption", u"运行环境：", "Environment:"},
    {"TVXSystemSetForm.cbTouchMode.Caption", u"触屏模式", "Touch screen"},
    {"TVXSystemSetForm.lblPreConnect.Caption", u"解码卡配置：", "Decoder cards:"},
    {"TVXSystemSetForm.cbPreConnect.Caption", u"预连接", "Pre-connect"},
    {"TVXSystemSetForm.lblUseNet.Caption", u"网络卡命令通道：", "Network card commands:"},
    {"TVXSystemSetForm.cbUseNet.Caption", u"网络方式", "Over the network"},
    {"TVXSystemSetForm.btnOk.Caption", u"确定(&O)", "&OK"},
    {"TVXSystemSetForm.btnClose.Caption", u"关闭(&C)", "&Close"},
};

}  // namespace

// Gives read access to the whole table, in row order and with the English texts. It doesn't
// register anything with the language module; only a boxText call does that.
std::span<const BoxText> boxTexts() {
    // The span refers to the static array and copies nothing, so it stays valid for the whole run.
    // Its length comes from the array type, so a new row needs no count changed here.
    return kBoxTexts;
}

// Registers the table if that has not happened yet, then searches it for the name and asks resText
// for the wording. Placeholders are left as they stand: for SBoxDevType the text still contains
// its %s, so such names belong with the overload below. The QString is built anew from the row on
// each call, which lets the table itself stay constant data that needs no setup at program start.
QString boxText(const char* name) {
    // The flag is shared by all callers and threads. A thread that arrives while another is
    // registering waits in call_once until that is finished, so no lookup gets ahead of the
    // registration.
    static std::once_flag registered;
    // If the lambda throws, the flag stays unset and the next boxText call tries again. Nothing
    // run inside it may call boxText, because entering call_once again on the same flag from
    // within would deadlock.
    std::call_once(registered, [] {
        // This list lives only until the lambda ends. The literals it is filled from last as long
        // as the program.
        std::vector<RegisteredText> texts;
        // Sized from the table, so the loop below fills the list without reallocating.
        texts.reserve(std::size(kBoxTexts));
        for (const BoxText& t : kBoxTexts)
            texts.push_back({t.name, t.chinese});
        // The list goes over in one call and in table order, so a row added to the table is
        // registered without further work here.
        registerLanguageTexts(texts);
    });
    // A plain scan from the top is enough for a table of this size, and the rows need no sorting.
    // If a name were entered twice, the first row would win here, while both rows would still be
    // registered.
    for (const BoxText& t : kBoxTexts) {
        // The comparison is case-sensitive and covers the whole name. qstrcmp accepts null
        // pointers, so a null name matches no row and falls through to the last line.
        if (qstrcmp(t.name, name) == 0)
            return resText(name, QString::fromUtf16(t.chinese));
    }
    // A name without a row is no error here: it goes to resText alone, with no Chinese text beside
    // it. A misspelt name therefore ends up on this path too.
    return resText(name);
}

// Looks the text up first and fills in the arguments afterwards, so the placeholders come from the
// wording resText returned. For SFwFileMissing with one file name, the pattern holding a single %s
// and a list of one value reach delphiFormat. Number, order and type of the arguments must suit
// the pattern, and the compiler cannot check that.
QString boxText(const char* name, std::initializer_list<QVariant> args) {
    // The one-argument call picks the plain overload, so this function doesn't call itself. The
    // argument list is only borrowed from the caller's expression and is used up before the
    // return.
    return delphiFormat(boxText(name), args);
}

}  // namespace vx::codecs
