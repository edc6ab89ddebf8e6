#pragma once
// The texts the controller connection shows.

namespace vx::connection_text {

inline constexpr char16_t kUnsupportedDevice[] =
    u"不支持的设备类型，请升级您的软件或联系厂家处理！\r\n软件进入演示模式。";
inline constexpr char16_t kReadFailed[] = u"从设备中读取信息失败，请检查设备状态和通讯设置！";
inline constexpr char16_t kReadFailedOfferDemo[] =
    u"从设备中读取信息失败，请检查设备状态和通讯设置！\r\n\r\n点击“确定”打开通讯设置。\r\n点击“取消"
    u"”进入演示模式。";
inline constexpr char16_t kNotSupported[] = u"该设备不支持此功能！";
// The controller's local network port could not be opened (%1 the first port tried).
inline constexpr char16_t kLocalPortUnusable[] =
    u"控制器使用的本地端口 %1 不可用！\r\n请在 \"接口设置\" 中选择正确的端口！";

}  // namespace vx::connection_text
