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
    return resText("SInvalidMac");
}

QString comNameEmpty() {
    return resText("SComNameIsEmpty");
}

QString setNetworkDone() {
    return resText("SSetIPSucc");
}

QString tcpToUdpQuery() {
    return resText("sNetUseTcpConfirm");
}

QString resetQuery() {
    return resText("SConnResetQuery");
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
    return resText("SAdvanceBtn");
}

QString unknownType() {
    return resText("SUnknownType");
}

QString allPortsBusyFormat() {
    return resText("SNoFreeCtrlInputFmt");
}

QString openDelayFormat() {
    return resText("SScrOpenDelayFmt");
}

QString closeDelayFormat() {
    return resText("SScrCloseDelayFmt");
}

}  // namespace vx::settings_text
