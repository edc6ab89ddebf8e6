/*
 * Looks up the message texts of the controller dialogs by resource name. Names from the table here
 * go through ownText(), which registers that table before the first lookup; the other names go
 * straight to resText() and must be registered outside it. Functions that take numbers return the
 * finished sentence, while those ending in Format return the bare pattern for the caller to fill.
 */
#include "settings/settings_texts.h"

#include "foundation/delphi/format_text.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/users/user_mgr.h"

#include <array>
#include <utility>

namespace vx::settings_text {

namespace {

// Texts of these dialogs that the console's common list does not name.
constexpr std::array<RegisteredText, 13> kOwnTexts{{
    {"SReadDeviceFailed", u"从设备中读取信息失败，请检查设备状态和通讯设置！"},
    {"SReadDeviceFailedOffer",
     u"从设备中读取信息失败，请检查设备状态和通讯设置！\r\n\r\n点击“确定”打开通讯设置。\r\n"
     u"点击“取消”进入演示模式。"},
    {"SSearchListFull", u"列表已满：列出了 %d 个应答，另有 %d 个应答没有列出。"},
    // Answers that are no network record, by reason: one answer, then several.
    {"SSearchTooLong1", u"1 个应答太长，不是网络记录，没有列出。"},
    {"SSearchTooLong", u"%d 个应答太长，不是网络记录，没有列出。"},
    {"SSearchTooFewItems1", u"1 个应答的项目太少，不是网络记录，没有列出。"},
    {"SSearchTooFewItems", u"%d 个应答的项目太少，不是网络记录，没有列出。"},
    {"SSearchBadAddress1", u"1 个应答的地址、子网掩码或网关不是 0 到 255 的数字，没有列出。"},
    {"SSearchBadAddress", u"%d 个应答的地址、子网掩码或网关不是 0 到 255 的数字，没有列出。"},
    {"SSearchBadMac1", u"1 个应答的 MAC 地址不是 0 到 255 的数字，没有列出。"},
    {"SSearchBadMac", u"%d 个应答的 MAC 地址不是 0 到 255 的数字，没有列出。"},
    {"SSetNoAnswer", u"控制器没有回答，这项设置仍可能生效；控制器回答后会重新读取。"},
    {"SLoopOutBaudNowFmt", u"控制器已回答：环出串口的波特率现在是 %d。"},
}};

// Registration sits in the initialiser of a local static, so it runs once, on the first call, and
// does not depend on the start-up order of other statics. A name from kOwnTexts has to be read
// through here: a plain resText() might come before the table is registered.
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

QString searchAnswersMalformed(CtrlNetworkFault why, int count) {
    // The text of one answer, then of several.
    std::pair<const char*, const char*> names{"SSearchTooLong1", "SSearchTooLong"};
    // The pair already holds the TooLong names, so that case only breaks. A new fault value
    // without a case of its own would be reported as too long.
    switch (why) {
        case CtrlNetworkFault::TooLong: break;
        case CtrlNetworkFault::TooFewItems: names = {"SSearchTooFewItems1", "SSearchTooFewItems"}; break;
        case CtrlNetworkFault::AddressItem: names = {"SSearchBadAddress1", "SSearchBadAddress"}; break;
        case CtrlNetworkFault::MacItem: names = {"SSearchBadMac1", "SSearchBadMac"}; break;
    }
    // The text for one answer has no %d and is returned unformatted. A count of 0 takes the plural
    // text.
    if (count == 1)
        return ownText(names.first);
    return delphiFormat(ownText(names.second), {count});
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

QString noAnswerMayTakeEffect() {
    return ownText("SSetNoAnswer");
}

QString loopOutBaudNow(int baud) {
    return delphiFormat(ownText("SLoopOutBaudNowFmt"), {baud});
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

// The %s stays in the text; the input choice dialog fills it with the name of the port kind.
QString allPortsBusyFormat() {
    return resText("SNoFreeCtrlInputFmt");
}

// The %d is filled by the power countdown, anew on each tick.
QString openDelayFormat() {
    return resText("SScrOpenDelayFmt");
}

QString closeDelayFormat() {
    return resText("SScrCloseDelayFmt");
}

}  // namespace vx::settings_text
