#include "settings/settings_texts.h"

#include "foundation/delphi/format_text.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/users/user_mgr.h"

#include <array>

namespace vx::settings_text {

namespace {

// Texts of these dialogs that the console's common list does not name.
constexpr std::array<RegisteredText, 4> kOwnTexts{{
    {"SReadDeviceFailed", u"从设备中读取信息失败，请检查设备状态和通讯设置！"},
    {"SReadDeviceFailedOffer",
     u"从设备中读取信息失败，请检查设备状态和通讯设置！\r\n\r\n点击“确定”打开通讯设置。\r\n"
     u"点击“取消”进入演示模式。"},
    {"SSearchListFull", u"列表已满：列出了 %d 个应答，另有 %d 个应答没有列出。"},
    {"SSearchMalformed", u"%d 个应答不是正确的网络记录（地址或 MAC 地址不正确），没有列出。"},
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

QString searchListFull(int listed, int leftOut) {
    return delphiFormat(ownText("SSearchListFull"), {listed, leftOut});
}

QString searchAnswersMalformed(int count) {
    return delphiFormat(ownText("SSearchMalformed"), {count});
}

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
