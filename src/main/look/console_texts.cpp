/*
 * Collects the console's translatable texts into one list of name and text entries. Two sources
 * feed it: the language registry, which is filled here by calling the features' text lists, and
 * the main window's tables of actions, ribbon parts, navigation groups and menu captions. Entries
 * from those tables get names built from the item's own name, while registered texts come back
 * from the registry as they are.
 */
#include "main/look/console_texts.h"

#include "alarms/alarm_texts.h"
#include "backup/backup_texts.h"
#include "codecs/accounts/box_user_form.h"
#include "codecs/boxes/box_texts.h"
#include "codecs/localvideo/localvideo_texts.h"
#include "codecs/sources/catalogue_files.h"
#include "codecs/sources/source_texts.h"
#include "drivers/matrix/custom_commands.h"
#include "drivers/matrix/matrix_console.h"
#include "drivers/matrix/matrix_dialogs.h"
#include "drivers/matrix/script_runner.h"
#include "drivers/panels/display_wall_panel.h"
#include "drivers/panels/display_walls.h"
#include "extender/extender_texts.h"
#include "foundation/app/data_root_lock.h"
#include "foundation/app/installed_layout.h"
#include "foundation/app/refused_files.h"
#include "foundation/app/system_error_text.h"
#include "foundation/app/unread_files.h"
#include "foundation/db/encrypted_database.h"
#include "foundation/device/device_magr.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/link/address_fields.h"
#include "foundation/mail/mail_message.h"
#include "foundation/monitor/monitor_text.h"
#include "foundation/oplog/log_info_db_helper.h"
#include "foundation/oplog/loginfo_view.h"
#include "foundation/plugins/elf_check.h"
#include "foundation/plugins/plugin_files.h"
#include "foundation/services/matrix_driver.h"
#include "foundation/ui/dialog_buttons.h"
#include "main/look/shell_texts.h"
#include "main/oplog/operation_log.h"
#include "main/services/not_available.h"
#include "main/shell/action_catalogue.h"
#include "main/startup/console_info.h"
#include "main/startup/start_notices.h"
#include "main/startup/startup_sequence.h"
#include "main/startup/startup_switches.h"
#include "main/shell/nav_group_table.h"
#include "main/shell/ribbon_layout.h"
#include "main/sources/input_preview.h"
#include "main/wallops/window_command_watch.h"
#include "main/wallops/window_menu.h"
#include "main/wallops/window_rules.h"
#include "maps/map_texts.h"
#include "maps/web/web_map_texts.h"
#include "plans/plan_dialog_texts.h"
#include "plans/plan_texts.h"
#include "remote/remote_texts.h"
#include "scenes/scene_operations.h"
#include "scenes/scene_terms.h"
#include "settings/ctrlset_texts.h"
#include "settings/settings_texts.h"
#include "wall/wall_texts.h"
#include "wall/wnd_mgr.h"

namespace vx {
namespace {

// A feature's table of texts with their Chinese and English ({name, chinese, english}).
template <typename Table>
void registerTable(const Table& table) {
    // Only the name and the Chinese text are copied; the English column is not registered. The
    // template needs nothing but members called name and chinese, so tables with unrelated entry
    // types can share it.
    std::vector<RegisteredText> texts;
    for (const auto& t : table)
        texts.push_back({t.name, t.chinese});
    registerLanguageTexts(texts);
}

// Registers the lists that their features register on first use only.
void registerEveryList() {
    // A braced list in a range-for needs elements of one single type, so only functions returning
    // the same list type can stand here. A table with an entry type of its own goes through
    // registerTable() below.
    for (const auto list : {matrixRefusalTexts(), codecs::catalogueFileTexts(),
                            matrix::matrixScriptTexts(), dialogButtonTexts(), refusedFileTexts(), unreadFileTexts(),
                            addressFieldTexts(),
                            inputPreviewTabTexts(), windowRuleTexts(),
                            sceneOperationTexts(), scene::sceneTermTexts(),
                            windowCommandWatchTexts(),
                            displayWallPanelTexts(), wndButtonTexts(), loginfoViewTexts(), monitorTexts(),
                            matrix::matrixDialogTexts(), matrix::matrixConsoleTexts(),
                            matrix::customCommandTexts(),
                            operationLogTexts(), databaseTexts(), logDatabaseTexts()})
        registerLanguageTexts(list);
    // A new feature table needs a line here; otherwise its texts appear in the result only if the
    // feature has already registered them itself.
    registerTable(dataRootLockTexts());
    registerTable(installedLayoutTexts());
    registerTable(systemErrorTexts());
    registerTable(startupSequenceTexts());
    registerTable(startupSwitchTexts());
    registerTable(startNoticeTexts());
    registerTable(consoleInfoTexts());
    registerTable(plans::planTexts());
    registerTable(plans::planDialogTexts());
    registerTable(codecs::boxTexts());
    registerTable(codecs::decSourceTexts());
    registerTable(alarms::alarmMessageTexts());
    registerTable(alarms::alarmDialogTexts());
    registerTable(ctrlset::ctrlsetTexts());
    registerTable(extender::extenderTexts());
    registerTable(remote::remoteTexts());
    registerTable(backup::backupTexts());
    registerTable(codecs::boxAccountTexts());
    registerTable(maps::webMapTexts());
    registerTable(maps::mapTexts());
    registerTable(codecs::localVideoTexts());
    registerTable(shellTexts());
    registerTable(wallTexts());
    // Lists kept inside their features: a first use registers them.
    (void)settings_text::readFailed();
    (void)DisplayWalls::noPanelControlText();
    (void)featureNotAvailableText();
    (void)DeviceMagr::devicePortTexts();
    (void)pluginText("sPlugin_NotLoaded");
    (void)elfCheckText(ElfCheck{ElfCheck::NotElf});
    (void)mailAddressRefusal(QString());
}

}  // namespace

// Entries come out in table order: actions, tabs, bars with their items, navigation groups, then
// the window menu. Nothing here removes duplicates, so a name used in two tables gives two
// entries.
std::vector<TextEntry> mainWindowTextEntries() {
    std::vector<TextEntry> out;
    // An item without a name is skipped, since no key could find it again, and so is a caption
    // that needs no translation. An item named actOpen would become "TFrmMain.actOpen.Caption".
    const auto add = [&out](const QString& name, const QString& caption) {
        if (!name.isEmpty() && needsTranslation(caption))
            out.push_back({QStringLiteral("TFrmMain.") + name + QStringLiteral(".Caption"), caption});
    };
    for (const ActionDef& d : actionCatalogue()) {
        add(d.name, d.caption);
        // The hint is judged apart from the caption, so an action whose caption needs no
        // translation can still contribute its hint. It bypasses add() because its key ends in
        // ".Hint".
        if (needsTranslation(d.hint))
            out.push_back({QStringLiteral("TFrmMain.") + d.name + QStringLiteral(".Hint"), d.hint});
    }
    for (const RibbonTabDef& t : ribbonTabs())
        add(t.name, t.caption);
    // A local copy, so that the scale bar, which has a function of its own, can be appended and
    // take the same path as the ribbon's bars.
    std::vector<RibbonBarDef> bars = ribbonBars();
    bars.push_back(scaleBar());
    for (const RibbonBarDef& b : bars) {
        add(b.name, b.caption);
        for (const RibbonItemDef& item : b.items) {
            // Items of kind Action are left out because the first loop already covers the action
            // catalogue; the other kinds carry captions of their own.
            if (item.kind != RibbonItemKind::Action)
                add(item.name, item.caption);
        }
    }
    for (const NavGroupDef& g : navGroupTable())
        add(g.name, g.caption);
    // These captions are raw character arrays and need converting. No length is passed to
    // fromUtf16(), so each caption must end in a zero character.
    for (const WindowMenuCaption& c : windowMenuCaptions())
        add(QString::fromLatin1(c.name), QString::fromUtf16(c.caption));
    return out;
}

std::vector<TextEntry> consoleTextEntries() {
    // Must run before the registry is read: a feature not yet used in this run may not have
    // registered its list, and its texts would be missing from the result.
    registerEveryList();
    std::vector<TextEntry> out = registeredTextEntries();
    // The loop keeps the returned temporary vector alive until it ends, and nobody else holds it,
    // so its entries can be moved out instead of copied.
    for (TextEntry& e : mainWindowTextEntries())
        out.push_back(std::move(e));
    return out;
}

}  // namespace vx
