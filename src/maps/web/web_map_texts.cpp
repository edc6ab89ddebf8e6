/*
 * Holds two constant tables, the window texts and the city names, and gives them out through four
 * small functions. webText hands the text table, its once-flag and a name to tableText; webTextf
 * sends what comes back through delphiFormat, so a formatted text goes from name to lookup to
 * filling. The other two functions return spans that look straight into the tables. The flag is
 * the only state here that changes, and it travels with every lookup, so callers need no set-up
 * call of their own.
 */
#include "maps/web/web_map_texts.h"

#include "foundation/delphi/format_text.h"

#include <mutex>

namespace vx::maps {
namespace {

// Each row is a name, the Chinese text and the English text. Arguments are filled by position, so
// both texts of a row must keep the same directives in the same order: SWebGisBadFile takes two
// "%d" (line, column) and then two "%s" (reason, kept file) in either language, and a rewording
// that named the file first would put the wrong value there. Some rows share their wording, such
// as SWebMapMenuClose and SWebMapPanelClose; each stays a key of its own, so a language file can
// word them differently.
constexpr TranslatedText kWebMapTexts[] = {
    // Status bar and page.
    {"SWebMapCurPos", u"当前：经度(lng)：%s  纬度(lat)：%s", "Pointer: longitude %s  latitude %s"},
    {"SWebMapDragPos", u"拖动：经度(lng)：%s  纬度(lat)：%s", "Dropped: longitude %s  latitude %s"},
    {"SWebMapClickPos", u"点击：经度(lng)：%s  纬度(lat)：%s", "Clicked: longitude %s  latitude %s"},
    {"SWebMapLoading", u"正在加载地图，请稍候...", "Loading the map, please wait..."},
    {"SWebGisLoadingFiles", u"正在读取地图页面和摄像机摆放文件，请稍候...",
     "Reading the map page and the camera placement file, please wait..."},
    {"SWebMapStarting", u"正在启动地图浏览器，请稍候...", "Starting the map browser, please wait..."},
    {"SWebMapLoaded", u"地图加载完毕！", "Map loaded."},
    {"SWebMapOfflineTag", u"离线地图", "Offline map"},
    {"SWebMapPageError", u"地图页面出错：%s", "Map page error: %s"},
    {"SWebMapPageMissing", u"地图页面文件不存在或无法读取：%s", "The map page file is missing or unreadable: %s"},
    {"SWebMapGeocodeRefused", u"地理编码地址不是HTTPS，不发送地图密钥：%s", "The geocoder address is not HTTPS; the map key is not sent: %s"},
    // Live-view window.
    {"SWebMapGisCaption", u"本地直播GIS联动", "Live view GIS map"},
    {"SWebMapLiveTab", u"查看本地直播", "Live view"},
    {"SWebMapLogTab", u"日志", "Log"},
    {"SWebMapMenuView", u"查看", "View"},
    {"SWebMapMenuShowPanels", u"显示本地直播面板", "Show live view panels"},
    {"SWebMapMenuClose", u"关闭窗口", "Close window"},
    {"SWebMapOpenSmall", u"打开直播小窗口", "Open small live window"},
    {"SWebMapOpenInPanel", u"查看摆放点“%s”直播图像", "Show live video of placement \"%s\""},
    {"SWebMapClosePreview", u"关闭预览", "Close preview"},
    {"SWebMapPanelClose", u"关闭窗口", "Close window"},
    {"SWebMapPanelFront", u"窗口置前", "Bring to front"},
    {"SWebMapMarkerClicked", u"点击标注：", "Marker clicked: "},
    {"SWebMapReplaceLive", u"选中窗口已有直播图像，是否仍要在此窗口显示直播？",
     "The selected window already shows live video. Show this camera in it instead?"},
    {"SWebMapLoginFailed", u"登录设备失败!", "Logging in to the device failed!"},
    {"SWebMapPlayFailed", u"打开预览失败！", "Opening the live view failed!"},
    {"SWebMapNoPlugin", u"没有找到设备厂家“%s”的插件，无法打开直播。", "No plug-in for the maker \"%s\"; the live view cannot open."},
    {"SWebMapNoLocPlay", u"当前版本不支持本地直播。", "This edition has no local live view."},
    {"SWebMapNoFreePanel", u"没有空闲的直播面板。", "No live view panel is free."},
    {"SWebMapNoCamera", u"没有名为“%s”的摆放点。", "No placement is named \"%s\"."},
    {"SWebMapPanelsFallback", u"直播面板", "Live panels"},
    {"SWebMapStreamStopped", u"摆放点“%s”(%s) 的视频流已中断：%s", "The video of placement \"%s\" (%s) stopped: %s"},
    {"SWebMapStreamFailed", u"摆放点“%s”(%s) 的视频流无法播放：%s", "The video of placement \"%s\" (%s) cannot be played: %s"},
    {"SWebMapStreamNoReason", u"插件没有说明原因", "the plug-in gave no reason"},
    {"SWebMapStreamBack", u"摆放点“%s”(%s) 的视频流已恢复。", "The video of placement \"%s\" (%s) plays again."},
    {"SWebMapStreamUntold", u"插件“%s”不能报告视频流中断：它的画面停住时地图不会提示。",
     "The plug-in \"%s\" cannot report a stopped stream: when its picture freezes, the map cannot tell."},
    // Camera setup.
    {"SWebGisCaption", u"Web GIS 引擎设置", "Web GIS engine settings"},
    {"SWebGisParamTab", u"参数配置", "Settings"},
    {"SWebGisEngine", u"引擎提供者", "Map engine"},
    {"SWebGisCity", u"城市", "City"},
    {"SWebGisLoad", u"加载", "Load"},
    {"SWebGisSourceGroup", u"IP源信息", "Camera"},
    {"SWebGisPlaceName", u"摆放点名称", "Placement name"},
    {"SWebGisIp", u"IPC设备IP地址", "Camera IP address"},
    {"SWebGisIpHint", u"如果设备不在列表中，请手工填写合法的设备IP地址", "When the camera is not in the list, type its IP address"},
    {"SWebGisFactory", u"设备厂家", "Maker"},
    {"SWebGisUser", u"登录帐户", "Login user"},
    {"SWebGisPort", u"端口", "Port"},
    {"SWebGisPassword", u"登录密码", "Login password"},
    {"SWebGisLng", u"经度", "Longitude"},
    {"SWebGisLat", u"纬度", "Latitude"},
    {"SWebGisClose", u"关闭", "Close"},
    {"SWebGisListGroup", u"IP源摆放列表", "Placements"},
    {"SWebGisDelete", u"删除", "Delete"},
    {"SWebGisNew", u"新建", "Add"},
    {"SWebGisOk", u"确定", "OK"},
    {"SWebGisCancel", u"取消", "Cancel"},
    {"SWebGisColIp", u"IPC设备IP地址", "Camera IP"},
    {"SWebGisColName", u"摆放点名称", "Placement"},
    {"SWebGisColLng", u"摆放点经度", "Longitude"},
    {"SWebGisColLat", u"摆放点纬度", "Latitude"},
    {"SWebGisColFactory", u"设备厂家", "Maker"},
    {"SWebGisColPort", u"直播端口", "Live port"},
    {"SWebGisColUser", u"登录帐户", "Login user"},
    {"SWebGisColPassword", u"登录密码", "Login password"},
    {"SWebGisColEngine", u"引擎提供者", "Map engine"},
    {"SWebGisColCity", u"城市", "City"},
    {"SWebGisEngineBaidu", u"百度", "Baidu"},
    {"SWebGisEngineTencent", u"腾迅", "Tencent"},
    {"SWebGisEngineGaode", u"高德", "Gaode"},
    {"SWebGisEngineGoogle", u"谷歌", "Google"},
    {"SWebGisMakerDH", u"大华", "Dahua"},
    {"SWebGisMakerHK", u"海康", "Haikang"},
    {"SWebGisNoName", u"摆放点不能为空!", "The placement name must not be empty!"},
    {"SWebGisNoIp", u"设备IP地址不能为空!", "The camera IP address must not be empty!"},
    {"SWebGisNoLngLat", u"经纬度不能为空!", "Longitude and latitude must not be empty!"},
    {"SWebGisPlaceTaken", u"该经纬度处已经摆放设备!", "A camera is already placed at these coordinates!"},
    {"SWebGisIpTaken", u"同一个IPC设备，不可以放在两个摆放点!\rIP：%s", "One camera cannot be placed twice!\rIP: %s"},
    {"SWebGisGeocodeFailed", u"获取城市经纬度失败!", "Looking up the city's coordinates failed!"},
    {"SWebGisEngineUnsupported", u"不支持所选的地图引擎。", "Selected Engine not supported."},
    {"SWebGisRepeatedIp", u"以下摆放点的设备IP地址重复，同一个IPC设备只能放在一个摆放点，请修改后再保存：\r%s",
     "These placements repeat a camera IP address; a camera can be placed only once. Change them before saving:\r%s"},
    {"SWebGisRepeatedRow", u"第%d行与第%d行：%s", "Rows %d and %d: %s"},
    {"SWebGisFileRepeatedIp", u"摆放文件中设备IP地址重复：%s", "The placement file repeats camera IP addresses: %s"},
    {"SWebGisBadFile", u"摆放文件不是有效的XML（第%d行第%d列：%s），已另存为%s。",
     "The placement file is not valid XML (line %d, column %d: %s); it was kept as %s."},
    {"SWebGisDamagedFile", u"摆放文件已损坏，没有读取，已另存为%s。",
     "The placement file is damaged and was not read; it was kept as %s."},
    {"SWebGisUnreadableFile", u"无法读取摆放文件%s，文件保持原样。",
     "The placement file %s cannot be read; it was left as it is."},
    {"SWebGisSaveFailed", u"保存摆放文件失败：%s", "Saving the placement file failed: %s"},
    {"SWebGisBusy", u"正在查询城市经纬度...", "Looking up the city..."},
};

// One flag belongs to one table. A std::once_flag lets a single successful call through, so
// lending this one to a second table would leave that table unregistered. It must also outlive
// every lookup, hence the namespace scope.
std::once_flag webTextsRegistered;

// The included file supplies only the elements between the braces, so it must hold comma-separated
// u"" literals and nothing that needs a scope of its own. The array takes its length from them,
// and their order is the order the callers see.
constexpr const char16_t* kWebMapCities[] = {
#include "maps/web/web_map_cities.inc"
};

}  // namespace

// The span borrows the table, which has static storage, so it stays valid for the whole run and
// may be kept.
std::span<const TranslatedText> webMapTexts() {
    return kWebMapTexts;
}

// The name must match a row's first column exactly; the compiler does not check it, so renaming a
// row means changing its callers and the language files as well. The result is a QString of its
// own: a caller that keeps it does not see a later change of language and has to ask again.
QString webText(const char* name) {
    return tableText(kWebMapTexts, webTextsRegistered, name);
}

// The arguments must fit the row's directives in number, kind and order. For SWebGisRepeatedRow,
// the arguments 2, 5 and "Gate" give "Rows 2 and 5: Gate" in English. The list's values live only
// for the duration of the call, so the text is formatted before returning.
QString webTextf(const char* name, std::initializer_list<QVariant> args) {
    return delphiFormat(webText(name), args);
}

// The length comes from the array, so a city added to the included file shows up here without a
// count to update.
std::span<const char16_t* const> webMapCities() {
    return kWebMapCities;
}

}  // namespace vx::maps
