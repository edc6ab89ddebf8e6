/*
 * Holds the wording of the picture map and the panel layouts in one constant table and looks texts
 * up in it by name. mapText() passes the table to tableText() together with a once-flag, so that
 * the first look-up also registers the texts; mapTexts() hands out the same table as it is. Four
 * texts that are not in the table go through resText() instead. Texts with %s or %d are templates,
 * which the caller fills, as PictureMap::reload() does with delphiFormat().
 */
#include "maps/map_texts.h"

#include "foundation/lang/resource_texts.h"

#include <mutex>

namespace vx::maps {
namespace {

// Each row holds the name, the Chinese text and the English text. Placeholders are filled by
// position, so both languages must keep the same ones in the same order: SMapPictureTooBig takes
// the width and then the height, and 9000 and 8000 give "(9000 × 8000)"; SMapFileDamaged takes the
// file and then its copy. Callers pass the names as plain strings, which the compiler does not
// check, so a name changed here must be changed at its callers too.
constexpr TranslatedText kMapTexts[] = {
    // The picture map dialog.
    {"SMapCaption", u"电子地图", "Map"},
    {"SMapZoomOut", u"缩小", "Zoom out"},
    {"SMapZoomIn", u"放大", "Zoom in"},
    {"SMapFit", u"适应窗口", "Fit"},
    {"SMapFullSize", u"原始大小", "Full size"},
    {"SMapExit", u"退出", "Exit"},
    {"SMapPlanGroup", u"系统预案列表", "System plans"},
    {"SMapPlanTreeHint", u"拖动预案到电子地图上可创建按钮", "Drag a plan onto the map to place a button"},
    {"SMapButtonGroup", u"地图按钮列表", "Map buttons"},
    {"SMapColNo", u"序号", "No."},
    {"SMapColPlan", u"预案", "Plan"},
    {"SMapColPos", u"坐标", "Position"},
    {"SMapDeleteButton", u"删除按钮", "Delete button"},
    {"SMapChoosePicture", u"选择地图", "Choose picture"},
    {"SMapClearPicture", u"清空地图", "Clear picture"},
    {"SMapOk", u"确定(&O)", "&OK"},
    {"SMapCancel", u"取消(&C)", "&Cancel"},
    {"SMapDesignNoCall",
     u"当前为地图设计模式，不支持调用预案。\n设置完成后，请点击“确定”保存地图数据，转到“主功能”面板下，点击“地图”按钮可实现调用。",
     "The map is in design mode and does not run plans.\nWhen you are done, click \"OK\" to save "
     "the map, then open it with the \"Map\" button of the main functions."},
    {"SMapPictureFilter", u"图片文件", "Picture files"},
    {"SMapPictureRefused", u"无法使用该图片：%s", "The picture cannot be used: %s"},
    {"SMapPictureTooLarge", u"图片文件过大", "the picture file is too large"},
    {"SMapPictureLoading", u"正在读取地图图片...", "Reading the map picture..."},
    {"SMapPictureTooBig", u"图片尺寸过大（%d × %d）", "the picture is too big (%d × %d)"},
    {"SMapPictureUnreadable", u"图片无法读取", "the picture cannot be read"},
    {"SMapPictureMetafile", u"不支持显示图元文件", "metafiles cannot be shown"},
    {"SMapSaveFailed", u"电子地图文件保存失败：%s", "The map file could not be written: %s"},
    {"SMapPlanBusy", u"预案正在运行，请等它结束后再试。",
     "A plan is running. Try again when it has finished."},
    {"SMapPlanRefused", u"当前用户无权调用预案：%s", "The current user may not run the plan: %s"},
    {"SMapPlanMissing", u"预案已不存在：%s", "The plan no longer exists: %s"},
    {"SMapPlanWentOut", u"[%s] 预案“%s”：每一步都已发出。", "[%s] Plan %s: every step went out."},
    {"SMapPlanFailures", u"[%s] 预案“%s”：%s", "[%s] Plan %s: %s"},
    // Panel layouts.
    {"SLayoutCustom", u"自定义窗口布局", "Custom layouts"},
    {"SLayoutPreset", u"预设窗口布局", "Preset layouts"},
    {"SLayoutNew", u"新建窗口布局", "New layout"},
    {"SLayoutAddHint", u"保存新布局", "Save the new layout"},
    {"SLayoutDeleteHint", u"删除选中布局", "Delete the chosen layout"},
    {"SLayoutNewQuery",
     u"是否确定新建布局？点击确定按钮后将清空现有面板，\r\n您可在面板显示区用鼠标画框绘制和排列面板！",
     "Start a new layout? The panels shown now are cleared;\r\nthen draw and arrange panels with "
     "the mouse in the panel area."},
    {"SLayoutNameCaption", u"新建布局", "New layout"},
    {"SLayoutNamePrompt", u"输入新建布局名称:", "Name of the new layout:"},
    {"SLayoutNameExists", u"布局名称已存在！", "A layout of that name exists."},
    {"SLayoutNameRefused", u"布局名称不能包含 = [ ] 或换行，也不能是保留名称：%s",
     "A layout name cannot hold = [ ] or a line break, nor be a reserved name: %s"},
    {"SLayoutUnsavedQuery",
     u"新布局尚未保存，是否现在保存？点击确定按钮保存为新布局，取消保存为拼接模式！",
     "The new layout is not saved. Save it now? Yes saves it as a new layout, No keeps it as "
     "the joint layout."},
    {"SLayoutDeleteQuery", u"是否确定删除当前选中布局？", "Delete the chosen layout?"},
    {"SLayoutSaveFailed", u"窗口布局文件保存失败：%s", "The layout file could not be written: %s"},
    {"SMapFileDamaged", u"地图文件“%s”无法读取，地图为空；原文件的一份副本保存为“%s”。",
     "The map file \"%s\" could not be read and the map is empty; a copy of the file is kept as \"%s\"."},
};

// One flag for the whole table, shared by every mapText() call, so that the texts are registered
// once however many names are asked for.
std::once_flag gMapTextsRegistered;

}  // namespace

// The span points into static storage, so it stays valid for the whole run.
std::span<const TranslatedText> mapTexts() {
    return kMapTexts;
}

QString mapText(const char* name) {
    return tableText(kMapTexts, gMapTextsRegistered, name);
}

// This name and the three below are not in kMapTexts, so mapText() is not the way to them; the
// Chinese literal is passed along with the name.
QString mapDesignCaption() {
    return resText("SMapDesignCaption", QStringLiteral("设计模式"));
}

QString deleteQuery() {
    return resText("SDeleteQuery", QStringLiteral("确定要删除吗？"));
}

QString invalidPlanText() {
    return resText("SInvalidProject", QStringLiteral("<无效预案>"));
}

QString sceneNameText() {
    return resText("SSceneName", QStringLiteral("场景"));
}

}  // namespace vx::maps
