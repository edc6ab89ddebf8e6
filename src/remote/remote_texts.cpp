/*
 * Holds the wording of the web control page, the remote service's refusals, the log's summary of
 * refused callers and the background services dialog in one constant table. A text is reached by
 * its key: remoteText() hands the table, a registration flag and the key to tableText() and
 * returns the QString it gives back, while remoteTexts() exposes the whole table to code that has
 * to go through it. The flag is the one piece of state that changes; the table stays as compiled.
 * A new key therefore has to be kept in step between this array, the language files and the
 * callers that name it.
 */
#include "remote/remote_texts.h"

#include "foundation/lang/lang_mgr.h"

#include <mutex>
#include <vector>

namespace vx::remote {
namespace {

// An entry is the key, the Chinese text as a UTF-16 literal and the English text as a plain
// literal, in that order. Both texts need the same placeholders in the same order, since a caller
// fills them without regard to the language: SRemoteRefusals takes one %s and then three %d in
// both, so the numbers 5, 2 and 1 mean wrong keys, calls held off and calls without a key either
// way. A translation has to arrange its words around that. Adjacent literals join with nothing
// between them, so a wrapped English line must carry its own blank at the break.
constexpr RemoteText kRemoteTexts[] = {
    // The page.
    {"SWebSceneCalled", u"场景调用完成！", "The scene was recalled."},
    {"SWebSceneSent", u"场景调用已发出，结果见控制台的日志。",
     "The scene recall was sent; the console's log tells how it ended."},
    {"SWebSceneFailed", u"场景调用失败，请检查设备和通讯设置！",
     "The scene could not be recalled. Check the device and the communication settings."},
    {"SWebSceneNoAnswer", u"控制器没有应答场景调用：它可能稍后仍会生效，控制器再应答时会重新读取墙上的窗口。",
     "The controller did not answer the scene recall: it may still take effect; the walls are "
     "read again when the controller answers."},
    {"SWebSceneBusy", u"场景没有调用：正在调用另一个场景或连接控制器，请稍后再试。",
     "The scene was not recalled: another scene recall or the connection to the controller is "
     "under way. Try again shortly."},
    {"SWebPlanCalled", u"预案调用完成！", "The plan was run."},
    {"SWebPlanSent", u"预案已开始运行，结果见控制台的日志。",
     "The plan was started; the console's log tells how it ended."},
    {"SWebPlanFailed", u"预案调用失败：%s", "The plan did not complete: %s"},
    {"SWebPlanBusy", u"预案没有运行：另一个预案正在运行。",
     "The plan did not run: another plan is running."},
    {"SWebPlanRefused", u"预案没有运行：没有调用此预案的权限。",
     "The plan did not run: no right to run it."},
    {"SWebPlanGroupRefused", u"预案没有运行：没有操作此预案的墙组的权限。",
     "The plan did not run: no right to operate its wall group."},
    {"SWebScreenDone", u"操作成功！", "Done."},
    {"SWebScreenFailed", u"操作失败，请检查大屏幕的通讯设置！",
     "It failed. Check the display wall's communication settings."},
    {"SWebScreenSent", u"命令已发出：这些屏幕不应答，无法确认是否生效。",
     "The command went out: these screens do not answer, so it cannot be confirmed."},
    {"SWebScreenNoAnswer", u"屏幕没有应答：命令已发出，可能稍后仍会生效。",
     "The screens did not answer: the command went out and may still take effect."},
    {"SWebScreenPending", u"命令已发出，屏幕尚未应答，结果见控制台的日志。",
     "The command went out and the screens have not answered yet; the console's log tells how "
     "it ended."},
    {"SWebRefused", u"没有进行此操作的权限。", "No right to do this."},
    {"SWebAccessRefused", u"拒绝访问：请提供访问密钥，或从允许的地址访问。",
     "Refused: present the access key or call from an allowed address."},
    {"SWebPlanTitle", u"预案调用", "Plans"},
    {"SWebSceneTitle", u"场景调用", "Scenes"},
    {"SWebNoScene", u"(未定义场景)", "(no scenes)"},
    {"SWebBack", u"返回控制网页", "Back to the control page"},
    {"SWebNotFound", u"没有这个网页。", "There is no such page."},
    {"SWebMethodRefused", u"此网页只受理 GET、HEAD 和 POST 请求。",
     "This page takes GET, HEAD and POST requests only."},
    {"SWebClosing", u"控制台正在关闭。", "The console is closing."},
    {"SWebBusy", u"控制台正忙，请稍后再试。", "The console is busy; retry later."},
    {"SWebStaleForm", u"页面已过期，请重新打开控制网页后再试。",
     "The page has expired. Open the control page again and retry."},
    // The remote service's refusals.
    {"SRemoteBusy", u"控制台正忙，没有受理此调用，请稍后再试。",
     "The console is busy and did not take up the call; retry later."},
    {"SRemoteWrongHost", u"拒绝：Host 头没有指明本服务器。",
     "Refused: the Host header does not name this server."},
    {"SRemoteOtherOrigin", u"拒绝：来自其他来源的调用。",
     "Refused: a call from another origin."},
    {"SRemotePostOnly", u"拒绝：SOAP 请求须用 POST。",
     "Refused: SOAP requests are POST."},
    {"SRemoteContentType", u"拒绝：SOAP 请求的 Content-Type 须为 text/xml 或 application/soap+xml。",
     "Refused: SOAP requests need Content-Type text/xml or application/soap+xml."},
    {"SRemoteSoapAction", u"拒绝：SOAP 1.1 请求须带 SOAPAction 头。",
     "Refused: SOAP 1.1 requests need a SOAPAction header."},
    {"SRemoteNotReady", u"控制台尚未就绪。",
     "The console is not ready yet."},
    {"SRemoteNoAccount", u"拒绝：远程用户“%s”不是控制台的账户。",
     "Refused: the remote user \"%s\" is not an account of the console."},
    {"SRemotePlanGroup", u"拒绝：预案没有运行；它的步骤作用的墙组，操作员无权操作。",
     "Refused: the plan was not run; a step of it acts on a wall group the operator may not "
     "operate."},
    {"SRemoteOperatorPlan", u"拒绝：操作员无权运行此预案。",
     "Refused: the operator may not run this plan."},
    {"SRemoteUserGroup", u"拒绝：远程用户无权操作墙组 %d。",
     "Refused: the remote user may not operate wall group %d."},
    {"SRemoteOperatorGroup", u"拒绝：操作员无权操作墙组 %d。",
     "Refused: the operator may not operate wall group %d."},
    {"SRemoteNoRule", u"拒绝：没有权限规则涵盖此操作。",
     "Refused: no rights rule covers this operation."},
    {"SRemoteUserRights", u"拒绝：远程用户的权限不允许此操作。",
     "Refused: the remote user's rights do not allow this."},
    {"SRemoteOperatorRights", u"拒绝：操作员的权限不允许此操作。",
     "Refused: the operator's rights do not allow this."},
    {"SRemoteUserScene", u"拒绝：远程用户无权调用场景 %d。",
     "Refused: the remote user may not call scene %d."},
    {"SRemoteOperatorScene", u"拒绝：操作员无权调用场景 %d。",
     "Refused: the operator may not call scene %d."},
    {"SRemoteUserPlan", u"拒绝：远程用户无权运行此预案。",
     "Refused: the remote user may not run this plan."},
    {"SRemoteUserPlanGroup", u"拒绝：预案没有运行；远程用户无权操作墙组 %d，预案的步骤作用在那里。",
     "Refused: the plan was not run; the remote user may not operate wall group %d, where a step "
     "of it acts."},
    {"SRemotePlanBusy", u"拒绝：预案没有运行；另一个预案正在运行。",
     "Refused: the plan was not run; another plan is running."},
    {"SRemoteNoDisplayWall", u"拒绝：墙组 %d 没有大屏幕。",
     "Refused: wall group %d has no display wall."},
    {"SRemoteWallNoPower", u"拒绝：墙组 %d 的大屏幕不能开关屏。",
     "Refused: the display wall of wall group %d cannot be switched on or off."},
    {"SRemoteWallNoScenes", u"拒绝：墙组 %d 的大屏幕没有场景可调用。",
     "Refused: the display wall of wall group %d keeps no scenes to recall."},
    {"SRemoteSceneBusy", u"拒绝：场景 %d 没有调用；正在调用另一个场景或连接控制器，请稍后再试。",
     "Refused: scene %d was not recalled; another scene recall or the connection to "
     "the controller is under way. Try again shortly."},
    {"SRemoteSceneSaveBusy", u"拒绝：场景 %d 没有保存；正在调用场景或连接控制器，请稍后再试。",
     "Refused: scene %d was not saved; a scene recall or the connection to the "
     "controller is under way. Try again shortly."},
    {"SRemoteSceneNameRefused",
     u"拒绝：场景 %d 没有保存；场景名称中不能有换行、控制字符或 / \\ : * ? \" < > | [ ] { }。",
     "Refused: scene %d was not saved; a scene name cannot hold line breaks, control "
     "characters or / \\ : * ? \" < > | [ ] { }."},
    {"SRemoteWallNotReached",
     u"拒绝：窗口没有改变；控制台还没有连上控制器（连接或它的提问尚未结束），请稍后再试。",
     "Refused: the windows were not changed; the console has not reached the controller yet "
     "(its connection or its question is still open). Try again shortly."},
    {"SRemoteWallBusy", u"拒绝：墙组 %d 的大屏幕正忙于前一个命令，请稍后再试。",
     "Refused: the display wall of wall group %d is busy with an earlier command. "
     "Try again shortly."},
    {"SRemoteKeyHeld", u"拒绝：此地址的访问密钥错误次数过多，请 %d 秒后再试。",
     "Refused: too many wrong access keys from this address; try again in %d s."},
    // The log's summary of refused callers.
    {"SRemoteRefusals",
     u"远程访问：%s 访问密钥错误 %d 次，因密钥错误过多被暂缓 %d 次，不在允许的地址且没有密钥 %d 次。",
     "Remote access from %s: %d wrong access keys, %d calls held off after wrong keys, %d calls "
     "without a key from an address not allowed."},
    {"SRemoteRefusalsHeld", u"还要暂缓 %d 秒。", "Held off for %d s more."},
    {"SRemoteRefusalsMore", u"远程访问：另有 %d 个地址的调用被拒绝。",
     "Remote access: calls from %d more addresses were refused."},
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
    {"SWebFormAllowedIgnored", u"允许的地址中以下条目不是地址、地址范围或网段，不允许任何调用方：%s",
     "These entries of the allowed addresses are no address, range or network and admit no "
     "caller: %s"},
    {"SWebFormListenIgnored", u"监听地址中以下条目不是地址，已忽略：%s",
     "These entries of the listening addresses are no address and were ignored: %s"},
    {"SWebFormTrusted",
     u"控制网页和远程控制服务以明文传输访问密钥和所有内容，只能在可信的网络中使用。",
     "The control page and the remote-control service send the access key and everything else "
     "in the clear: use them on a trusted network only."},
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

// Gives a view of the table and copies nothing. The order is that of the array, so moving an entry
// changes what a caller going through the span sees, while a lookup by key does not depend on it.
// Unlike remoteText(), this touches no flag and registers nothing, so the result is the same
// before and after the first lookup. Entries come with the texts of both languages and their
// placeholders unfilled.
std::span<const RemoteText> remoteTexts() {
    // The span takes its length from the array's type, so a new entry is included without a count
    // to keep up. It stays valid for the whole run because the array has static storage; a table
    // built inside the function would leave the caller with a dangling view.
    return kRemoteTexts;
}

// The key is an ordinary string matched at run time: a misspelt one still compiles, so renaming an
// entry means searching for its callers as well. No values are passed in, so filling the
// placeholders is left to the caller. For SRemoteUserGroup, for example, the built-in text comes
// back with its %d still in place, to be replaced by a group number.
QString remoteText(const char* name) {
    // One flag serves the table for the whole run. It has to be static: a flag made anew on each
    // call would look unused each time and could not record that registration had been done. A
    // once_flag is constant-initialized, so callers on several threads meet the same ready flag.
    static std::once_flag registered;
    // The flag belongs to this table alone. Another table needs its own, because sharing one would
    // make the table that comes second count as registered already.
    return tableText(kRemoteTexts, registered, name);
}

}  // namespace vx::remote
