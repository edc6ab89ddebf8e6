/*
 * Keeps the texts for importing, exporting, fetching and editing sources, and for meeting-source
 * messages, as one constant table served in two ways. decSourceTexts() hands out the whole table
 * as a view, in row order. srcText() gives tableText() the same table, a once flag of its own and
 * a name, and returns the one text that comes back. Neither function changes a row, and neither
 * fills in a placeholder: a text leaves here with its %s, %d or %1 still in it, and the caller
 * puts the values in.
 */
#include "codecs/sources/source_texts.h"

#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace vx::codecs {
namespace {

// A row is the name, the Chinese text as UTF-16 and the English text as a narrow string. Both
// languages of a row carry the same placeholders in the same order, because the caller passes its
// values without knowing which language it got: SDecSrcTooMany with 500 and 512 reads "keeps at
// most 500 sources; this would make 512" either way. Changing a placeholder's kind or order means
// changing both texts and the callers. SDecSrcTooLong takes its byte limit as %s, not %d, and
// SDecSrcImportLineColumns alone uses numbered places. A renamed row no longer matches its key in
// the language files.
constexpr SourceText kSourceTexts[] = {
    // Platform fetch.
    {"SQVConnectFail", u"连接服务器失败！", "Cannot connect to the server!"},
    {"SQVLoginFail", u"登录服务器失败！请检查用户名密码是否正确。",
     "Cannot log in to the server! Check the user name and password."},
    {"SPlatformXmlKept", u"接口获取到的XML数据，可能有语法错误，已保存到：%s",
     "The XML the interface delivered may have syntax errors; it was saved to: %s"},
    {"SPlatformFetching", u"正在从服务器获取视频源列表……", "Fetching the source list from the server..."},
    {"SPlatformListChanged", u"合并期间本地视频源列表一直在变动，请稍后重新获取。",
     "The local source list kept changing during the merge; fetch again later."},
    // Import and export.
    {"SDecSrcImportFail", u"导入数据失败！", "Importing the data failed!"},
    {"SDecSrcExportFail", u"导出数据失败！", "Exporting the data failed!"},
    {"SDecSrcImportRowsSkipped", u"以下行的列数与标题行不符，未导入：%s",
     "These lines do not have the header's columns and were not imported: %s"},
    {"SDecSrcImportLineColumns", u"第 %1 行：%2 列，标题行有 %3 列",
     "line %1: %2 columns, the header has %3"},
    {"SDecSrcExportPasswords", u"导出的文件将以明文保存密码，任何能读取该文件的人都能看到。确定要导出密码吗？",
     "The exported file will hold the passwords in plain text, readable by anyone who can read "
     "the file. Export the passwords?"},
    {"SDecSrcOnvifNone", u"没有找到ONVIF设备。", "No ONVIF device answered."},
    {"SDecSrcOnvifSearching", u"正在搜索ONVIF设备……", "Searching for ONVIF devices..."},
    {"SDecSrcXlsFail", u"无法读取验证文件：%s", "The credential spreadsheet cannot be read: %s"},
    // Editor.
    {"SDecSrcFormCaption", u"解码器视频源设置", "Decoder video sources"},
    {"SDecSrcPageList", u"视频源列表", "Sources"},
    {"SDecSrcPageServers", u"流媒体服务器列表", "Stream media servers"},
    {"SDecSrcManual", u"手动管理列表", "Keep the list by hand"},
    {"SDecSrcAuto", u"自动获取列表", "Fetch the list from a platform"},
    {"SDecSrcColId", u"#", "#"},
    {"SDecSrcColType", u"服务器类型", "Server type"},
    {"SDecSrcColIP", u"IP 或 URL 地址", "IP or URL"},
    {"SDecSrcColPort", u"端口", "Port"},
    {"SDecSrcColProtocol", u"连接类型", "Transport"},
    {"SDecSrcColQuality", u"质量", "Quality"},
    {"SDecSrcColUser", u"用户名", "User name"},
    {"SDecSrcColPassword", u"密码", "Password"},
    {"SDecSrcColDisp", u"显示名称", "Display name"},
    {"SDecSrcColChannel", u"通道", "Channel"},
    {"SDecSrcColSubChannel", u"子通道", "Sub-channel"},
    {"SDecSrcColSDKPort", u"直播端口", "Live port"},
    {"SDecSrcColLocalID", u"服务器ID（GB28181）", "Server ID (GB28181)"},
    {"SDecSrcColLocalPwd", u"板卡密码(GB28181)", "Card password (GB28181)"},
    {"SDecSrcColServerIP", u"服务器IP(GB28181)", "Server IP (GB28181)"},
    {"SDecSrcColServerPort", u"服务器端口(GB28181)", "Server port (GB28181)"},
    {"SDecSrcCustom", u"自定义", "Custom"},
    {"SDecSrcNewGroup", u"新分组", "New group"},
    {"SDecSrcAdvanced", u"显示高级字段", "Show advanced fields"},
    {"SDecSrcServer", u"服务器地址:", "Server address:"},
    {"SDecSrcUser", u"用户名:", "User name:"},
    {"SDecSrcPassword", u"密码:", "Password:"},
    {"SDecSrcInterface", u"接口", "Interface"},
    {"SDecSrcAddLocal", u"添加到本地信号源列表", "Add to the local source list"},
    {"SDecSrcSrvName", u"显示名称", "Display name"},
    {"SDecSrcSrvIP", u"服务器地址", "Server address"},
    {"SDecSrcSrvPort", u"端口", "Port"},
    {"SDecSrcAdd", u"增加", "Add"},
    {"SDecSrcAddGroup", u"新分组", "New group"},
    {"SDecSrcDelete", u"删除", "Delete"},
    {"SDecSrcUp", u"上移", "Move up"},
    {"SDecSrcDown", u"下移", "Move down"},
    {"SDecSrcLeft", u"左移", "Move out"},
    {"SDecSrcRight", u"右移", "Move in"},
    {"SDecSrcBatchAdd", u"批量增加", "Add a range"},
    {"SDecSrcImport", u"导入", "Import"},
    {"SDecSrcExport", u"导出", "Export"},
    {"SDecSrcSaveFail", u"视频源列表保存失败！", "The source list could not be saved!"},
    {"SDecSrcOk", u"确定(&O)", "&OK"},
    {"SDecSrcCancel", u"取消(&C)", "&Cancel"},
    {"SDecSrcDeleteQuery", u"确定要删除吗？", "Delete the selected rows?"},
    {"SDecSrcNotAdded", u"没有增加视频源：%s", "No source was added: %s"},
    {"SDecSrcNoProfile", u"没有厂家配置，请先增加厂家配置。", "there is no vendor profile; add one first."},
    {"SDecSrcChooseFirst", u"请选择“%s”。", "Choose \"%s\"."},
    {"SDecSrcBusyOk", u"正在搜索或增加视频源，没有保存；请等它完成后再按确定。",
     "Sources are still being searched for or added; nothing was stored. Press OK once that "
     "has finished."},
    {"SDecSrcChooseRows", u"请先选择要操作的行。", "Choose the rows first."},
    {"SDecSrcMoveOneGroup", u"所选的行不在同一个组中，不能一起移动。",
     "The chosen rows are not in one group and cannot be moved together."},
    {"SDecSrcMoveOutTop", u"所选的行已在最外层，不能再移出。",
     "The chosen rows are at the top level already and cannot be moved out."},
    {"SDecSrcTooMany", u"视频源列表最多保存 %d 个视频源，这样将有 %d 个。",
     "The source list keeps at most %d sources; this would make %d."},
    {"SDecSrcImportUnreadable", u"无法读取文件 %s。", "The file %s cannot be read."},
    {"SDecSrcImportNotExchange", u"%s 不是视频源交换文件。", "%s is no source exchange file."},
    {"SDecSrcImportEmpty", u"文件中没有视频源。", "The file holds no sources."},
    {"SDecSrcImportNoSource", u"文件中没有一行是视频源。", "No line of the file is a source."},
    {"SDecSrcTooLong", u"“%s”最多 %s 个字节（一个汉字占 2 个字节），输入的内容过长，没有保存。",
     "The field %s holds at most %s bytes (a Chinese character takes 2); the text typed is longer "
     "and was not kept."},
    {"SDecSrcRangeSubnet", u"起始地址和结束地址不在同一个 /24 网段内。",
     "The first and the last address are not in one /24 network."},
    {"SDecSrcRangeOrder", u"结束地址小于起始地址。", "The last address is below the first."},
    {"SDecSrcRangeChannels", u"结束通道号小于起始通道号。", "The last channel is below the first."},
    // Batch add.
    {"SDecSrcBatchCaption", u"批量添加视频源", "Add a range of sources"},
    {"SDecSrcFactory", u"服务器类型:", "Server type:"},
    {"SDecSrcIPRange", u"IP地址范围:", "Address range:"},
    {"SDecSrcPort", u"端口号:", "Port:"},
    {"SDecSrcProtocol", u"连接类型:", "Transport:"},
    {"SDecSrcNamePrefix", u"显示名称前缀:", "Name prefix:"},
    {"SDecSrcStartNo", u"起始编号:", "First number:"},
    {"SDecSrcQuality", u"质量:", "Quality:"},
    {"SDecSrcChannel", u"通道号:", "Channel:"},
    {"SDecSrcSubChannel", u"子通道号:", "Sub-channel:"},
    {"SDecSrcBadIP", u"IP 地址格式不正确！", "The IP address is not valid!"},
    // Source choice.
    {"SDecSrcChoiceCaption", u"导入IP视频源", "Import IP sources"},
    {"SDecSrcChoiceGroup", u"来源选择", "Source"},
    {"SDecSrcFromFile", u"从文件导入", "From a file"},
    {"SDecSrcFromOnvif", u"通过onvif协议搜索导入", "Search with ONVIF"},
    {"SDecSrcXlsLabel", u"验证文件(IP,UserName,Password)", "Credentials (IP, UserName, Password)"},
    {"SDecSrcBrowse", u"浏览...", "Browse..."},
    // Mapping.
    {"SDecSrcMapCaption", u"信号源自定义导入", "Import with a column mapping"},
    {"SDecSrcMapNone", u"无", "None"},
    {"SDecSrcMapFactory", u"厂家类型:", "Vendor:"},
    {"SDecSrcMapName", u"显示名称:", "Display name:"},
    {"SDecSrcMapIP", u"IP地址:", "IP address:"},
    {"SDecSrcMapAutoChannel", u"自动生成通道号", "Number channels per address"},
    {"SDecSrcMapColumn", u"对应列", "Column"},
    {"SDecSrcMapValue", u"固定值", "Fixed value"},
    {"SRDVSubInputUnsupported",
     u"该输入通道不支持该分辨率的视频。如需显示高清视频，请切换到单路模式下再重试。",
     "This input does not take video of that resolution. To show HD video, switch to single "
     "mode and try again."},
    {"SRDVSourceUnanswered",
     u"控制器没有应答：视频会议源“%s”可能没有显示在输入 %d 上，也可能稍后仍会显示；输入的标题没有改变。",
     "The controller did not answer: meeting source \"%s\" may not be on input %d, or may still "
     "come there; the input's caption was left as it was."},
    {"SRDVSourceRefused", u"控制器拒绝了视频会议源“%s”：输入 %d 没有改变。",
     "The controller refused meeting source \"%s\": input %d was left as it was."},
    {"SRDVSourceNotSent", u"视频会议源“%s”没有发送到输入 %d：与控制器的连接没有接受命令。",
     "Meeting source \"%s\" was not sent to input %d: the link to the controller did not take "
     "the command."},
    {"SRDVSourceCaption", u"%s%s（服务器 %s）", "%s %s (server %s)"},
    {"SRDVNamedSourceCaption", u"%s（服务器 %s）", "%s (server %s)"},
};

}  // namespace

// The view copies nothing and stays valid for the whole run, since the table has static storage.
// Its length follows the number of rows, so a new row needs no count adjusted, but a row put in
// the middle shifts the index of those after it: element 0 is SQVConnectFail now. Taking the view
// does not touch the once flag in srcText(), so it registers nothing by itself.
std::span<const SourceText> decSourceTexts() {
    return kSourceTexts;
}

// The result is a string of its own, in the language current at the time of the call. A caption
// that was set from it does not follow a later language change; the caller has to ask again by
// name. Names that share a text, such as SDecSrcNewGroup and SDecSrcAddGroup, are separate rows,
// so that either can be reworded without touching the other.
QString srcText(const char* name) {
    // One flag serves all calls of this function, whatever name they ask for, because it stands
    // for the table and not for a single text. It has to be static: a flag made anew on each call
    // would never remember that the one-time work was done. Another table needs a flag of its own,
    // or work done for one would pass for work done for both. It cannot be copied or reset.
    static std::once_flag once;
    return tableText(kSourceTexts, once, name);
}

}  // namespace vx::codecs
