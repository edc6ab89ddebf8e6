#include "remote/remote_texts.h"

#include "foundation/lang/lang_mgr.h"

#include <mutex>
#include <vector>

namespace vx::remote {
namespace {

constexpr RemoteText kRemoteTexts[] = {
    // The page.
    {"SWebSceneCalled", u"场景调用完成！", "The scene was recalled."},
    {"SWebSceneSent", u"场景调用已发出，结果见控制台的日志。",
     "The scene recall was sent; the console's log tells how it ended."},
    {"SWebSceneFailed", u"场景调用失败，请检查设备和通讯设置！",
     "The scene could not be recalled. Check the device and the communication settings."},
    {"SWebPlanCalled", u"预案调用完成！", "The plan was run."},
    {"SWebPlanBusy", u"预案没有运行：另一个预案正在运行。",
     "The plan did not run: another plan is running."},
    {"SWebPlanRefused", u"预案没有运行：没有调用此预案的权限。",
     "The plan did not run: no right to run it."},
    {"SWebPlanGroupRefused", u"预案没有运行：没有操作此预案的墙组的权限。",
     "The plan did not run: no right to operate its wall group."},
    {"SWebScreenDone", u"操作成功！", "Done."},
    {"SWebScreenFailed", u"操作失败，请检查大屏幕的通讯设置！",
     "It failed. Check the display wall's communication settings."},
    {"SWebRefused", u"没有进行此操作的权限。", "No right to do this."},
    {"SWebAccessRefused", u"拒绝访问：请提供访问密钥，或从允许的地址访问。",
     "Refused: present the access key or call from an allowed address."},
    {"SWebPlanTitle", u"预案调用", "Plans"},
    {"SWebSceneTitle", u"场景调用", "Scenes"},
    {"SWebNoScene", u"(未定义场景)", "(no scenes)"},
    {"SWebStaleForm", u"页面已过期，请重新打开控制网页后再试。",
     "The page has expired. Open the control page again and retry."},
    // The dialog.
    {"SWebFormCaption", u"后台服务", "Background services"},
    {"SWebFormGroup", u"Web 服务", "Web service"},
    {"SWebFormUse", u"启用网页控制服务器", "Run the web control server"},
    {"SWebFormPort", u"端口号(修改需重启程序):", "Port (takes effect after a restart):"},
    {"SWebFormOpen", u"打开控制网页", "Open the control page"},
    {"SWebFormKey", u"访问密钥(留空则不修改):", "Access key (empty: unchanged):"},
    {"SWebFormListen", u"监听地址：%s", "Listening on: %s"},
    {"SWebFormLoopback", u"只监听本机（127.0.0.1）", "this computer only (127.0.0.1)"},
    {"SWebFormAccess", u"允许的地址：%s；访问密钥：%s", "Allowed addresses: %s; access key: %s"},
    {"SWebFormKeySet", u"已设置", "set"},
    {"SWebFormKeyNone", u"未设置", "not set"},
    {"SWebFormNone", u"无", "none"},
    {"SWebFormOpenAccess",
     u"警告：设置 [RemoteAccess] OpenAccess 已关闭访问控制，任何能连接到本机的计算机都可以控制大屏。",
     "Warning: the setting [RemoteAccess] OpenAccess switches access control off; any computer "
     "that reaches this one can control the wall."},
    {"SWebFormPageState", u"控制网页：%s", "Control page: %s"},
    {"SWebFormServiceState", u"远程控制服务：%s", "Remote-control service: %s"},
    {"SWebFormRunning", u"正在运行，端口 %d", "running on port %d"},
    {"SWebFormStopped", u"未运行", "not running"},
    {"SWebFormFailed", u"无法启动（%s）", "could not start (%s)"},
    {"SWebFormUrl", u"控制网页地址：%s", "Control page address: %s"},
};

}  // namespace

std::span<const RemoteText> remoteTexts() {
    return kRemoteTexts;
}

QString remoteText(const char* name) {
    static std::once_flag registered;
    return tableText(kRemoteTexts, registered, name);
}

}  // namespace vx::remote
