#pragma once
// The texts the plans show, registered with the language manager under their names (the
// keys of the language files), with the built-in Chinese text and the English text the
// language files carry.

#include "foundation/lang/text_table.h"

#include <QString>
#include <QStringList>
#include <mutex>
#include <span>

namespace vx::plans {

using PlanText = TranslatedText;

// Every text of the plans, in registration order.
std::span<const PlanText> planTexts();

// The current language's text of a name of planTexts() (registered on first use).
QString planText(const char* name);
using vx::tableText;

// Step kinds' default captions.
QString ctrlItemCaption();              // "拼接器场景调用"
QString largeScrSceneItemCaption();     // "大屏幕场景调用"
QString decoderModeItemCaption();       // "IP解码卡模式切换"
QString decoderItemCaption();           // "IP视频源切换"
QString vncItemCaption();               // "网络抓屏切换"
QString matrixCycleItemCaption();       // "矩阵软件巡切"
QString matrixItemCaption();            // "矩阵通道切换"
QString matrixGroupItemCaption();       // "矩阵群组调用"
QString matrixCycleGroupItemCaption();  // "矩阵巡切群组调用"
QString customItemCaption();            // "自定义命令"
QString newPlanCaption();               // "新预案"
QString newGroupCaption();              // "新分组"

// "所有用户", "管理员", "超级用户", "普通用户".
QString allUsersText();
QString adminUsersText();
QString superUsersText();
QString normalUsersText();

// "场景" followed by the number: how a plan made from an unnamed scene is shown.
QString scenePlanCaption(int sceneId);

// The name of a decoder display mode code: 0 "单路输入（高清）", 1 "四路输入（D1）", 2 "两路输入
// （720P）", 3 "九路输入（D1）", 4 "十六路输入（CIF）"; other codes their enumerator name
// ("wmSingleCycle" for 5), or the number when there is none.
QString decoderModeName(int mode);

// The question before a scene's plan is replaced ("编号为%d场景预案已经存在，是否进行覆盖保存？").
QString replaceScenePlanQuestion(int sceneId);
// What the status line says when a plan is refused to the current user, and when a step's
// numbers are out of range (the step is skipped).
QString planRefusedText(const QString& caption);
// A plan not run because it recalls a scene on wall group `wallGroup` (1..4) that the current
// user may not operate.
QString planGroupRefusedText(const QString& caption, int wallGroup);
QString stepOutOfRangeText(const QString& caption);
// What the status line says when a plan's controller scene step did not recall its scene
// (no reply, a scene the controller or the console does not hold, another recall running).
QString sceneNotRecalledText(const QString& caption, int sceneId);
// The controller did not answer the recall of a plan's scene: it may still take effect.
QString sceneUnansweredText(const QString& caption, int sceneId);
// A plan step whose device did not answer every command.
QString stepUnansweredText();
// A plan step's device commands: a device that answers them left one unanswered (it may
// still carry it out), or one could not be sent at all; naming the step (its caption) and the
// device (its link's name).
QString stepNoAnswerText(const QString& step, const QString& device);
QString stepNotSentText(const QString& step, const QString& device);
// A step's notice in the operation log and on the status line, under its plan's caption: the
// next plan may be under way by the time it is told or read.
QString planStepNoticeText(const QString& caption, const QString& reason);

// The plan panel: the cycling switch ("开启自动轮巡"), its buttons "切换预案" and "设置".
QString planCycleSwitchText();
QString callPlanText();
QString setupPlansText();
// Why the plan list cannot open while a plan runs.
QString planBusyText();
// A timed plan whose time came while the runner stayed busy until its day ended.
QString timedPlanSkippedText(const QString& caption);
// A timed plan not run because a later timed plan (`latest`) came due at the same check (the
// clock was put forward, or the console was held): only the latest runs.
QString timedPlanOvertakenText(const QString& caption, const QString& latest);
// The plan file could not be written; it was damaged and moved aside when read.
QString planSaveFailedText(const QString& file);
QString planFileDamagedText(const QString& file);
// The plan file is there but cannot be read (it stays, and plans are not saved meanwhile).
QString planFileUnreadableText(const QString& file);
// Steps of unknown classes in the plan file, kept and written back as read.
QString unknownStepsText(const QStringList& names);
// A move or a new plan or group refused: it would lie deeper than the plan tree may nest.
QString planTooDeepText(int levels);
// Edits of the plan list not kept: another controller's plan file was opened meanwhile.
QString planFileChangedText();

}  // namespace vx::plans
