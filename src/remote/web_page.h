#pragma once
// The web control page: one button per system plan (or, without plans, per scene of the
// first wall group) and, when the wall has a display-wall runtime, buttons that switch all
// screens on or off. Buttons are forms that POST the command with the session's token; only
// such a POST runs a command, a GET only shows the page. Every name on the page is escaped.
// The markup is the one browsers and page scripts of older consoles know: a paragraph after
// every third button, and the result in the block "divRet" coloured by its outcome
// ("<font color=blue>" or "<font color=red>"), hidden by the body's onLoad after 3 s.

#include "foundation/services/large_control.h"
#include "remote/remote_console.h"

#include <QString>

#include <functional>
#include <optional>
#include <span>

namespace vx::remote {

struct PageCommand {
    QString cmd;      // "call", "project", "openscr", "closescr" (letter case ignored)
    int sceneId = 0;  // 0 when missing or not a number
    int group = 0;    // 0 when missing or not a number
};

// The page's commands with the window entry whose rights rule (user_rights_rules.h) the page's
// user and the operator need ("": the command keeps its own rule: a scene's or a plan's).
struct PageCommandRule {
    const char* cmd;
    const char* item;
};
std::span<const PageCommandRule> pageCommandRules();

struct PageStyle {
    bool backBlue = false;  // the edition's blue page
};

// Runs the command as `remote` (the remote account) and answers the coloured result text;
// empty when nothing ran (unknown command, a condition not met).
QString runPageCommand(Console& console, const PageCommand& command, const Account& remote);

// The command started on the window's thread: the result text now, or (a scene recall that
// ends later) `pending`, and `done` then gets the recall's outcome later on that thread.
struct PageCommandStart {
    QString resultHtml;
    bool pending = false;
    bool plan = false;  // a plan under way (else a scene recall or a screen command)
    // A pending command whose outcome is not known by the page's deadline shows this (empty:
    // as a scene recall sent).
    QString unknownHtml = {};
};
// `done` gets the outcome and, for a plan, the reasons of its failed steps; for a scene
// recall, the result text of how it ended.
PageCommandStart startPageCommand(Console& console, const PageCommand& command,
                                  const Account& remote,
                                  std::function<void(bool ok, const QString& why)> done);
// The result text of a scene recall that ended later (nullopt: its end is not known yet).
QString recallOutcomeHtml(std::optional<bool> ok);
// The result text of a recall whose outcome came at once (a refusal says why).
QString recallOutcomeHtml(RecallOutcome outcome);
// How a display wall's power command ended, by what its panels did (DisplayWalls'
// openCloseAll); `why` gets the panels' failures in the console's words when it was not done.
WallPowerOutcome wallPowerOutcomeOf(const CellCommandResult& result, QString* why);
// The result text of a screen command (the display wall's power) that ended, and of one
// whose end is not known yet.
QString wallPowerOutcomeHtml(WallPowerOutcome outcome, const QString& why);
QString wallPowerPendingHtml();
// The result text of a plan that ran: completed, failed with the reasons its steps gave (in
// the failure colour), or still under way (nullopt: told as started).
QString planOutcomeHtml(std::optional<bool> ok, const QString& why);

// The page with the result text (empty: none); `token` goes into every form.
QString buildPage(Console& console, const PageStyle& style, const Account& remote,
                  const QString& resultHtml, const QString& token);

// A page that only says `text` (refusals, expired forms, a busy console), with a link back to
// the control page.
QString buildMessagePage(const QString& title, const QString& text);

// Text escaped for HTML element content and attribute values.
QString htmlEscaped(const QString& text);

}  // namespace vx::remote
