#include "settings/settings_texts.h"

#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/users/user_mgr.h"

#include <array>

namespace vx::settings_text {

namespace {

// Texts of these dialogs that the console's common list does not name.
constexpr std::array<RegisteredText, 2> kOwnTexts{{
    {"SReadDeviceFailed", u"从设备中读取信息失败，请检查设备状态和通讯设置！"},
    {"SReadDeviceFailedOffer",
     u"从设备中读取信息失败，请检查设备状态和通讯设置！\r\n\r\n点击“确定”打开通讯设置。\r\n"
     u"点击“取消”进入演示模式。"},
}};

QString ownText(const char* name) {
    static const bool registered = [] {
        registerLanguageTexts(kOwnTexts);
        return true;
    }();
    (void)registered;
    return resText(name);
}

}  // namespace

QString invalidIP() {
    return resText("SInvalidIP");
}

QString invalidMac() {
    return resText("SInvalidMac", QStringLiteral("Mac 地址不正确，请先选择或读取设备参数！"));
}

QString comNameEmpty() {
    return resText("SComNameIsEmpty");
}

QString setNetworkDone() {
    return resText("SSetIPSucc", QStringLiteral("修改控制器网络设置完成！"));
}

QString tcpToUdpQuery() {
    return resText("sNetUseTcpConfirm",
                   QStringLiteral("您原来的连接方式为TCP通信模式，\r换成UDP通信方式后将不能正常操作"
                                  "已连接拼接器！\r点击“否”将恢复TCP通信模式！"));
}

QString resetQuery() {
    return resText("SConnResetQuery",
                   QStringLiteral("确定要恢复默认设置吗？\r\n恢复默认后矩阵和大屏幕可能需要重新配置"
                                  "通讯方式。"));
}

QString notSupported() {
    return resText("SDevNotSupport");
}

QString readFailed() {
    return ownText("SReadDeviceFailed");
}

QString readFailedOffer() {
    return ownText("SReadDeviceFailedOffer");
}

QString actionDone() {
    return resText("SActSucc", QStringLiteral("操作成功！"));
}

QString actionFailed() {
    return resText("SActFail");
}

QString needAdmin() {
    return rightsErrorText();
}

QString advanced() {
    return resText("SAdvanceBtn", QStringLiteral("高级"));
}

QString unknownType() {
    return resText("SUnknownType", QStringLiteral("未知类型"));
}

QString allPortsBusyFormat() {
    return resText(
        "SNoFreeCtrlInputFmt",
        QStringLiteral("所有的控制器 %s 输入端口都已开窗使用，您需要从下面的列表中选择一个"
                       "端口才能继续："));
}

QString openDelayFormat() {
    return resText("SScrOpenDelayFmt", QStringLiteral("开机倒计时 %d 秒"));
}

QString closeDelayFormat() {
    return resText("SScrCloseDelayFmt", QStringLiteral("关机倒计时 %d 秒"));
}

}  // namespace vx::settings_text
