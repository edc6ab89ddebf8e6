#include "fake_console.h"
#include "drivers/panels/display_wall_panel.h"
#include "remote/console_snapshot.h"
#include "remote/web_page.h"
#include "testsupport/user_kinds.h"

#include <gtest/gtest.h>
#include <optional>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>

namespace vx::remote {
namespace {

using test::FakeConsole;

const Account kAdmin{QStringLiteral("Admin"), 0, 15};

// What stands between the buttons, in page order: "&nbsp;", "<p>", or the next block's
// start.
QStringList afterButtons(const QString& page) {
    QStringList out;
    const QStringList parts = page.split(QStringLiteral("</form>"));
    for (qsizetype i = 1; i < parts.size(); ++i)
        out << (parts[i].startsWith(QLatin1String("&nbsp;")) ? QStringLiteral("&nbsp;")
                : parts[i].startsWith(QLatin1String("<p>"))  ? QStringLiteral("<p>")
                                                             : parts[i].left(5));
    return out;
}

// The buttons' labels and their command values, in page order.
struct Button {
    QString label;
    QString cmd;
    QString sceneId;
};
std::vector<Button> buttons(const QString& page) {
    std::vector<Button> out;
    static const QRegularExpression form(QStringLiteral(
        "<form[^>]*>(?:<input type=\"hidden\" name=\"(\\w+)\" value=\"([^\"]*)\"/>)+"));
    static const QRegularExpression field(
        QStringLiteral("name=\"(\\w+)\" value=\"([^\"]*)\""));
    static const QRegularExpression label(QStringLiteral("type=\"submit\" value=\"([^\"]*)\""));
    for (const QString& part : page.split(QStringLiteral("</form>"))) {
        if (!part.contains(QLatin1String("<form")))
            continue;
        Button b;
        auto it = field.globalMatch(part);
        while (it.hasNext()) {
            const auto m = it.next();
            if (m.captured(1) == QLatin1String("cmd"))
                b.cmd = m.captured(2);
            if (m.captured(1) == QLatin1String("sceneid"))
                b.sceneId = m.captured(2);
        }
        b.label = label.match(part).captured(1);
        out.push_back(b);
    }
    return out;
}

TEST(WebPage, PlanButtonsAreNumberedAmongTheShownAndPostTheirPosition) {
    FakeConsole c;
    c.planList.clear();
    for (int i = 0; i < 7; ++i)
        c.planList.push_back({QStringLiteral("P%1").arg(i), QStringLiteral("P%1").arg(i), i == 2 ? QStringLiteral("Nobody") : QString()});
    const QString page = buildPage(c, {}, kAdmin, {}, QStringLiteral("tok"));
    const std::vector<Button> b = buttons(page);
    ASSERT_EQ(b.size(), 8u);  // two display-wall buttons, six plans
    EXPECT_EQ(b[0].cmd, QStringLiteral("openscr"));
    EXPECT_EQ(b[1].cmd, QStringLiteral("closescr"));
    EXPECT_EQ(b[2].label, QStringLiteral("1.P0"));
    EXPECT_EQ(b[4].label, QStringLiteral("3.P3"));
    EXPECT_EQ(b[5].label, QStringLiteral("4.P4"));
    EXPECT_EQ(b[5].sceneId, QStringLiteral("4"));
    EXPECT_EQ(b[7].label, QStringLiteral("6.P6"));
    // A paragraph after the third and the sixth button, a blank after the others.
    EXPECT_EQ(page.count(QStringLiteral("<br")), 0);
    EXPECT_EQ(afterButtons(page),
              QStringList({"&nbsp;", "</p><", "&nbsp;", "&nbsp;", "<p>", "&nbsp;", "&nbsp;", "<p>"}));
    EXPECT_TRUE(page.contains(QStringLiteral("value=\"3.P3\" style=\"width:250px;height:40px;font-size:22px;"
                                             "cursor:pointer;vertical-align:middle;\"/></form><p>")));
    EXPECT_EQ(page.count(QStringLiteral("name=\"token\" value=\"tok\"")), 8);
}

TEST(WebPage, PlansTheRemoteUserMayNotCallAreNotShown) {
    FakeConsole c;
    c.operatorName = QStringLiteral("Operator");
    const Account op{QStringLiteral("Operator"), 2, 15};
    const std::vector<Button> b = buttons(buildPage(c, {}, op, {}, {}));
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[2].label, QStringLiteral("1.场景12"));  // "_" spelt out
    EXPECT_EQ(b[3].label, QStringLiteral("2.Ops"));
    EXPECT_EQ(b[3].sceneId, QStringLiteral("2"));
}

TEST(WebPage, WithoutPlansTheScenesOfTheFirstGroupAreTheButtons) {
    FakeConsole c;
    c.planList.clear();
    c.sceneList.push_back({QStringLiteral("7"), QStringLiteral("<b>\"x\"</b> & y")});
    const QString page = buildPage(c, {}, kAdmin, {}, {});
    const std::vector<Button> b = buttons(page);
    ASSERT_EQ(b.size(), 6u);
    EXPECT_EQ(b[2].label, QStringLiteral("1.场景1"));
    EXPECT_EQ(b[2].cmd, QStringLiteral("call"));
    EXPECT_EQ(b[5].label, QStringLiteral("7.&lt;b&gt;&quot;x&quot;&lt;/b&gt; &amp; y"));
    EXPECT_EQ(b[5].sceneId, QStringLiteral("7"));
    EXPECT_TRUE(page.contains(QStringLiteral("<title>Wall &lt;A&gt; &amp; B</title>")));
}

TEST(WebPage, AnEmptyListSaysSoAndNoWallBlockWithoutARuntime) {
    FakeConsole c;
    c.planList.clear();
    c.sceneList.clear();
    QString page = buildPage(c, {}, kAdmin, {}, {});
    EXPECT_TRUE(page.contains(QStringLiteral("(未定义场景)")));
    EXPECT_TRUE(page.contains(QStringLiteral("屏幕控制")));
    struct NoWall : FakeConsole {
        bool wallPowerAvailable(int) const override { return false; }
    } noWall;
    page = buildPage(noWall, {}, kAdmin, {}, {});
    EXPECT_FALSE(page.contains(QStringLiteral("屏幕控制")));
}

// The page offers its user what the console's window offers that user: the display wall's
// power only where the minimal permits allow it, a scene given to the administrators only to
// them (the operator here is of the same kind as the remote user).
TEST(WebPage, OffersOnlyWhatItsUserMayUse) {
    const struct {
        const char* what;
        QString cmd;
        QString sceneId;
        const char* marks;  // per kind of user (testsupport/user_kinds.h)
    } offers[] = {
        {"open the wall", QStringLiteral("openscr"), QString(), "+++ +++ ++-"},
        {"close the wall", QStringLiteral("closescr"), QString(), "+++ +++ ++-"},
        {"an administrators' scene", QStringLiteral("call"), QStringLiteral("9"), "+-- +-- +--"},
        {"another scene", QStringLiteral("call"), QStringLiteral("1"), "+++ +++ +++"},
    };
    for (const auto& offer : offers) {
        for (size_t k = 0; k < vx::test::kUserKinds.size(); ++k) {
            const vx::test::UserKind& kind = vx::test::kUserKinds[k];
            SCOPED_TRACE(std::string(offer.what) + ", " + kind.name);
            const vx::test::WithEditionOf edition(kind);
            FakeConsole console;
            console.planList.clear();
            console.sceneList.push_back({QStringLiteral("9"), QStringLiteral("Admins")});
            console.adminScenes = {9};
            console.accounts.push_back({QStringLiteral("Desk"), kind.mode, 15});
            console.operatorName = QStringLiteral("Desk");
            const std::vector<Button> shown =
                buttons(buildPage(console, {}, *console.account(QStringLiteral("Desk")), {}, {}));
            const bool offered = std::any_of(shown.begin(), shown.end(), [&](const Button& b) {
                return b.cmd == offer.cmd && b.sceneId == offer.sceneId;
            });
            EXPECT_EQ(offered, vx::test::admits(offer.marks, k));
        }
    }
}

// The page a caller gets from the console's published copy (what page loads are answered
// from) offers what the console itself offers: the same wall and scene buttons for every kind
// of user, limited to a wall group or not, with and without group rights, on a controller
// with wall groups and on one without.
TEST(WebPage, FromThePublishedCopyOffersWhatTheConsoleOffers) {
    for (const bool groupRights : {true, false}) {
        const vx::test::WithGroupRights rights(groupRights);
        for (const bool hasGroups : {true, false}) {
            for (const vx::test::UserKind& kind : vx::test::kUserKinds) {
                const vx::test::WithEditionOf edition(kind);
                for (const int mask : {15, 2}) {
                    SCOPED_TRACE(testing::Message()
                                 << kind.name << ", groups " << mask
                                 << (groupRights ? ", group rights" : "")
                                 << (hasGroups ? ", wall groups" : ", no wall groups"));
                    FakeConsole console;
                    console.planList.clear();
                    console.sceneList.push_back({QStringLiteral("9"), QStringLiteral("Admins")});
                    console.adminScenes = {9};
                    console.accounts.push_back({QStringLiteral("Desk"), kind.mode, mask});
                    console.operatorName = QStringLiteral("Desk");
                    console.hasGroups = hasGroups;
                    const Account desk = *console.account(QStringLiteral("Desk"));
                    const ConsoleSnapshot copy = ConsoleSnapshot::take(console, desk.name);
                    SnapshotConsole fromCopy(copy);
                    const std::vector<Button> offered = buttons(buildPage(console, {}, desk, {}, {}));
                    const std::vector<Button> fromPublished =
                        buttons(buildPage(fromCopy, {}, desk, {}, {}));
                    const auto text = [](const std::vector<Button>& bs) {
                        QStringList out;
                        for (const Button& b : bs)
                            out << b.cmd + u' ' + b.sceneId;
                        return out.join(u',').toStdString();
                    };
                    EXPECT_EQ(text(fromPublished), text(offered));
                }
            }
        }
    }
}

// The wall buttons and the scene buttons act on wall group 0: in an edition with group rights
// a remote user or an operator limited to other groups is not offered them (the page would
// refuse them).
TEST(WebPage, ButtonsOfWallGroupOneOnlyForItsUsers) {
    const vx::test::WithGroupRights groupRights(true);
    const struct {
        int remoteMask, operatorMask;
        bool offered;
    } cases[] = {{15, 15, true}, {1, 1, true}, {2, 15, false}, {15, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.remoteMask << " " << c.operatorMask);
        FakeConsole console;
        console.planList.clear();
        console.accounts.push_back({QStringLiteral("Remote"), 1, c.remoteMask});
        console.accounts.push_back({QStringLiteral("Desk"), 1, c.operatorMask});
        console.operatorName = QStringLiteral("Desk");
        const std::vector<Button> shown =
            buttons(buildPage(console, {}, *console.account(QStringLiteral("Remote")), {}, {}));
        for (const char* cmd : {"openscr", "closescr", "call"}) {
            const bool offered = std::any_of(shown.begin(), shown.end(), [&](const Button& b) {
                return b.cmd == QLatin1String(cmd);
            });
            EXPECT_EQ(offered, c.offered) << cmd;
        }
    }
}

TEST(WebPage, BlueEditionsStyleThePageAndItsButtons) {
    FakeConsole c;
    const QString page = buildPage(c, {true}, kAdmin, QStringLiteral("<font color=blue>r</font>"), {});
    EXPECT_TRUE(page.contains(QStringLiteral("body {background-color:blue;color:white;}")));
    EXPECT_TRUE(page.contains(QStringLiteral("background-color:red;color:blue;")));
    EXPECT_FALSE(page.contains(QStringLiteral("<hr")));
}

TEST(WebPage, TheFrameAndTheResultBlockKeepTheirMarkup) {
    FakeConsole c;
    c.planList.clear();
    c.sceneList.clear();
    const QString frameStart = QStringLiteral(
        "<html><header><meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\">"
        "<style type=\"text/css\"></style><title>Wall &lt;A&gt; &amp; B</title></header><body ");
    const QString heading =
        QStringLiteral("><div align=center><p><h1><b>Wall &lt;A&gt; &amp; B<b></h1></p><hr><p><h2><b>");
    const QString hide = QStringLiteral(
        " onLoad=\"javascript:setTimeout(function(){document.getElementById('divRet')."
        "style.display='none';},3000);\"");
    const struct {
        const char* what;
        QString result;
        QString body;   // the body attribute
        QString tail;   // from the list's end on
    } cases[] = {
        {"no result", QString(), QString(), QStringLiteral("(未定义场景)<hr></div></body></html>")},
        {"a result", QStringLiteral("<font color=red>x</font>"), hide,
         QStringLiteral("(未定义场景)<hr><div id=\"divRet\" name=\"divRet\" align=center>"
                        "<font color=red>x</font></div></div></body></html>")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const QString page = buildPage(c, {}, kAdmin, k.result, {});
        EXPECT_TRUE(page.startsWith(frameStart + k.body + heading)) << page.toStdString();
        EXPECT_TRUE(page.endsWith(k.tail)) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("<p><h2><b>屏幕控制</b></h2></p><p>")));
        EXPECT_TRUE(page.contains(QStringLiteral("</form>&nbsp;<form")));
    }
}

TEST(WebPageCommand, RunsOnlyWhatItsConditionsAllow) {
    const vx::test::WithGroupRights groupRights(true);  // "GroupTwo" is limited to wall group 2
    const struct {
        const char* what;
        PageCommand cmd;
        QString account;
        const char* calls;
        const char* result;  // a fragment of the result; empty: no result text
    } cases[] = {
        {"call", {"CALL", 3, 0}, "Admin", "recall 3 group 0", "场景调用完成！"},
        {"call scene 0", {"call", 0, 0}, "Admin", "", ""},
        {"call scene 256", {"call", 256, 0}, "Admin", "", "场景调用失败"},
        {"call group 4", {"call", 3, 4}, "Admin", "", ""},
        {"call group of another", {"call", 3, 0}, "GroupTwo", "", "没有进行此操作的权限"},
        {"call group 1", {"call", 3, 1}, "GroupTwo", "recall 3 group 1", "<font color=blue>场景调用完成！</font>"},
        {"project", {"project", 1, 0}, "Admin", "plan 1", "预案调用完成！"},
        {"project past the end", {"project", 3, 0}, "Admin", "", ""},
        {"project -1", {"project", -1, 0}, "Admin", "", ""},
        {"project of administrators", {"project", 1, 0}, "Operator", "", "没有调用此预案的权限"},
        {"openscr", {"openscr", 0, 1}, "Admin", "wall on group 1", "操作成功！"},
        {"closescr", {"closescr", 0, 0}, "Admin", "wall off group 0", "操作成功！"},
        {"openscr without runtime", {"openscr", 0, 2}, "Admin", "", ""},
        {"other", {"format", 1, 0}, "Admin", "", ""},
    };
    for (const auto& c : cases) {
        FakeConsole console;
        const QString result = runPageCommand(console, c.cmd, *console.account(c.account));
        EXPECT_EQ(console.calls.join(u';'), QString::fromUtf8(c.calls)) << c.what;
        if (*c.result == 0)
            EXPECT_EQ(result, QString()) << c.what;
        else
            EXPECT_TRUE(result.contains(QString::fromUtf8(c.result))) << c.what << ": " << result.toStdString();
    }
}

// The page keeps the console's rules for its user (here the operator is of the same kind):
// the display wall's power under the minimal permits, a scene given to the administrators.
TEST(WebPageCommand, KeepsTheConsolesRulesForEachKindOfUser) {
    const struct {
        const char* what;
        PageCommand cmd;
        const char* marks;  // per kind of user (testsupport/user_kinds.h)
    } paths[] = {
        {"open the wall", {"openscr", 0, 0}, "+++ +++ ++-"},
        {"close the wall", {"closescr", 0, 0}, "+++ +++ ++-"},
        {"recall an administrators' scene", {"call", 9, 0}, "+-- +-- +--"},
        {"recall another scene", {"call", 3, 0}, "+++ +++ +++"},
    };
    for (const auto& path : paths) {
        for (size_t k = 0; k < vx::test::kUserKinds.size(); ++k) {
            const vx::test::UserKind& kind = vx::test::kUserKinds[k];
            SCOPED_TRACE(std::string(path.what) + ", " + kind.name);
            const vx::test::WithEditionOf edition(kind);
            FakeConsole console;
            console.accounts.push_back({QStringLiteral("Desk"), kind.mode, 15});
            console.operatorName = QStringLiteral("Desk");
            console.adminScenes = {9};
            const QString result = runPageCommand(console, path.cmd, *console.account(QStringLiteral("Desk")));
            const bool allowed = vx::test::admits(path.marks, k);
            EXPECT_EQ(console.calls.isEmpty(), !allowed) << console.calls.join(u';').toStdString();
            EXPECT_EQ(result.contains(QStringLiteral("没有进行此操作的权限")), !allowed)
                << result.toStdString();
        }
    }
}

// A recall refused because another recall holds the wall says so in red, not that the device
// or the communication settings failed; a busy plan says why too.
TEST(WebPageCommand, ABusyRecallShowsRedAndABusyPlanSaysWhy) {
    FakeConsole console;
    console.busy = true;
    const QString recall = runPageCommand(console, {"call", 3, 0}, kAdmin);
    EXPECT_TRUE(recall.startsWith(QLatin1String("<font color=red>")));
    EXPECT_TRUE(recall.contains(QStringLiteral("正在调用另一个场景"))) << recall.toStdString();
    EXPECT_FALSE(recall.contains(QStringLiteral("检查设备"))) << recall.toStdString();
    EXPECT_TRUE(runPageCommand(console, {"project", 0, 0}, kAdmin).contains(QStringLiteral("另一个预案正在运行")));
    // A plan of a wall group its user may not operate did not run: red, with the reason.
    console.busy = false;
    console.planOfOtherGroup = true;
    const QString group = runPageCommand(console, {"project", 0, 0}, kAdmin);
    EXPECT_TRUE(group.startsWith(QLatin1String("<font color=red>"))) << group.toStdString();
    EXPECT_TRUE(group.contains(QStringLiteral("没有操作此预案的墙组的权限"))) << group.toStdString();
}

// A screen command of the page on a display wall still busy with an earlier command says the
// wall is busy and nothing was sent, in the display-wall panel's own words, in the failure
// colour; it does not send the asker to the wall's communication settings.
TEST(WebPageCommand, EveryScreenCommandOnABusyWallSaysItIsBusyAndSendsNothing) {
    int screenCommands = 0;
    for (const PageCommandRule& rule : pageCommandRules()) {
        if (*rule.item == 0)
            continue;  // scene recalls and plans tell their own business
        ++screenCommands;
        for (const int group : {0, 1}) {
            SCOPED_TRACE(std::string(rule.cmd) + " on group " + std::to_string(group));
            FakeConsole console;
            console.busyWalls = 1 << group;
            const QString result =
                runPageCommand(console, {QString::fromLatin1(rule.cmd), 0, group}, kAdmin);
            const QString busy = QStringLiteral("<font color=red>") +
                                 htmlEscaped(displayWallBusyText(group)) + QStringLiteral("</font>");
            EXPECT_EQ(result.toStdString(), busy.toStdString());
            EXPECT_TRUE(console.calls.isEmpty()) << console.calls.join(u';').toStdString();
            // The other group's wall is idle: its command goes out.
            const int other = 1 - group;
            EXPECT_EQ(runPageCommand(console, {QString::fromLatin1(rule.cmd), 0, other}, kAdmin),
                      QStringLiteral("<font color=blue>操作成功！</font>"));
            EXPECT_EQ(console.calls.size(), 1);
        }
    }
    EXPECT_EQ(screenCommands, 2);  // open and close
}

// A plan's outcome is told as it ended, not as it started: completed, failed in the failure
// colour with the reasons its steps gave, or (still under way) as started.
TEST(WebPageCommand, APlanIsToldAsItEndedNotWhenItStarted) {
    class PlanConsole final : public FakeConsole {
    public:
        std::optional<std::pair<bool, QString>> ending;  // none: it ends later
        PlanRun runPlanLater(int index,
                             std::function<void(bool, const QString&)> ended) override {
            const PlanRun ran = runPlan(index);
            if (ran == PlanRun::Ran && ending)
                ended(ending->first, ending->second);
            return ran;
        }
    };
    const QString reason = QStringLiteral("预案 P6 的场景 6 没有调用。");
    const struct {
        const char* what;
        std::optional<std::pair<bool, QString>> ending;
        const char* colour;
        QString told;
    } cases[] = {
        {"completed", std::make_pair(true, QString()), "blue", QStringLiteral("预案调用完成！")},
        {"a step failed", std::make_pair(false, reason), "red",
         QStringLiteral("预案调用失败：") + reason},
        {"still under way", std::nullopt, "blue",
         QStringLiteral("预案已开始运行，结果见控制台的日志。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlanConsole console;
        console.ending = c.ending;
        const QString result = runPageCommand(console, {"project", 0, 0}, kAdmin);
        EXPECT_EQ(result, QStringLiteral("<font color=") + QLatin1String(c.colour) + u'>' +
                              c.told + QStringLiteral("</font>"));
        EXPECT_EQ(console.calls, QStringList{QStringLiteral("plan 0")});
    }
}

}  // namespace
}  // namespace vx::remote
