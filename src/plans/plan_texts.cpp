/*
 * Keeps the wording of the plans in one table of name, Chinese text and English text, and hands it
 * out as finished strings. planText() looks a name up through tableText(), and the other text
 * functions are built on it. Those without arguments return the text as found, and those with
 * arguments mostly run it through delphiFormat(), which fills %d and %s in the order of the list
 * given. Both languages of an entry must therefore hold the same placeholders in the same order,
 * and a change to an entry has to be matched in the function that fills it.
 */
#include "plans/plan_texts.h"

#include "foundation/delphi/format_text.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"

#include <array>
#include <mutex>
#include <vector>

namespace vx::plans {
namespace {

// Each entry is the name, the Chinese text and the English text. The array size is written out and
// must grow with the table: one entry too many does not compile, while a size set too high leaves
// blank entries at the end that would be handed out with the rest.
constexpr std::array<PlanText, 44> kPlanTexts{{
    {"SProjectCtrlItem", u"拼接器场景调用", "Controller scene"},
    {"SProjectLargeScrSceneItem", u"大屏幕场景调用", "Display wall scene"},
    {"SProjectDecoderModeItem", u"IP解码卡模式切换", "IP decoder card mode"},
    {"SProjectDecoderItem", u"IP视频源切换", "IP video source"},
    {"SProjectVNCItem", u"网络抓屏切换", "Screen capture source"},
    {"SProjectMatrixCycleItem", u"矩阵软件巡切", "Matrix software cycling"},
    {"SProjectMarixItem", u"矩阵通道切换", "Matrix routing"},
    {"SProjectMarixGroupItem", u"矩阵群组调用", "Matrix scene"},
    {"SProjectMarixCycleGroupItem", u"矩阵巡切群组调用", "Matrix cycle group"},
    {"SProjectCustomItem", u"自定义命令", "Custom commands"},
    {"SNewProject", u"新预案", "New plan"},
    {"SNewProjectGroup", u"新分组", "New group"},
    {"SUserAll", u"所有用户", "All users"},
    {"SProjectUserAdmin", u"管理员", "Administrators"},
    {"SProjectUserSuper", u"超级用户", "Super users"},
    {"SProjectUserNormal", u"普通用户", "Normal users"},
    {"SProjectScene", u"场景", "Scene "},
    {"SDMSingle", u"单路输入（高清）", "Single input (HD)"},
    {"SDMDOne", u"四路输入（D1）", "Four inputs (D1)"},
    {"SDMTwo720P", u"两路输入（720P）", "Two inputs (720P)"},
    {"SDMSub9", u"九路输入（D1）", "Nine inputs (D1)"},
    {"SDMSub16", u"十六路输入（CIF）", "Sixteen inputs (CIF)"},
    {"SProjectReSaveHint", u"编号为%d场景预案已经存在，是否进行覆盖保存？",
     "A plan of scene %d already exists. Replace it?"},
    {"SProjectRefused", u"当前用户无权调用预案：%s", "The current user may not run the plan: %s"},
    {"SProjectGroupRefused", u"预案 %s 没有运行：当前用户不能操作墙组 %d。",
     "Plan %s did not run: the current user may not operate wall group %d."},
    {"SProjectStepRange", u"预案步骤的场景号或监视器超出范围，已跳过：%s",
     "A plan step's scene or monitor number is out of range and was skipped: %s"},
    {"SProjectSceneNotRecalled", u"预案 %s 的场景 %d 没有调用。",
     "Plan %s: scene %d was not recalled."},
    {"SProjectSceneUnanswered", u"预案 %s 的场景 %d：控制器没有应答，调用可能稍后仍会生效；控制器再应答时会重新读取墙上的窗口。",
     "Plan %s: the controller did not answer the recall of scene %d: it may still take effect; the walls are read again when the controller answers."},
    {"SProjectStepUnanswered", u"预案步骤的设备没有应答，命令没有全部生效。",
     "A device of a plan step did not answer: its commands did not all take effect."},
    {"SProjectStepNoAnswer", u"预案步骤 %s：设备 %s 没有应答，命令可能没有生效，也可能稍后生效。",
     "Plan step %s: the device %s did not answer: its commands may still take effect, or may not."},
    {"SProjectStepNotSent", u"预案步骤 %s：命令没有发出，连接不上设备 %s。",
     "Plan step %s: the commands were not sent: the device %s could not be reached."},
    {"SProjectStepNotice", u"预案 %s：%s", "Plan %s: %s"},
    {"SProjectCycleSwitch", u"开启自动轮巡", "Cycle plans automatically"},
    {"SProjectCall", u"切换预案", "Run plan"},
    {"SProjectSetup", u"设置", "Settings"},
    {"SProjectBusy", u"预案正在运行，请等它结束后再试。",
     "A plan is running. Try again when it has finished."},
    {"SProjectTimedSkipped", u"定时预案当天未能运行，已跳过：%s",
     "The timed plan could not run on its day and was skipped: %s"},
    {"SProjectTimedOvertaken", u"定时预案没有运行：时钟向前调整后，更晚的定时预案“%s”同时到时，只运行了它：%s",
     "The timed plan did not run: after the clock was put forward the later timed plan \"%s\" "
     "was due as well, and only that one ran: %s"},
    {"SProjectSaveFailed", u"系统预案文件保存失败：%s", "The plan file could not be written: %s"},
    {"SProjectFileDamaged", u"系统预案文件已损坏，已另存为备份：%s",
     "The plan file was damaged and has been set aside: %s"},
    {"SProjectFileChanged", u"编辑期间已打开另一台控制器的系统预案文件，所做的修改没有保存。",
     "Another controller's plan file was opened while the plans were edited; the changes were "
     "not kept."},
    {"SProjectFileUnreadable", u"无法读取系统预案文件，文件保持原样，能读取之前不保存预案：%s",
     "The plan file cannot be read; it stays as it is, and plans are not saved until it can be "
     "read: %s"},
    {"SProjectUnknownSteps", u"系统预案文件中有本软件不认识的步骤，已原样保留，保存时原样写回：%s",
     "The plan file holds steps of kinds this console does not know; they are kept and written "
     "back unchanged: %s"},
    {"SProjectTooDeep", u"预案树最多%d层，无法放到更深的位置。",
     "The plan tree has at most %d levels; nothing can go deeper."},
}};

}  // namespace

std::span<const PlanText> planTexts() {
    // The table is a constant with static lifetime, so the span stays valid for the whole run and
    // callers may keep it.
    return kPlanTexts;
}

// The name has to match an entry of kPlanTexts letter for letter, since nothing checks it at
// compile time. Renaming an entry means changing its callers in this file as well.
QString planText(const char* name) {
    // One flag serves all calls, so registering the table belongs to the first lookup and is not
    // repeated by later ones.
    static std::once_flag registered;
    return tableText(kPlanTexts, registered, name);
}

// The captions are not kept between calls. Each call looks its name up again, so a caller that
// wants the text of a newly chosen language has to ask again.
QString ctrlItemCaption() {
    return planText("SProjectCtrlItem");
}
QString largeScrSceneItemCaption() {
    return planText("SProjectLargeScrSceneItem");
}
QString decoderModeItemCaption() {
    return planText("SProjectDecoderModeItem");
}
QString decoderItemCaption() {
    return planText("SProjectDecoderItem");
}
QString vncItemCaption() {
    return planText("SProjectVNCItem");
}
QString matrixCycleItemCaption() {
    return planText("SProjectMatrixCycleItem");
}
// The name is spelled "Marix" in the table too. Changing the spelling only here would no longer
// find the entry, and the same holds for the two matrix group captions below.
QString matrixItemCaption() {
    return planText("SProjectMarixItem");
}
QString matrixGroupItemCaption() {
    return planText("SProjectMarixGroupItem");
}
QString matrixCycleGroupItemCaption() {
    return planText("SProjectMarixCycleGroupItem");
}
QString customItemCaption() {
    return planText("SProjectCustomItem");
}
QString newPlanCaption() {
    return planText("SNewProject");
}
QString newGroupCaption() {
    return planText("SNewProjectGroup");
}

QString allUsersText() {
    return planText("SUserAll");
}
QString adminUsersText() {
    return planText("SProjectUserAdmin");
}
QString superUsersText() {
    return planText("SProjectUserSuper");
}
QString normalUsersText() {
    return planText("SProjectUserNormal");
}

// The number is appended and not formatted in, so the spacing comes from the table: the English
// text ends in a blank and 7 gives "Scene 7", while the Chinese one has none and gives "场景7".
QString scenePlanCaption(int sceneId) {
    return planText("SProjectScene") + QString::number(sceneId);
}

// The code is the index into kModeNames, so the order of that array is fixed by the codes: 2 picks
// "SDMTwo720P", which reads "Two inputs (720P)" in English. A name added to the array also needs
// the bound in the test below raised.
QString decoderModeName(int mode) {
    static constexpr const char* kModeNames[] = {"SDMSingle", "SDMDOne", "SDMTwo720P", "SDMSub9",
                                                 "SDMSub16"};
    if (mode >= 0 && mode < 5)
        return planText(kModeNames[mode]);
    // This name is a fixed literal that does not pass through the table, so it reads the same in
    // all languages.
    if (mode == 5)
        return QStringLiteral("wmSingleCycle");
    // Negative codes and those above 5 end here and show as plain digits, for example -1 as "-1"
    // and 6 as "6".
    return QString::number(mode);
}

// Scene 12 gives "A plan of scene 12 already exists. Replace it?" in English.
QString replaceScenePlanQuestion(int sceneId) {
    return delphiFormat(planText("SProjectReSaveHint"), {sceneId});
}

QString planRefusedText(const QString& caption) {
    return delphiFormat(planText("SProjectRefused"), {caption});
}

// The caption fills %s and the group fills %d, so the arguments must stay in this order. Caption
// "Night" and group 2 give "Plan Night did not run: the current user may not operate wall group
// 2."
QString planGroupRefusedText(const QString& caption, int wallGroup) {
    return delphiFormat(planText("SProjectGroupRefused"), {caption, wallGroup});
}

QString planCycleSwitchText() {
    return planText("SProjectCycleSwitch");
}
QString callPlanText() {
    return planText("SProjectCall");
}
QString setupPlansText() {
    return planText("SProjectSetup");
}
QString planBusyText() {
    return planText("SProjectBusy");
}
QString timedPlanSkippedText(const QString& caption) {
    return delphiFormat(planText("SProjectTimedSkipped"), {caption});
}
// The arguments are turned round on purpose: both languages name the later plan first and the plan
// that was left out last. With caption "A" and latest "B", "B" stands in the quotation marks and
// "A" ends the line. Both are strings, so a swap would compile and blame the wrong plan.
QString timedPlanOvertakenText(const QString& caption, const QString& latest) {
    return delphiFormat(planText("SProjectTimedOvertaken"), {latest, caption});
}
QString planSaveFailedText(const QString& file) {
    return delphiFormat(planText("SProjectSaveFailed"), {file});
}
// The message tells the operator that the file has been set aside, so it fits only after the file
// was moved. For a file left in its place there is planFileUnreadableText().
QString planFileDamagedText(const QString& file) {
    return delphiFormat(planText("SProjectFileDamaged"), {file});
}

QString planFileUnreadableText(const QString& file) {
    return delphiFormat(planText("SProjectFileUnreadable"), {file});
}

// The names are joined into one string because the text has a single %s: "A" and "B" end the
// message as "A, B". Duplicates in the list are shown as often as they occur.
QString unknownStepsText(const QStringList& names) {
    return delphiFormat(planText("SProjectUnknownSteps"), {names.join(QStringLiteral(", "))});
}

// The limit comes from the caller, so the message follows it and the table need not change when
// the limit does.
QString planTooDeepText(int levels) {
    return delphiFormat(planText("SProjectTooDeep"), {levels});
}

QString planFileChangedText() {
    return planText("SProjectFileChanged");
}

// This text states as a fact that the scene was not recalled. When the controller gave no answer
// and the recall may still happen, sceneUnansweredText() is the one that leaves this open.
QString sceneNotRecalledText(const QString& caption, int sceneId) {
    return delphiFormat(planText("SProjectSceneNotRecalled"), {caption, sceneId});
}

QString sceneUnansweredText(const QString& caption, int sceneId) {
    return delphiFormat(planText("SProjectSceneUnanswered"), {caption, sceneId});
}

QString stepUnansweredText() {
    return planText("SProjectStepUnanswered");
}

// Step and device are both strings, so only their order keeps them apart: the step comes first in
// both languages. The same goes for stepNotSentText(), which differs in saying that the commands
// never went out.
QString stepNoAnswerText(const QString& step, const QString& device) {
    return delphiFormat(planText("SProjectStepNoAnswer"), {step, device});
}

QString stepNotSentText(const QString& step, const QString& device) {
    return delphiFormat(planText("SProjectStepNotSent"), {step, device});
}

// The reason is set behind the plan's caption as it is, so it can be a whole sentence of its own,
// such as the result of stepNoAnswerText().
QString planStepNoticeText(const QString& caption, const QString& reason) {
    return delphiFormat(planText("SProjectStepNotice"), {caption, reason});
}

QString stepOutOfRangeText(const QString& caption) {
    return delphiFormat(planText("SProjectStepRange"), {caption});
}

}  // namespace vx::plans
