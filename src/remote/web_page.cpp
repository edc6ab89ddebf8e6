#include "remote/web_page.h"

#include "drivers/panels/display_wall_panel.h"
#include "drivers/panels/display_walls.h"
#include "foundation/config/oem_config.h"
#include "foundation/users/group_limits.h"
#include "foundation/users/user_rights_rules.h"
#include "remote/remote_service.h"
#include "remote/remote_texts.h"
#include "remote/soap_codec.h"

#include <memory>
#include <optional>

namespace vx::remote {
namespace {

// A result text coloured by its outcome.
QString coloured(const char* colour, const QString& text) {
    return QStringLiteral("<font color=") + QLatin1String(colour) + u'>' + htmlEscaped(text) +
           QStringLiteral("</font>");
}

QString blue(const char* name) {
    return coloured("blue", remoteText(name));
}

QString red(const char* name) {
    return coloured("red", remoteText(name));
}

// Whether the account may work on the wall group: its group limit counts where the window's
// does.
bool mayOperate(const Console& c, const Account& a, int group) {
    return mayWorkOnGroup(
        a.groupMask, group,
        groupLimitCounts(getOEMConfig().supportGroupPermit, c.controllerHasGroups()));
}

// Whether the account may work on every wall group the plan's steps act on: a plan runs whole
// or not at all.
bool mayOperatePlan(const Console& c, const Account& a, const PlanEntry& plan) {
    return firstGroupRefused(
               plan.wallGroups, a.groupMask,
               groupLimitCounts(getOEMConfig().supportGroupPermit, c.controllerHasGroups())) < 0;
}

QString hidden(const char* name, const QString& value) {
    return QStringLiteral("<input type=\"hidden\" name=\"") + QLatin1String(name) +
           QStringLiteral("\" value=\"") + htmlEscaped(value) + QStringLiteral("\"/>");
}

// One page button: a form that posts the command.
QString button(const PageStyle& style, const QString& label, const QString& cmd, int sceneId,
               const QString& token) {
    QString s = QStringLiteral("<form method=\"post\" action=\"/\" style=\"display:inline\">");
    s += hidden("cmd", cmd);
    if (cmd == QLatin1String("call") || cmd == QLatin1String("project"))
        s += hidden("sceneid", QString::number(sceneId));
    s += hidden("token", token);
    s += QStringLiteral("<input type=\"submit\" value=\"") + htmlEscaped(label) +
         QStringLiteral("\" style=\"width:250px;height:40px;font-size:22px;cursor:pointer;"
                        "vertical-align:middle;");
    if (style.backBlue)
        s += QStringLiteral("background-color:red;color:blue;");
    s += QStringLiteral("\"/></form>");
    return s;
}

}  // namespace

QString htmlEscaped(const QString& text) {
    return xmlSafeText(text).toHtmlEscaped();
}

namespace {

constexpr PageCommandRule kPageCommandRules[] = {
    {"call", ""},
    {"project", ""},
    {"openscr", "actScrOpen"},
    {"closescr", "actScrClose"},
};

// Whether both users hold the right of the command's window entry.
bool pageRuleAdmits(const QString& cmd, const Account& remote, const Account& op) {
    for (const PageCommandRule& r : kPageCommandRules) {
        if (cmd != QLatin1String(r.cmd))
            continue;
        if (*r.item == 0)
            return true;
        const QString item = QString::fromLatin1(r.item);
        const OEMConfig& edition = getOEMConfig();
        return mayUse(item, userRightsFacts(edition, remote.mode)).value_or(false) &&
               mayUse(item, userRightsFacts(edition, op.mode)).value_or(false);
    }
    return false;  // a command no rule covers
}

// The page's commands other than a scene recall, run at once.
QString runOtherPageCommand(Console& c, const PageCommand& command, const Account& remote);

}  // namespace

std::span<const PageCommandRule> pageCommandRules() {
    return kPageCommandRules;
}

QString recallOutcomeHtml(std::optional<bool> ok) {
    if (!ok)
        return blue("SWebSceneSent");
    return *ok ? blue("SWebSceneCalled") : red("SWebSceneFailed");
}

QString recallOutcomeHtml(RecallOutcome outcome) {
    switch (outcome) {
        case RecallOutcome::Recalled:
            return blue("SWebSceneCalled");
        case RecallOutcome::Busy:
            return red("SWebSceneBusy");
        case RecallOutcome::NoAnswer:
            return red("SWebSceneNoAnswer");
        case RecallOutcome::Failed:
            break;
    }
    return red("SWebSceneFailed");
}

QString planOutcomeHtml(std::optional<bool> ok, const QString& why) {
    if (!ok)
        return blue("SWebPlanSent");
    if (*ok)
        return blue("SWebPlanCalled");
    return coloured("red", remoteText("SWebPlanFailed").replace(QStringLiteral("%s"), why));
}

QString runPageCommand(Console& c, const PageCommand& command, const Account& remote) {
    // A recall answered at once (refused, or a console that recalls at once) is told as
    // before; one that ends later, off the window's thread, is told as sent (the console's
    // log and status line tell how it ended).
    auto answer = std::make_shared<std::optional<bool>>();
    auto reason = std::make_shared<QString>();
    const PageCommandStart started =
        startPageCommand(c, command, remote, [answer, reason](bool ok, const QString& why) {
            *answer = ok;
            *reason = why;
        });
    if (!started.pending)
        return started.resultHtml;
    if (started.plan)
        return planOutcomeHtml(*answer, *reason);
    if (!answer->has_value() && !started.unknownHtml.isEmpty())
        return started.unknownHtml;
    return answer->has_value() && !reason->isEmpty() ? *reason : recallOutcomeHtml(*answer);
}

WallPowerOutcome wallPowerOutcomeOf(const CellCommandResult& r, QString* why) {
    // Every cell carried it out (or it went out to panels that never answer), some did not
    // answer in time (it may still take effect), or not.
    if (r.ok)
        return r.sentIds.isEmpty() ? WallPowerOutcome::Done : WallPowerOutcome::Sent;
    if (why)
        *why = DisplayWalls::cellFailureText(r);
    return r.failedIds.isEmpty() && r.unansweredIds.isEmpty() && !r.unconfirmedIds.isEmpty()
               ? WallPowerOutcome::Unconfirmed
               : WallPowerOutcome::Failed;
}

QString wallPowerOutcomeHtml(WallPowerOutcome outcome, const QString& why) {
    switch (outcome) {
        case WallPowerOutcome::Done:
            return blue("SWebScreenDone");
        case WallPowerOutcome::Sent:
            return blue("SWebScreenSent");
        case WallPowerOutcome::Unconfirmed:
            return coloured("red", why.isEmpty() ? remoteText("SWebScreenNoAnswer") : why);
        case WallPowerOutcome::Failed:
            break;
    }
    return why.isEmpty() ? red("SWebScreenFailed") : coloured("red", why);
}

QString wallPowerPendingHtml() {
    return blue("SWebScreenPending");
}

PageCommandStart startPageCommand(Console& c, const PageCommand& command, const Account& remote,
                                  std::function<void(bool ok, const QString& why)> done) {
    const QString cmd = command.cmd.toLower();
    if (cmd == QLatin1String("openscr") || cmd == QLatin1String("closescr")) {
        if (command.group < 0 || command.group > 3 || !c.wallPowerAvailable(command.group))
            return {};
        const Account op = c.operatorAccount();
        if (!mayOperate(c, remote, command.group) || !mayOperate(c, op, command.group))
            return {red("SWebRefused")};
        // The edition's user permits, as for the console's own buttons.
        if (!pageRuleAdmits(cmd, remote, op))
            return {red("SWebRefused")};
        // A wall still carrying out an earlier command gets nothing: told in the display-wall
        // panel's own words.
        if (c.wallBusy(command.group))
            return {coloured("red", displayWallBusyText(command.group))};
        // The panels' answer is the result: it may come at once (nothing started) or later.
        auto state = std::make_shared<std::optional<QString>>();
        auto returned = std::make_shared<bool>(false);
        c.switchWallLater(cmd == QLatin1String("openscr"), command.group,
                          [state, returned, done = std::move(done)](WallPowerOutcome outcome,
                                                                    const QString& why) {
                              const bool ok = outcome == WallPowerOutcome::Done ||
                                              outcome == WallPowerOutcome::Sent;
                              const QString html = wallPowerOutcomeHtml(outcome, why);
                              if (*returned)
                                  done(ok, html);
                              else
                                  *state = html;
                          });
        *returned = true;
        if (state->has_value())
            return {**state};
        PageCommandStart started{QString(), true};
        started.unknownHtml = wallPowerPendingHtml();
        return started;
    }
    if (cmd == QLatin1String("call")) {
        if (command.sceneId <= 0 || command.group < 0 || command.group > 3)
            return {};
        if (!isSceneId(command.sceneId))
            return {red("SWebSceneFailed")};
        const Account op = c.operatorAccount();
        if (!mayOperate(c, remote, command.group) || !mayOperate(c, op, command.group))
            return {red("SWebRefused")};
        // The scene's own user rule, as on the console's list.
        if (!c.accountMayCallScene(command.sceneId, command.group, remote) ||
            !c.accountMayCallScene(command.sceneId, command.group, op))
            return {red("SWebRefused")};
        // The outcome may come at once (a refusal, a console that recalls at once) or later.
        auto state = std::make_shared<std::optional<RecallOutcome>>();
        auto returned = std::make_shared<bool>(false);
        c.recallSceneLater(command.sceneId, command.group,
                           [state, returned, done = std::move(done)](RecallOutcome outcome) {
                               // A recall that ends later passes its result text on.
                               if (*returned)
                                   done(outcome == RecallOutcome::Recalled,
                                        recallOutcomeHtml(outcome));
                               else
                                   *state = outcome;
                           });
        *returned = true;
        if (state->has_value())
            return {recallOutcomeHtml(**state)};
        return {QString(), true};
    }
    if (cmd == QLatin1String("project") && command.sceneId >= 0 &&
        command.sceneId < int(c.plans().size()) && c.accountMayCallPlan(command.sceneId, remote)) {
        if (!mayOperatePlan(c, remote, c.plans()[size_t(command.sceneId)]))
            return {red("SWebPlanGroupRefused")};
        // The plan's outcome may come at once (a console whose plans end at once) or once
        // its last step went out.
        auto state = std::make_shared<std::optional<std::pair<bool, QString>>>();
        auto returned = std::make_shared<bool>(false);
        const PlanRun ran = c.runPlanLater(
            command.sceneId,
            [state, returned, done = std::move(done)](bool ok, const QString& why) {
                if (*returned)
                    done(ok, why);
                else
                    *state = std::make_pair(ok, why);
            });
        *returned = true;
        switch (ran) {
            case PlanRun::Ran:
                if (state->has_value())
                    return {planOutcomeHtml((*state)->first, (*state)->second)};
                return {QString(), true, true};
            case PlanRun::Busy:
                return {red("SWebPlanBusy")};
            case PlanRun::Refused:
            case PlanRun::NotFound:
                return {red("SWebPlanRefused")};
            case PlanRun::GroupRefused:
                return {red("SWebPlanGroupRefused")};
        }
        return {};
    }
    return {runOtherPageCommand(c, command, remote)};
}

namespace {

QString runOtherPageCommand(Console& c, const PageCommand& command, const Account& remote) {
    const QString cmd = command.cmd.toLower();
    const Account op = c.operatorAccount();
    if (cmd == QLatin1String("project")) {
        const int count = int(c.plans().size());
        if (command.sceneId < 0 || command.sceneId >= count)
            return {};
        if (!c.accountMayCallPlan(command.sceneId, remote))
            return red("SWebPlanRefused");
        if (!mayOperatePlan(c, remote, c.plans()[size_t(command.sceneId)]))
            return red("SWebPlanGroupRefused");
        switch (c.runPlan(command.sceneId)) {
            case PlanRun::Ran:
                return blue("SWebPlanCalled");
            case PlanRun::Busy:
                return red("SWebPlanBusy");
            case PlanRun::Refused:
            case PlanRun::NotFound:
                return red("SWebPlanRefused");
            case PlanRun::GroupRefused:
                return red("SWebPlanGroupRefused");
        }
        return {};
    }
    return {};
}

}  // namespace

QString buildPage(Console& c, const PageStyle& style, const Account& remote,
                  const QString& resultHtml, const QString& token) {
    const QString title = htmlEscaped(c.title());
    const QString separator = style.backBlue ? QString() : QStringLiteral("<hr>");

    // The page offers its user what the console's window offers them (the operator, whose
    // rights remote calls also need, as well).
    const Account op = c.operatorAccount();
    // The page's own wall buttons act on wall group 0: offered only to users of that group.
    const bool wallPower = pageRuleAdmits(QStringLiteral("openscr"), remote, op) &&
                           pageRuleAdmits(QStringLiteral("closescr"), remote, op) &&
                           mayOperate(c, remote, 0) && mayOperate(c, op, 0);

    // Display-wall block.
    QString wallBlock;
    if (c.wallPowerAvailable(0) && wallPower) {
        wallBlock = QStringLiteral("<p><h2><b>") + htmlEscaped(c.wallControlCaption()) +
                    QStringLiteral("</b></h2></p><p>") +
                    button(style, c.openWallCaption(), QStringLiteral("openscr"), 0, token) +
                    QStringLiteral("&nbsp;") +
                    button(style, c.closeWallCaption(), QStringLiteral("closescr"), 0, token) +
                    QStringLiteral("</p>") + separator;
    }

    // Three buttons to a paragraph.
    QString list;
    QString listTitle;
    int shown = 0;
    const std::vector<PlanEntry> plans = c.plansAvailable() ? c.plans() : std::vector<PlanEntry>{};
    if (!plans.empty()) {
        listTitle = remoteText("SWebPlanTitle");
        for (size_t i = 0; i < plans.size(); ++i) {
            if (!c.accountMayCallPlan(int(i), op) || !c.accountMayCallPlan(int(i), remote) ||
                !mayOperatePlan(c, op, plans[i]) || !mayOperatePlan(c, remote, plans[i]))
                continue;
            ++shown;
            list += button(style, QString::number(shown) + u'.' + plans[i].shownCaption,
                           QStringLiteral("project"), int(i), token);
            list += shown % 3 == 0 ? QStringLiteral("<p>") : QStringLiteral("&nbsp;");
        }
    } else {
        listTitle = remoteText("SWebSceneTitle");
        const std::vector<SceneEntry> scenes = c.scenes();
        for (const SceneEntry& scene : scenes) {
            const int id = scene.idText.toInt();
            // A scene given to other users is not on their list in the window either; the
            // scenes are those of wall group 0, which a user of other groups may not recall.
            if (!mayOperate(c, remote, 0) || !mayOperate(c, op, 0) ||
                !c.accountMayCallScene(id, 0, remote) || !c.accountMayCallScene(id, 0, op))
                continue;
            list +=
                button(style, scene.idText + u'.' + scene.name, QStringLiteral("call"), id, token);
            ++shown;
            list += shown % 3 == 0 ? QStringLiteral("<p>") : QStringLiteral("&nbsp;");
        }
    }
    if (shown == 0)
        list = htmlEscaped(remoteText("SWebNoScene"));

    // The result disappears after three seconds.
    QString resultBlock;
    QString bodyAttribute;
    if (!resultHtml.isEmpty()) {
        resultBlock = QStringLiteral("<div id=\"divRet\" name=\"divRet\" align=center>") +
                      resultHtml + QStringLiteral("</div>");
        bodyAttribute = QStringLiteral(
            " onLoad=\"javascript:setTimeout(function(){document.getElementById('divRet')."
            "style.display='none';},3000);\"");
    }

    QString page = QStringLiteral(
        "<html><header><meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\">"
        "<style type=\"text/css\">");
    if (style.backBlue)
        page += QStringLiteral("body {background-color:blue;color:white;}");
    page += QStringLiteral("</style><title>") + title + QStringLiteral("</title></header><body ") +
            bodyAttribute + QStringLiteral("><div align=center><p><h1><b>") + title +
            QStringLiteral("<b></h1></p>") + separator + wallBlock + QStringLiteral("<p><h2><b>") +
            htmlEscaped(listTitle) + QStringLiteral("</b></h2></p>") + list + separator +
            resultBlock + QStringLiteral("</div></body></html>");
    return page;
}

QString buildMessagePage(const QString& title, const QString& text) {
    // Every refusal leaves the way back to the page.
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"/><title>") +
           htmlEscaped(title) + QStringLiteral("</title></head><body><p>") + htmlEscaped(text) +
           QStringLiteral("</p><p><a href=\"/\">") + htmlEscaped(remoteText("SWebBack")) +
           QStringLiteral("</a></p></body></html>\n");
}

}  // namespace vx::remote
