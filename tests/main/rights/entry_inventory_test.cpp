// Every way into the console, taken from the console's own registries (the action catalogue
// with its hot keys and keyboard-only tools, the ribbon's quick-access bar and application
// menu, the classic menus, the window menu, the input lists' context menu, the side panels'
// buttons, the SOAP operations and the web page's commands), has a rule in the rights table
// or is listed as open to every user. Then the window offers each entry only to the users its
// rule admits, for every kind of user in every edition, and the remote service answers users
// limited to wall groups as the window does.

#include "foundation/config/oem_config.h"
#include "foundation/users/side_panel_buttons.h"
#include "foundation/users/user_rights_rules.h"
#include "main/connection/controller_info.h"
#include "main/connection/wall_groups.h"
#include "main/rights/ui_rules.h"
#include "main/shell/action_catalogue.h"
#include "main/shell/ribbon_layout.h"
#include "main/sources/input_source_panels.h"
#include "main/wallops/window_menu.h"
#include "remote/remote_service.h"
#include "remote/remote_texts.h"
#include "remote/soap_operations.h"
#include "remote/web_page.h"
#include "remote/fake_console.h"
#include "testsupport/user_kinds.h"

#include <gtest/gtest.h>
#include <QSet>
#include <map>
#include <set>

using namespace vx;

namespace {

struct Entry {
    QString where;
    QString item;
};

void addItems(std::vector<Entry>& out, const QString& where,
              const std::vector<RibbonItemDef>& items) {
    for (const RibbonItemDef& d : items) {
        if (d.kind == RibbonItemKind::Action || d.kind == RibbonItemKind::ComboBox)
            out.push_back({where, d.name});
        for (const QString& sub : d.dropDown)
            out.push_back({where + QStringLiteral(" drop-down"), sub});
    }
}

// Every entry point the registries list, with where it is.
std::vector<Entry> inventory() {
    std::vector<Entry> out;
    for (const ActionDef& d : actionCatalogue()) {
        QString where = QStringLiteral("action catalogue");
        if (!d.shortcuts.isEmpty())
            where = d.keyboardOnly ? QStringLiteral("tool by hidden shortcut")
                                   : QStringLiteral("hot key ") + d.shortcuts.join(u' ');
        out.push_back({where, d.name});
    }
    for (const RibbonBarDef& bar : ribbonBars())
        addItems(out, QStringLiteral("ribbon bar ") + bar.name, bar.items);
    addItems(out, QStringLiteral("quick-access bar"), quickAccessItems());
    addItems(out, QStringLiteral("application menu"), applicationMenuItems());
    for (const MenuDef& m : classicMenus())
        addItems(out, QStringLiteral("classic menu"), m.items);
    addItems(out, QStringLiteral("classic tool bar"), classicToolBarItems());
    for (const WindowMenuCaption& c : windowMenuCaptions()) {
        // The sub-menus hold catalogue actions; their own entries are the actions.
        const QString name = QString::fromLatin1(c.name);
        if (!name.startsWith(QLatin1String("mi")))
            out.push_back({QStringLiteral("window menu"), name});
    }
    for (const QString& name : inputMenuItemNames())
        out.push_back({QStringLiteral("input context menu"), name});
    for (const SidePanelButton& b : kSidePanelButtons)
        out.push_back({QStringLiteral("side panel"), QString::fromLatin1(b.name)});
    return out;
}

bool covered(const QString& item) {
    return mayUse(item, UserRightsFacts{}).has_value() || openToEveryUser(item);
}

// The entries of `entries` that neither have a rule nor are open, one line each.
QStringList uncovered(const std::vector<Entry>& entries) {
    QStringList out;
    for (const Entry& e : entries) {
        if (!covered(e.item))
            out << e.item + QStringLiteral(" (") + e.where + u')';
    }
    out.removeDuplicates();
    return out;
}

UserRightsFacts factsOf(const test::UserKind& kind) {
    UserRightsFacts f;
    f.userMode = kind.mode;
    f.orvaskUserPermit = kind.orvaskUserPermit;
    f.minUserPermit = kind.minUserPermit;
    return f;
}

TEST(EntryInventory, EveryEntryHasARuleOrIsOpenToEveryUser) {
    const std::vector<Entry> entries = inventory();
    ASSERT_GT(entries.size(), 100u);
    EXPECT_TRUE(uncovered(entries).isEmpty()) << uncovered(entries).join(u'\n').toStdString();

    // A new entry without a rule is found.
    std::vector<Entry> grown = entries;
    grown.push_back({QStringLiteral("ribbon bar barTest"), QStringLiteral("actWithoutRule")});
    EXPECT_EQ(uncovered(grown), QStringList{QStringLiteral("actWithoutRule (ribbon bar barTest)")});

    // No item is both ruled and open.
    for (const QString& open : openItems())
        EXPECT_FALSE(mayUse(open, UserRightsFacts{}).has_value()) << open.toStdString();
}

TEST(EntryInventory, EveryRemoteOperationAndPageCommandKeepsAWindowEntrysRule) {
    for (const remote::OperationSpec& spec : remote::operations()) {
        const std::optional<QString> item = remote::RemoteService::windowItemOf(spec.op);
        ASSERT_TRUE(item.has_value()) << spec.name << ": no rule";
        if (!item->isEmpty()) {
            EXPECT_TRUE(mayUse(*item, UserRightsFacts{}).has_value())
                << spec.name << " keeps the rule of " << item->toStdString() << ", which has none";
        }
        // An operation that only reads is open; one that changes something says so.
        if (!spec.changesState) {
            EXPECT_TRUE(item->isEmpty()) << spec.name;
        }
    }
    for (const remote::PageCommandRule& r : remote::pageCommandRules()) {
        if (*r.item != 0) {
            EXPECT_TRUE(mayUse(QString::fromLatin1(r.item), UserRightsFacts{}).has_value())
                << r.cmd;
        }
    }
}

// The window's three passes for a user of that kind on an installation with every feature:
// whether an item ends up offered (shown and enabled), its designed state counting where no
// pass decides.
struct Offer {
    std::map<QString, ItemState> merged;

    explicit Offer(const test::UserKind& kind, bool channelMode) {
        UiFacts f;
        f.userMode = kind.mode;
        EditionSwitches& e = f.edition;
        e.orvaskUserPermit = kind.orvaskUserPermit;
        e.minUserPermit = kind.minUserPermit;
        e.supportInputSrc = e.supportLargeScr = e.supportSwitchUser = e.supportSmallScr = true;
        e.supportDecoder = e.supportMatrixToWin = e.supportVNC = e.supportOldFlag = true;
        e.supportPreview = e.supportLocPlay = e.supportMap = e.supportTimeSchedule = true;
        f.channelLogoSupport = f.baseMaps = f.outputMapSupport = f.cropsSupported = true;
        f.outputChannelMode = 8;
        f.deviceKind = 2;
        f.decoderInputs = f.vncInputs = f.previewCards = true;
        for (WallControlFacts& w : f.walls) {
            w = WallControlFacts{true,  true, false, true, true, true,
                                 true,  true, true,  true, 0xF};
        }
        f.pluginHost = f.alarmItems = f.mapHasContent = true;
        f.channelMode = channelMode;
        f.canvasHasWindows = f.canvasHasSmallScreens = true;
        f.monitorGroups = {true, true, true, true};
        f.windowSelected = !channelMode;
        f.inputSelected = true;
        f.inputSignalType = 1;
        for (const UiState& pass : {userRightsRules(f), newWindowRules(f), idleUpdateRules(f)}) {
            for (const auto& [name, s] : pass) {
                ItemState& m = merged[name];
                if (s.visible)
                    m.visible = s.visible;
                if (s.enabled)
                    m.enabled = s.enabled;
            }
        }
    }
    // An entry of a drop-down only is offered when its holder is.
    bool offered(const QString& item) const {
        bool placed = false;
        bool held = false;
        bool holderOffered = false;
        for (const RibbonBarDef& bar : ribbonBars()) {
            for (const RibbonItemDef& d : bar.items) {
                placed = placed || d.name == item;
                if (d.dropDown.contains(item)) {
                    held = true;
                    holderOffered = holderOffered || ownOffered(d.name);
                }
            }
        }
        return ownOffered(item) && (placed || !held || holderOffered);
    }
    bool ownOffered(const QString& item) const {
        const ActionDef* def = findActionDef(item);
        const auto it = merged.find(item);
        const bool visible = it != merged.end() && it->second.visible
                                 ? *it->second.visible
                                 : (def ? def->visible : true);
        const bool enabled = it != merged.end() && it->second.enabled
                                 ? *it->second.enabled
                                 : (def ? def->enabled : true);
        return visible && enabled;
    }
};

TEST(EntryInventory, TheWindowOffersNoEntryToAUserItsRuleRefuses) {
    // Items whose ribbon form is offered in one canvas mode only: their rule is that of the
    // other mode's entry (the display wall's own scenes in channel mode).
    const QSet<QString> windowModeOnly{QStringLiteral("actReadSceneFromDev")};
    for (size_t k = 0; k < test::kUserKinds.size(); ++k) {
        const test::UserKind& kind = test::kUserKinds[k];
        const UserRightsFacts facts = factsOf(kind);
        for (const bool channelMode : {false, true}) {
            const Offer offer(kind, channelMode);
            for (const ActionDef& d : actionCatalogue()) {
                const std::optional<bool> may = mayUse(d.name, facts);
                // Keyboard-only tools are reached by their keys: their handlers refuse.
                if (!may || *may || d.keyboardOnly)
                    continue;
                if (channelMode && windowModeOnly.contains(d.name))
                    continue;
                EXPECT_FALSE(offer.offered(d.name))
                    << d.name.toStdString() << " offered to " << kind.name
                    << (channelMode ? " in channel mode" : "");
            }
            if (channelMode && !mayUse(QStringLiteral("actPanelScene"), facts).value_or(true)) {
                EXPECT_FALSE(offer.offered(QStringLiteral("actReadSceneFromDev"))) << kind.name;
            }
        }
    }
}

// Users limited to wall groups and users of every group, in every edition (with and without
// group rights, each user permit scheme), on a controller with wall groups and on one
// without: a remote call and a page command act only where the window lets the same user act
// (the groups it shows him, the rule of the entry), and a refused one reaches nothing. A
// group limit stored with the account counts only where the window counts it.
TEST(EntryInventory, TheRemoteServiceAndThePageKeepTheWindowsGroupRuleInEveryEdition) {
    const struct {
        const char* name;
        int mode;
        int groupMask;  // bit g: wall group g
    } kinds[] = {
        {"administrator", 0, 15},
        {"super user", 1, 15},
        {"super user limited to wall group 2", 1, 2},
        {"normal user", 2, 15},
        {"normal user limited to wall group 2", 2, 2},
    };
    const struct {
        const char* name;
        bool hasGroups;
        int groups;  // wall groups 1..n
    } controllers[] = {
        {"a controller with 2 wall groups", true, 2},
        {"a controller without wall groups", false, 1},
    };
    // The calls that act on the current or the shown wall group.
    const std::set<remote::Op> onAGroup{
        remote::Op::CreateWindow,     remote::Op::CloseWindow,      remote::Op::SetWindowInput,
        remote::Op::SetWindowPos,     remote::Op::SetWindowZOrder,  remote::Op::CloseAllWindows,
        remote::Op::RecallScene,      remote::Op::RecallSceneEx,    remote::Op::SaveScene,
        remote::Op::OpenLargeScreen,  remote::Op::CloseLargeScreen, remote::Op::RecallLargeScreen,
    };
    OEMConfig& edition = getOEMConfig();
    const test::WithEditionOf keptPermits(test::kUserKinds[0]);
    const test::WithGroupRights keptGroupRights(false);
    const QString pageRefusal = remote::htmlEscaped(remote::remoteText("SWebRefused"));
    for (const auto& ctl : controllers) {
        ControllerInfo controller;
        controller.hasGroups = ctl.hasGroups;
        controller.deviceGroupValid = {true, ctl.groups > 1, false, false};
        for (const bool groupRights : {true, false}) {
            edition.supportGroupPermit = groupRights;
            for (const auto& kind : kinds) {
                for (const auto& [orvask, minimal] :
                     {std::pair{false, false}, {true, false}, {false, true}}) {
                    edition.orvaskUserPermit = orvask;
                    edition.minUserPermit = minimal;
                    const UserRightsFacts facts = userRightsFacts(edition, kind.mode);
                    const auto ruleAdmits = [&facts](const QString& item) {
                        return item.isEmpty() || mayUse(item, facts).value_or(false);
                    };
                    for (int group = 0; group < ctl.groups; ++group) {
                        // The window's rule for the same user.
                        const bool shown = isGroupValid(
                            group, controller, GroupPermit{groupRights, kind.groupMask, false});
                        const std::string where =
                            std::string(" on wall group ") + std::to_string(group + 1) + ", " +
                            kind.name + ", " + ctl.name +
                            (groupRights ? ", group rights" : ", no group rights") +
                            (orvask ? ", stricter permits" : "") +
                            (minimal ? ", minimal permits" : "");
                        const auto consoleFor = [&](remote::test::FakeConsole& console) {
                            console.accounts.push_back(
                                {QStringLiteral("Desk"), kind.mode, kind.groupMask});
                            console.operatorName = QStringLiteral("Desk");
                            console.hasGroups = ctl.hasGroups;
                            console.validGroups = (1 << ctl.groups) - 1;
                        };
                        for (const remote::OperationSpec& spec : remote::operations()) {
                            if (!spec.changesState || spec.op == remote::Op::SetCurrentGroup)
                                continue;
                            const QString item = remote::RemoteService::windowItemOf(spec.op)
                                                     .value_or(QStringLiteral("(none)"));
                            const bool admitted =
                                ruleAdmits(item) && (shown || !onAGroup.contains(spec.op));
                            SCOPED_TRACE(spec.name + where);
                            remote::test::FakeConsole console;
                            consoleFor(console);
                            remote::RemoteService service(&console);
                            remote::SoapCall choose;
                            choose.spec = &remote::operationSpec(remote::Op::SetCurrentGroup);
                            choose.args = {remote::SoapValue::ofInt(group + 1)};
                            service.call(choose, QStringLiteral("Desk"));
                            console.wallGroup = group;
                            console.calls.clear();
                            if (shown) {
                                EXPECT_EQ(service.currentGroup(), group);
                            }
                            remote::SoapCall call;
                            call.spec = &spec;
                            for (const remote::ParamSpec& p : spec.params) {
                                call.args.push_back(
                                    p.type == remote::SoapType::String
                                        ? remote::SoapValue::ofString(QStringLiteral("x"))
                                        : remote::SoapValue{});
                            }
                            const remote::SoapAnswer a =
                                service.call(call, QStringLiteral("Desk"));
                            const bool refused =
                                a.body.contains(QStringLiteral("拒绝：").toUtf8());
                            EXPECT_EQ(refused, !admitted) << a.body.constData();
                            if (!admitted) {
                                EXPECT_TRUE(console.calls.isEmpty())
                                    << console.calls.join(u';').toStdString();
                            }
                        }
                        // The page's commands on a wall group (its plan call acts on the
                        // groups of the plan's steps, which the console's plan runner judges).
                        for (const remote::PageCommandRule& r : remote::pageCommandRules()) {
                            const QString cmd = QString::fromLatin1(r.cmd);
                            if (cmd == QLatin1String("project"))
                                continue;
                            const bool admitted = ruleAdmits(QString::fromLatin1(r.item)) && shown;
                            SCOPED_TRACE(r.cmd + where);
                            remote::test::FakeConsole console;
                            consoleFor(console);
                            const remote::Account desk = *console.account(QStringLiteral("Desk"));
                            const QString result =
                                remote::runPageCommand(console, {cmd, 3, group}, desk);
                            EXPECT_EQ(result.contains(pageRefusal), !admitted)
                                << result.toStdString();
                            EXPECT_EQ(console.calls.isEmpty(), !admitted)
                                << console.calls.join(u';').toStdString();
                            // The page offers the wall's power buttons (wall group 1) only to
                            // those it admits.
                            if (group == 0 && cmd == QLatin1String("openscr")) {
                                const bool offersPower =
                                    remote::buildPage(console, {}, desk, {}, QStringLiteral("t"))
                                        .contains(QStringLiteral("value=\"openscr\""));
                                EXPECT_EQ(offersPower,
                                          admitted && ruleAdmits(QStringLiteral("actScrClose")));
                            }
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
