/*
 * Holds the operator texts of the local video window, PTZ control and recording playback in
 * Chinese and English, and finds them by name. localVideoText is the common lookup; the two
 * playback functions turn action numbers and status codes into names of the table and go through
 * it. Nothing here keeps state except the flag that localVideoText shares between its calls.
 */
#include "codecs/localvideo/localvideo_texts.h"

#include "codecs/media/strm_media_server.h"

#include <mutex>

namespace vx::codecs {
namespace {

// Callers fill the placeholders by position, so both languages need the same ones in the same
// order: SLvStartFailed takes the address first and the reason second in either text. Names are
// looked up as strings, so the compiler does not notice a renamed row; SLvPb1 to SLvPb7 are even
// put together from a number in playbackActionName, and the split names are repeated in the menu's
// table. SLvPbOther ends in a colon because the code is appended to it. SLvTextAndLater joins two
// sentences, with a space in English and none in Chinese.
constexpr TranslatedText kLocalVideoTexts[] = {
    {"SLvPaneCaption", u"窗口Id: %d", "Window Id: %d"},
    {"SLvSplitMenu", u"视频窗口分隔切换", "Video window split"},
    {"SLvSplit1", u"一分屏", "1 pane"},
    {"SLvSplit4", u"四分屏", "4 panes"},
    {"SLvSplit9", u"九分屏", "9 panes"},
    {"SLvSplit16", u"十六分屏", "16 panes"},
    {"SLvSplit25", u"二十五分屏", "25 panes"},
    {"SLvSplit36", u"三十六分屏", "36 panes"},
    {"SLvSplit49", u"四十九分屏", "49 panes"},
    {"SLvCaptureTo", u"抓图到...", "Snapshot to..."},
    {"SLvCaptureSilent", u"静默抓图", "Silent snapshot"},
    {"SLvClosePane", u"关闭当前窗口", "Close this pane"},
    {"SLvCloseAll", u"关闭所有窗口", "Close all panes"},
    {"SLvSaveTo", u"保存到", "Save to"},
    {"SLvNoSaveFolder", u"未指定保存目录.", "No snapshot folder is set."},
    {"SLvUnsupported", u"不支持的类型。", "Unsupported type."},
    {"SLvNoPtz", u"无法识别云台。", "The camera's PTZ could not be identified."},
    {"SLvStartFailed", u"摄像机 %s 播放失败：%s", "Camera %s could not be played: %s"},
    {"SLvPaneLost", u"视频中断", "Stream lost"},
    {"SLvNoAnswer", u"摄像机没有及时应答", "the camera did not answer in time"},
    {"SLvStreamLost", u"摄像机 %s 的视频中断，正在重新连接", "Camera %s: the stream broke off; reconnecting"},
    {"SLvStreamBack", u"摄像机 %s 恢复播放", "Camera %s plays again"},
    {"SLvPluginStreamStopped", u"摄像机 %s 的视频流已中断：%s", "Camera %s: the stream stopped: %s"},
    {"SLvPluginStreamFailed", u"摄像机 %s 的视频流无法播放：%s", "Camera %s: the stream cannot be played: %s"},
    {"SLvNoReason", u"插件没有说明原因", "the plug-in gave no reason"},
    {"SLvLoginFailed", u"登录失败", "login failed"},
    {"SLvPlayFailed", u"启动播放失败", "the player did not start"},
    {"SLvCaptureFailed", u"抓图失败：%s", "The snapshot could not be saved: %s"},
    {"SLvCaptureSaved", u"已抓图：%s", "Snapshot saved: %s"},
    {"SLvCaptureBadMode", u"没有图片格式 %d：只有 BMP (0) 和 JPEG (1)。",
     "There is no picture format %d: only BMP (0) and JPEG (1)."},
    {"SLvCaptureNotLive", u"画面 %d 的视频流已中断或停顿，它的画面不是摄像机现在的画面，没有抓图。",
     "The stream of pane %d broke off or stalled: its picture is not what the camera shows now, so no snapshot was taken."},
    {"SLvNoSource", u"窗口未配置IP源!", "The window has no IP source!"},
    {"SLvPtzSent", u"云台命令已发送到 %s", "PTZ command sent to %s"},
    {"SLvPtzFailed", u"云台命令发送失败：%s", "The PTZ command failed: %s"},
    {"SLvPtzTooManyWaiting", u"发往 %s 的云台命令已有 %d 个在等待，这次按下没有发送",
     "%s has %d PTZ commands waiting already; this press was not sent"},
    {"SLvPtzCtrlTaken", u"控制器已接受输入 %d 的云台命令", "The controller took the PTZ command of input %d"},
    {"SLvPtzCtrlRefused", u"控制器拒绝了输入 %d 的云台命令", "The controller refused the PTZ command of input %d"},
    {"SLvPtzCtrlUnanswered", u"控制器没有应答输入 %d 的云台命令：它可能稍后仍会执行",
     "The controller did not answer the PTZ command of input %d: it may still be carried out"},
    {"SLvPtzCtrlNotSent", u"输入 %d 的云台命令没有发送出去：与控制器的连接没有接受命令",
     "The PTZ command of input %d did not go out: the link to the controller did not take it"},
    {"SLvPtzNoTarget", u"所选窗口的信号不支持云台控制", "The selected window's input has no PTZ control"},
    {"SLvPbUnsupported", u"此设备暂时不支持录像播放", "This device does not support recording playback"},
    {"SLvPbNotStarted", u"录像播放未启动", "Recording playback has not started"},
    {"SLvPbPlayError", u"播放录像出错", "Playing the recording failed"},
    {"SLvPbQueryError", u"查询录像出错", "Finding the recording failed"},
    {"SLvPbNoCamera", u"无法连接摄像机！可能原因：1、用户名或密码错误2、网络不通",
     "Cannot reach the camera! Possible causes: 1. wrong user name or password 2. no network"},
    {"SLvPbOther", u"occurred error, code:", "occurred error, code:"},
    {"SLvPbNoServer", u"所选窗口的信号未接入流媒体服务器", "The selected window's input is not fed by a stream media server"},
    {"SLvPbLocalView", u"本地直播时不能控制录像播放", "Recording playback is controlled in the wall view only"},
    {"SLvPbUnanswered", u"流媒体服务器 %s:%d 没有应答录像播放命令“%s”（%s）：命令没有确认，可能稍后生效。",
     "The stream media server %s:%d did not answer the playback command %s (%s): it is not confirmed and may still take effect."},
    {"SLvPbNotSent", u"录像播放命令“%s”没有发到流媒体服务器 %s:%d（%s）。",
     "The playback command %s did not reach the stream media server %s:%d (%s)."},
    {"SLvServerLaterCommands", u"之后给它的命令仍会发出（%d 个），结果不再单独提示。",
     "The commands given to it after this one are still sent (%d); their outcome is not told again."},
    {"SLvTextAndLater", u"%s%s", "%s %s"},
    {"SLvPtzUpLeft", u"左上", "Up left"},
    {"SLvPtzUp", u"上", "Up"},
    {"SLvPtzUpRight", u"右上", "Up right"},
    {"SLvPtzLeft", u"左", "Left"},
    {"SLvPtzRight", u"右", "Right"},
    {"SLvPtzDownLeft", u"左下", "Down left"},
    {"SLvPtzDown", u"下", "Down"},
    {"SLvPtzDownRight", u"右下", "Down right"},
    {"SLvPtzStop", u"停止", "Stop"},
    {"SLvZoomOut", u"变倍-", "Zoom out"},
    {"SLvFocusOut", u"聚焦-", "Focus far"},
    {"SLvIrisOut", u"光圈-", "Iris close"},
    {"SLvZoomIn", u"变倍+", "Zoom in"},
    {"SLvFocusIn", u"聚焦+", "Focus near"},
    {"SLvIrisIn", u"光圈+", "Iris open"},
    {"SLvSpeed", u"速度", "Speed"},
    {"SLvPbFirst", u"开始", "Start"},
    {"SLvPb1", u"暂停", "Pause"},
    {"SLvPb2", u"播放", "Play"},
    {"SLvPb3", u"慢放", "Slow"},
    {"SLvPb4", u"快放", "Fast"},
    {"SLvPb5", u"单帧", "Single frame"},
    {"SLvPb6", u"后退", "Back"},
    {"SLvPb7", u"停止", "Stop"},
};

}  // namespace

// The span points into a constant array of static lifetime, so it stays valid for as long as the
// program runs.
std::span<const TranslatedText> localVideoTexts() {
    return kLocalVideoTexts;
}

QString localVideoText(const char* name) {
    // Static, so that all calls hand the same flag to tableText; a local one would be new on each
    // call and could not mark anything as done once.
    static std::once_flag registered;
    return tableText(kLocalVideoTexts, registered, name);
}

// Action 0 has a name of its own, SLvPbFirst, while 1 to 7 are found by number: 3 becomes
// "SLvPb3", which is "Slow" in English.
QString playbackActionName(int action) {
    // A number outside 0..7 is shown as digits, so 9 gives "9" and no lookup is made for a name
    // the table lacks.
    if (action < 0 || action > 7)
        return QString::number(action);
    // The byte array made by toLatin1 lives until the end of this expression, long enough for the
    // call; a pointer kept in a variable would dangle.
    return action == 0 ? localVideoText("SLvPbFirst")
                       : localVideoText(QStringLiteral("SLvPb%1").arg(action).toLatin1().constData());
}

// Chooses a text by status code. Only the two StrmMediaServerHelper cases use lastError; for the
// other codes it is ignored.
QString playbackStatusText(int status, const QString& lastError) {
    switch (status) {
        case 0:
            return {};
        case -100:
            return localVideoText("SLvPbUnsupported");
        // The caller's text is returned unchanged. If it is empty, the result looks the same as
        // that of status 0, so the caller has to fill it for these two codes.
        case StrmMediaServerHelper::kLocalFailure:
        case StrmMediaServerHelper::kUnanswered:
            return lastError;
        case -5:
            return localVideoText("SLvPbNotStarted");
        case -3:
            return localVideoText("SLvPbPlayError");
        case -2:
            return localVideoText("SLvPbQueryError");
        case -1:
            return localVideoText("SLvPbNoCamera");
        default:
            // The number is kept so the operator can report it: a code without a case of its own,
            // say 12, gives "occurred error, code:12".
            return localVideoText("SLvPbOther") + QString::number(status);
    }
}

}  // namespace vx::codecs
