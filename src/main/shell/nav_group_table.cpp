#include "main/shell/nav_group_table.h"

namespace vx {
namespace {

NavGroupDef group(const QString& name, const char16_t* caption, const char* content, bool resizable,
                  bool visible, int image, int height) {
    return {
        name,  QString::fromUtf16(caption), QString::fromLatin1(content), resizable, visible, image,
        height};
}

TimerDef timer(const char* name, int interval, bool running) {
    return {QString::fromLatin1(name), interval, running};
}

}  // namespace

const std::vector<NavGroupDef>& navGroupTable() {
    using namespace nav_group;
    static const std::vector<NavGroupDef> table{
        group(kControl, u"控制器输入", "tcInput", true, true, 0, 244),
        group(kInputSrc, u"信号源列表", "tcInputSrc", true, true, 8, 212),
        group(kPTZ, u"云台控制", "pnlPTZ", false, true, 10, 235),
        group(kDVRPlay, u"录像播放控制", "pnlDVR", true, false, 11, 132),
        group(kProject, u"系统预案", "pnlProject", true, true, 4, 236),
        group(kDec, u"解码器输入", "DecTreeList", true, true, 9, 140),
        group(kVNC, u"网络抓屏输入", "tvVNC", true, true, 7, 140),
        group(kMatrixPan, u"矩阵面板", "pnlMatrixPan", false, true, 3, 41),
        group(kMatrixInput, u"矩阵输入", "tvMatrixInput", true, true, 1, 195),
        group(kMatrixCtrl, u"矩阵切换", "pnlMatrixCtrl", false, true, 3, 121),
        group(kSceneList, u"场景列表", "lstScene", true, true, 5, 183),
        group(kCustom, u"屏幕控制", "pnlCustom", false, true, 6, 41),
        group(kMeeting, u"视频会议输入", "tvMeeting", true, false, 7, 140),
    };
    return table;
}

const std::vector<TimerDef>& mainTimerTable() {
    static const std::vector<TimerDef> table{
        timer("tmrStatus", 5000, true),
        timer("tmrCheckTcpLink", 1000, false),
        timer("tmrInputStatus", 5000, true),
        timer("tmrFilterDelay", 200, false),
        timer("tmrSelectionChanged", 200, false),
        timer("tmrPreview", 500, true),
        timer("tmrPreviewUpdate", 50, true),
        timer("tmrCheckPreviewCard", 1000, false),
        timer("tmrRate", 750, false),
        timer("tmrOpenClose", 1000, true),
        timer("tmrVNC", 1000, true),
        timer("tmrSceneCycle", 1000, false),
        timer("tmrSceneKeyCall", 500, false),
        timer("tmrProjectFilter", 200, false),
        timer("tmrDecFilterDelay", 200, false),
        timer("JoystickTimer", 100, false),
    };
    return table;
}

}  // namespace vx
