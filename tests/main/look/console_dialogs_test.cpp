// Every dialog and tool window the console opens, built once each with small stand-ins for
// what it works on: the shipped language files must hold each text it shows, and with English
// chosen none of them may show Chinese.
#include "alarms/alarm_config_dialog.h"
#include "alarms/alarm_video_popup.h"
#include "backup/backup_cfg_form.h"
#include "backup/data_sync2_form.h"
#include "backup/data_sync_form.h"
#include "backup/hot_standby_forms.h"
#include "backup/time_schedule_form.h"
#include "backup/user_mgr_form.h"
#include "codecs/accounts/box_user_form.h"
#include "codecs/boxes/box_log_viewer.h"
#include "codecs/boxes/box_settings_dlg.h"
#include "codecs/boxes/encoder_relation_form.h"
#include "codecs/boxes/extra_address_dlg.h"
#include "codecs/boxes/stream_dialogs.h"
#include "codecs/boxes/syn_cycle_editor.h"
#include "codecs/cards/decode_ability_form.h"
#include "codecs/cards/decoder_cfg_form.h"
#include "codecs/cards/system_set_form.h"
#include "codecs/media/media_server_dlg.h"
#include "codecs/media/network_server.h"
#include "codecs/preview/pre_like_cfg_form.h"
#include "codecs/source_editor/decoder_source_form.h"
#include "codecs/source_editor/source_dialogs.h"
#include "codecs/sources/dec_source.h"
#include "codecs/switching/decoder_records.h"
#include "drivers/matrix/clearone_names_dialog.h"
#include "drivers/matrix/matrix_dialogs.h"
#include "drivers/panels/wall_link_dialog.h"
#include "drivers/panels/wall_panel_settings_dialog.h"
#include "drivers/panels/wall_value_list_dialog.h"
#include "extender/box_accounts.h"
#include "extender/box_dialogs.h"
#include "extender/box_jobs.h"
#include "extender/extender_fixture.h"
#include "extender/extender_window.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/config/oem_config.h"
#include "foundation/config/time_schedule_config.h"
#include "foundation/delphi/rect.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ini/ini_file.h"
#include "foundation/lang/current_language.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/language_file.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/monitor/com_monitor_form.h"
#include "foundation/oplog/loginfo_view.h"
#include "foundation/settings/large_config.h"
#include "foundation/ui/cn_translate_form.h"
#include "foundation/ui/form_translation.h"
#include "foundation/ui/screen_fit.h"
#include "foundation/ui/show_info_dlg.h"
#include "foundation/users/frm_login.h"
#include "foundation/users/user_mgr.h"
#include "main/capture/vnc_client.h"
#include "main/capture/vnc_clients_form.h"
#include "main/cells/chl_flag_form.h"
#include "main/cells/chl_flags.h"
#include "main/joystick/joystick_cfg_form.h"
#include "main/launch/ext_tools_form.h"
#include "main/launch/ip_mgr_form.h"
#include "main/look/about_form.h"
#include "main/look/shipped_files.h"
#include "main/sources/base_map_cfg_form.h"
#include "main/sources/import_names_form.h"
#include "main/sources/input_map_form.h"
#include "main/sources/input_src_form.h"
#include "main/sources/input_src_sel_form.h"
#include "main/sources/input_src_tree.h"
#include "main/startup/app_title.h"
#include "plans/matrix_step_dialogs.h"
#include "plans/plan_edit_fake.h"
#include "plans/plan_items.h"
#include "plans/plan_list_dialog.h"
#include "plans/plan_steps_dialog.h"
#include "plans/step_rows_dialog.h"
#include "remote/remote_servers.h"
#include "remote/web_server_form.h"
#include "scenes/scene_dialogs.h"
#include "settings/comb_setup.h"
#include "settings/comb_setup_form.h"
#include "settings/controller_status_forms.h"
#include "settings/ctrl_link.h"
#include "settings/device_info.h"
#include "settings/device_info_form.h"
#include "settings/input_adjust_forms.h"
#include "settings/io_setting_form.h"
#include "settings/led_setup.h"
#include "settings/led_setup_form.h"
#include "settings/monitor_setup_form.h"
#include "settings/output_map_form.h"
#include "settings/preview_settings_form.h"
#include "settings/resolution_edit.h"
#include "settings/screen_test.h"
#include "settings/settings_fixture.h"
#include "settings/veltrix_form.h"
#include "settings/window_dialog_forms.h"
#include "wall/wall_layout.h"
#include "wall/wnd_mgr.h"
#include "testsupport/offscreen_screen.h"
#include "testsupport/recording_prompts.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>
#include <functional>
#include <memory>

using namespace vx;
using namespace vx::codecs;
using namespace vx::matrix;

namespace {

// Every text a form shows or may show: its title, captions, hints, list items and headers,
// place-holders.
QStringList formShownTexts(QWidget* form, bool chineseOnly = true) {
    // Walks the form and its descendants and returns one "name: text" entry for each text found.
    // With chineseOnly set only texts that show Chinese are kept; otherwise all that are not
    // empty, which is what the comparisons of a form before and after a language switch need.
    QStringList out;
    // An object without a name goes under its class name, so a failure message still says where to
    // look: an unnamed label gives "QLabel: ...". chineseTextsShown() relies on the ": " between
    // the two parts.
    const auto add = [&out, chineseOnly](const QObject* o, const QString& text) {
        if (chineseOnly ? test::showsChinese(text) : !text.isEmpty())
            out << (o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className())
                                              : o->objectName()) +
                       QStringLiteral(": ") + text;
    };
    // Reads both header sides of a model, at most 64 sections each, so that a long table does not
    // flood the list.
    const auto headers = [&add](const QObject* o, const QAbstractItemModel* model) {
        for (const Qt::Orientation side : {Qt::Horizontal, Qt::Vertical}) {
            const int n = side == Qt::Horizontal ? model->columnCount() : model->rowCount();
            for (int i = 0; i < n && i < 64; ++i)
                add(o, model->headerData(i, side).toString());
        }
    };
    add(form, form->windowTitle());
    // findChildren() searches all levels but leaves out the form itself, whose own hint and text
    // may count too.
    QList<QWidget*> widgets = form->findChildren<QWidget*>();
    widgets.prepend(form);
    // The first matching cast decides how a widget is read, so order matters: tree and list
    // widgets are item views as well and have to be asked about before the general item view, or
    // their items would be passed over.
    for (QWidget* w : widgets) {
        add(w, w->toolTip());
        if (auto* label = qobject_cast<QLabel*>(w))
            add(w, label->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            add(w, button->text());
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            add(w, group->title());
        else if (auto* bar = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < bar->count(); ++i)
                add(w, bar->tabText(i));
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                add(w, combo->itemText(i));
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            add(w, edit->placeholderText());  // its text is data
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            // Date and time editors are abstract spin boxes too, but only QSpinBox is asked for
            // the text around its number.
            add(w, spin->specialValueText());
            if (auto* s = qobject_cast<QSpinBox*>(w)) {
                add(w, s->prefix());
                add(w, s->suffix());
            }
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
            add(w, plain->placeholderText());
        } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            const QTreeWidgetItem* header = tree->headerItem();
            for (int i = 0; i < header->columnCount(); ++i)
                add(w, header->text(i));
            // Only top-level rows are read, and no more than 64 of them; texts of nested items do
            // not enter the list.
            for (int i = 0; i < tree->topLevelItemCount() && i < 64; ++i)
                for (int c = 0; c < tree->columnCount(); ++c)
                    add(w, tree->topLevelItem(i)->text(c));
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            for (int i = 0; i < list->count() && i < 64; ++i)
                add(w, list->item(i)->text());
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model() &&
                                                                      !qobject_cast<QHeaderView*>(w)) {
            // For other views just the headers are read, since the cells hold data. A header view
            // is itself an item view and is left out above, because its texts come in through the
            // view that owns it.
            headers(w, view->model());
        }
    }
    // Actions are not widgets, so the loop above does not meet them.
    for (const QAction* action : form->findChildren<QAction*>()) {
        add(action, action->text());
        // Qt returns the action's text as its hint when none was set; an equal hint is therefore
        // replaced by an empty string, which add() drops, instead of being listed twice.
        add(action, action->toolTip() == action->text() ? QString() : action->toolTip());
    }
    return out;
}

}  // namespace

// A named namespace, not the anonymous one: tests outside the anonymous namespace derive from
// the fixture.
namespace console_dialogs_test {

// A name and a way to make the window. The name appears in failure messages and is the key into
// builtInTexts, so it has to be unique; a variant of the same form adds a suffix such as ".demo".
// Each call of `make` returns a new window owned by the caller.
struct ConsoleDialog {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
};

// A device information source that reads nothing.
class SilentDeviceInfo final : public DeviceInfoSource {
public:
    int readHardwareVersions(int, int, QStringList&) override { return -2; }
    QString readDeviceId() override { return {}; }
    // The comma expression sets the flag to false and then returns 0, so the caller is told that
    // the empty list is no valid reading.
    int readInputCards(QList<int>&, bool& valid) override { return valid = false, 0; }
    int readOutputCards(QList<int>&, bool& valid) override { return valid = false, 0; }
};

// A network helper without adapters.
class NoAdapters final : public NetworkServerHelper {
public:
    // Success with nothing found, so the dialog is built with the same empty choice whatever
    // network cards the machine has.
    bool getAdapters() override { return true; }
    int getAdapterAddresses(const QString&) override { return 0; }
    int discoverServers(const QString&, int) override { return 0; }
};

// A controller with one encoder card whose channels carry the first input.
class OneEncoderCard final : public codecs::EncoderRelationLink {
public:
    std::optional<QList<int>> readCodecCards() override {
        return QList<int>{codecs::kCodeEncoderCard, 0};
    }
    // Every channel answers with input 1, so each output row of the relation form has something to
    // show.
    std::optional<int> readEncoderInput(int) override { return 1; }
    int writeEncoderInput(int, int) override { return 0; }
    int clearEncoderOutput(int) override { return 0; }
    QString cardAddress(int) override { return {}; }
};

// The key prefix a translatable form uses (its translationName()).
struct TranslationNameOf : CnTranslateForm {
    // A derived class may name a protected member of its base through itself. The pointer obtained
    // that way is a pointer to a CnTranslateForm member and can be applied to any such form; no
    // TranslationNameOf object is ever made.
    static QString of(const CnTranslateForm& form) {
        return (form.*(&TranslationNameOf::translationName))();
    }
};

// A form made while the device manager is offline, as in demo mode.
template <typename Make>
auto madeOffline(DeviceMagr& magr, Make make) {
    // The flag is on only while the form is being built, so the form has to take its offline shape
    // in its constructor. It is switched off afterwards, not put back to an earlier value, since
    // the manager is shared with the entries that follow.
    magr.setOfflineMode(true);
    auto form = make();
    magr.setOfflineMode(false);
    return form;
}

class ConsoleDialogs : public test::SettingsTest {
protected:
    // The language manager and the resource texts outlive the test, so they are put back first;
    // the base class is torn down last because `root` comes from it.
    void TearDown() override {
        getLangManager().setLanguagePath(root.file(QStringLiteral("NoLang")));
        resourceTexts().reset();
        applyQtTranslations(1033);  // Qt's own texts back to its English for the next tests
        test::SettingsTest::TearDown();
    }

    // Each dialog and tool window of the console.
    std::vector<ConsoleDialog> dialogs() {
        // Loopback address, port 1 and timeouts of 200 ms: a dialog that asks its box something as
        // it opens gets a quick failure instead of holding up the run or reaching a real device.
        const QString box = QStringLiteral("127.0.0.1");
        codecs::BoxEnv env;
        env.httpPort = 1;
        env.connectTimeoutMs = env.readTimeoutMs = 200;
        codecs::BoxTarget target;
        target.ip = box;
        // Each lambda returns a pointer to its own form type; this wrapper turns it into the
        // common pointer to QWidget. It keeps its own copy of the lambda, because the list is used
        // after dialogs() has returned.
        const auto some = [](auto make) {
            return [make]() -> std::unique_ptr<QWidget> { return make(); };
        };
        // Building the list makes no window yet; that happens when an entry's `make` is called.
        // For the same reason local values such as `box`, `target` and `env` are captured by copy,
        // while the fixture's members are reached through `this`. A new dialog needs an entry here
        // to be covered by the tests below.
        std::vector<ConsoleDialog> out = {
            // Start, accounts, log, about.
            {"FrmLogin", some([this] { return std::make_unique<FrmLogin>(*users); })},
            // The hot-standby choice offered: both controllers' addresses are set.
            {"FrmLogin.standby", some([this] {
                 // The login form looks at the shared configuration while it is built. The
                 // addresses are set just before that and dropped right after, so the plain login
                 // entry does not see them; `offered` must not be used beyond that point.
                 HotStandbyConfig& offered = getHotStandbyConfig();
                 offered.masterIP = QStringLiteral("127.0.0.1");
                 offered.slaveIP = QStringLiteral("127.0.0.2");
                 auto form = std::make_unique<FrmLogin>(*users);
                 freeHotStandbyConfig();
                 return form;
             })},
            {"LoginfoView", some([] {
                 return std::make_unique<LoginfoView>(QStringList{QStringLiteral("Admin")});
             })},
            {"VXAboutForm", some([this] { return std::make_unique<VXAboutForm>(edition); })},
            {"ShowInfoDlg", some([] { return std::make_unique<ShowInfoDlg>(); })},
            {"UserMgrForm", some([this] {
                 return std::make_unique<backup::UserMgrForm>(*users, backup::UserMgrOptions{});
             })},
            {"ComMonitorForm",
             some([] { return std::make_unique<ComMonitorForm>(MonitorSendRoute{}, nullptr); })},
            // Windows on the wall.
            {"FrmSProperty", some([] {
                 return std::make_unique<FrmSProperty>(QStringLiteral("W"), Rect{0, 0, 10, 10});
             })},
            {"VXSubWinForm",
             some([] { return std::make_unique<VXSubWinForm>(SourceCrop{}, std::nullopt); })},
            {"VXSelectInputChlForm", some([] {
                 return std::make_unique<VXSelectInputChlForm>(
                     QStringLiteral("DVI"), QList<InputPortChoice>{{QStringLiteral("In 1"), 1, 0}});
             })},
            {"VXScrOpenDelayForm",
             some([] { return std::make_unique<VXScrOpenDelayForm>(true, 5, nullptr); })},
            {"VXChlFlagForm",
             some([] { return std::make_unique<VXChlFlagForm>(ChlFlagItem(), true); })},
            // Scenes and plans.
            {"SceneSaveForm", some([] { return std::make_unique<SceneSaveForm>(); })},
            {"SceneSaveToDeviceForm", some([this] {
                 SceneSaveToDeviceForm::Options o;
                 o.maxId = 64;
                 o.supportProject = true;
                 return std::make_unique<SceneSaveToDeviceForm>(o, 3, true, &sceneNames);
             })},
            {"SceneSaveToDeviceForm.read", some([this] {
                 SceneSaveToDeviceForm::Options o;
                 o.saveMode = false;  // the same form recalls a scene
                 return std::make_unique<SceneSaveToDeviceForm>(o, 3, true, &sceneNames);
             })},
            {"SceneMgrForm", some([this] {
                 return std::make_unique<SceneMgrForm>(*sceneModel, QStringList{QStringLiteral("op")}, true);
             })},
            {"ScenePreviewForm", some([] { return std::make_unique<ScenePreviewForm>(); })},
            {"ProjectCfgForm", some([this] {
                 return std::make_unique<plans::ProjectCfgForm>(planRoot, true, true, planContext);
             })},
            {"ProjectItemForm",
             some([this] { return std::make_unique<plans::ProjectItemForm>(plan, planContext); })},
            {"SysSceneExtraCmdsForm", some([] {
                 return std::make_unique<plans::SysSceneExtraCmdsForm>(QStringList{QStringLiteral("A1 B2")});
             })},
            {"StepRowsForm", some([this] {
                 return std::make_unique<plans::StepRowsForm>(plans::StepTable::DecoderMode,
                                                              QStringList{}, planContext);
             })},
            {"MatrixCycleCfgForm", some([this] {
                 return std::make_unique<plans::MatrixCycleCfgForm>(plans::ProjectMatrixCycleItem(),
                                                                    planContext);
             })},
            {"MatrixSceneAdvEditForm", some([this] {
                 return std::make_unique<plans::MatrixSceneAdvEditForm>(ComType::ctMatrixVga,
                                                                        QStringList{}, planContext);
             })},
            // Controller settings.
            {"FrmCombSet", some([this] { return std::make_unique<FrmCombSet>(*comb, *link); })},
            // Opened without a controller (demo mode): the pages built at once on what the
            // console stores, and the note that there is nothing to read.
            {"FrmCombSet.demo", some([this] { return madeOffline(*magr, [this] {
                 return std::make_unique<FrmCombSet>(*comb, *link); }); })},
            {"FrmCombSet2", some([] { return std::make_unique<FrmCombSet2>(getIniSetting()); })},
            {"FrmResolution",
             some([] { return std::make_unique<FrmResolution>(0, Resulation{}, true, nullptr); })},
            {"FrmSTest", some([this] {
                 return std::make_unique<FrmSTest>(*magr, 1, 1920, 1080, QStringLiteral("60"), 0,
                                                   &getIniSetting().resolutions());
             })},
            {"FrmIOSet", some([this] {
                 IOSettingOptions o;
                 // Fixed answers take the place of the account check and the machine's port list,
                 // so the form looks the same whoever runs the test and whatever ports exist.
                 o.isAdmin = [] { return true; };
                 o.serialPorts = [] { return QStringList{QStringLiteral("ttyS0")}; };
                 return std::make_unique<FrmIOSet>(*magr, getIniSetting(), o);
             })},
            {"OutComCfgForm",
             some([] { return std::make_unique<OutComCfgForm>(1, QStringLiteral("9600")); })},
            {"OutChlCfgForm", some([this] {
                 OutChlCfgForm::Walls walls;
                 // One wall of 2 by 2 and three walls of size zero, so the form is built with both
                 // a used and unused walls.
                 walls.rows = {2, 0, 0, 0};
                 walls.columns = {2, 0, 0, 0};
                 return std::make_unique<OutChlCfgForm>(walls, *link);
             })},
            {"FrmSmallScr", some([this] {
                 // The callback does nothing: the form can be built and pressed without changing
                 // the monitors.
                 return std::make_unique<FrmSmallScr>(*monitorWall, [](int, int, int, QWidget*) {});
             })},
            {"FrmSmallScrCustom", some([this] {
                 return std::make_unique<FrmSmallScrCustom>(monitorIni, *monitorWall);
             })},
            {"FrmYxCombSet", some([this] { return std::make_unique<FrmYxCombSet>(*led, *link); })},
            {"FrmYxCombSet.demo", some([this] { return madeOffline(*magr, [this] {
                 return std::make_unique<FrmYxCombSet>(*led, *link); }); })},
            {"VXDeviceInfoForm", some([this] {
                 return std::make_unique<VXDeviceInfoForm>(deviceInfo, DeviceInfoNames());
             })},
            {"FrmReadDDR3Status",
             some([this] { return std::make_unique<FrmReadDDR3Status>(*magr); })},
            {"FrmSetupBackground",
             some([this] { return std::make_unique<FrmSetupBackground>(*magr, 1); })},
            {"FrmNetBackground",
             some([] { return std::make_unique<FrmNetBackground>(NetBackgroundValues{}); })},
            {"FrmNetBackground.nothingRead",
             some([] { return std::make_unique<FrmNetBackground>(std::nullopt); })},
            {"FrmEDIDModify", some([] { return std::make_unique<FrmEDIDModify>(); })},
            {"VXPreviewCfgForm2", some([] {
                 return std::make_unique<VXPreviewCfgForm2>(QList<PreviewRecord>{}, true, 3,
                                                            PreviewDisplayValues{}, PreviewCodecDialogs{});
             })},
            {"VXPreviewCfgForm2.nothingRead", some([] {
                 auto form = std::make_unique<VXPreviewCfgForm2>(
                     QList<PreviewRecord>{}, true, 3, PreviewDisplayValues{}, PreviewCodecDialogs{});
                 // This state is not reached by the constructor; it has to be asked for on the
                 // finished form, before its texts are collected.
                 form->showNothingToRead();
                 return form;
             })},
            {"FrmVeltrix", some([] {
                 // The callback returns 0 at once and never calls the completion function it is
                 // given, so whatever the form hands over stays unanswered.
                 return std::make_unique<FrmVeltrix>(VeltrixSet{}, 2, 2, [](const QByteArray&, int*, std::function<void(bool)>) { return 0; });
             })},
            {"FrmVideoP",
             some([this] { return std::make_unique<FrmVideoP>(*magr, 1, VideoParams{}); })},
            {"FrmMonitorV", some([this] {
                 return std::make_unique<FrmMonitorV>(*magr, 1, 0, ParamValues(8, 0));
             })},
            {"FrmMVideoQuad", some([this] {
                 return std::make_unique<FrmMVideoQuad>(*magr, 1, 0, ParamValues(8, 0), ParamValues(8, 0));
             })},
            {"FrmMonitorV3", some([this] {
                 return std::make_unique<FrmMonitorV3>(*magr, 1, 0, MonitorVideo3Params{});
             })},
            {"FrmVgaP", some([this] {
                 return std::make_unique<FrmVgaP>(*magr, 1, ParamValues(8, 0), VgaColour{}, true);
             })},
            {"FrmVga2P", some([this] {
                 return std::make_unique<FrmVga2P>(*magr, 1, ParamValues(8, 0), VgaColour{}, ParamValues(8, 0));
             })},
            // Sources and their lists.
            {"VXInputMapForm", some([] {
                 return std::make_unique<VXInputMapForm>(QList<ChannelData*>{}, InputMapChoices{});
             })},
            {"VXInputSrcSelForm", some([] {
                 return std::make_unique<VXInputSrcSelForm>(QStringLiteral("DVI"), QList<InputSrcWindow>{});
             })},
            {"InputSrcForm", some([this] {
                 return std::make_unique<InputSrcForm>(inputs, available, PanelListHooks{});
             })},
            {"VXBaseMapCfgForm", some([] {
                 return std::make_unique<VXBaseMapCfgForm>(QStringList{}, QStringList{},
                                                           std::array<QString, 4>{});
             })},
            {"VXBaseMapCfgForm.nothingRead", some([] {
                 auto form = std::make_unique<VXBaseMapCfgForm>(QStringList{}, QStringList{},
                                                                std::array<QString, 4>{});
                 // As with the preview form, the note about having nothing to read is put up after
                 // construction and is checked as a variant with its own texts.
                 form->showNothingToRead();
                 return form;
             })},
            {"VXImportNamesForm", some([this] {
                 return std::make_unique<VXImportNamesForm>(importNames, QStringList{QStringLiteral("In 1")});
             })},
            {"VNCClientsForm",
             some([this] { return std::make_unique<VNCClientsForm>(vncClients); })},
            {"ExtToolsCfgForm",
             some([] { return std::make_unique<ExtToolsCfgForm>(QStringList{}); })},
            {"IPMgrForm",
             some([] { return std::make_unique<IPMgrForm>(std::vector<ControllerIp>{}); })},
            {"JoystickCfgForm", some([] {
                 // The callback opens nothing and answers false, so the form is never held up by a
                 // further dialog.
                 return std::make_unique<JoystickCfgForm>(MatrixSet{}, [](MatrixComSet&, QWidget*) { return false; });
             })},
            // Matrices and display walls.
            {"MatrixCfgDialog",
             some([] { return std::make_unique<MatrixCfgDialog>(getIniSetting()); })},
            {"MatrixCfg2Dialog", some([] {
                 return std::make_unique<MatrixCfg2Dialog>(getIniSetting(), ComType::ctMatrixVga,
                                                           ComType::ctMatrixVga);
             })},
            {"MatrixComCfgDialog", some([] {
                 return std::make_unique<MatrixComCfgDialog>(ComType::ctMatrixVga, QString(), 1, 16,
                                                             MatrixComSet{});
             })},
            {"MatrixComCfgDialog.expanded", some([] {
                 auto d = std::make_unique<MatrixComCfgDialog>(ComType::ctMatrixVga, QString(), 1,
                                                               16, MatrixComSet{});
                 d->toggleLoginGroup();  // the login fields shown: the toggle reads "<<"
                 return d;
             })},
            {"MatrixSceneEditDialog", some([] {
                 return std::make_unique<MatrixSceneEditDialog>(QStringList{QStringLiteral("1=2")});
             })},
            {"ClearOneNamesDialog",
             some([] { return std::make_unique<ClearOneNamesDialog>(1, 8); })},
            {"WallPanelSettingsDialog", some([this] {
                 return std::make_unique<WallPanelSettingsDialog>(large, 2, 3, QString());
             })},
            {"WallLinkDialog",
             some([this] { return std::make_unique<WallLinkDialog>(large, 2, 3); })},
            {"WallValueListDialog", some([] {
                 return std::make_unique<WallValueListDialog>(WallValueListDialog::Kind::Addresses,
                                                              QStringList{QStringLiteral("1")});
             })},
            // Network codecs and their sources.
            {"DecoderSourceForm", some([this] {
                 return std::make_unique<codecs::DecoderSourceForm>(catalogue, &profiles, servers,
                                                                    ini.get(), root.path());
             })},
            {"BatchAddDialog",
             some([this] { return std::make_unique<codecs::BatchAddDialog>(&profiles); })},
            {"SourceChoiceDialog",
             some([] { return std::make_unique<codecs::SourceChoiceDialog>(); })},
            {"ImportMappingDialog", some([this] {
                 return std::make_unique<codecs::ImportMappingDialog>(
                     QStringList{QStringLiteral("name"), QStringLiteral("ip")}, &profiles);
             })},
            {"MediaServerDlg",
             some([this] { return std::make_unique<MediaServerDlg>(ini.get(), adapters); })},
            {"SystemSetForm",
             some([] { return std::make_unique<codecs::SystemSetForm>(false, false, true); })},
            {"DecoderCfgForm",
             some([] { return std::make_unique<codecs::DecoderCfgForm>(QByteArray(), true); })},
            {"DecordAblityConfigForm", some([] {
                 return std::make_unique<codecs::DecordAblityConfigForm>(QStringList{}, QStringList{});
             })},
            {"IpAddEditDlg", some([box] {
                 return std::make_unique<codecs::IpAddEditDlg>(box, QStringLiteral("255.0.0.0"));
             })},
            {"ExtraAddressDlg", some([target, env] {
                 return std::make_unique<codecs::ExtraAddressDlg>(target, env, codecs::BoxDialogHooks{});
             })},
            {"BoxSettingsDlg", some([target, env] {
                 codecs::BoxSettingsArgs args;
                 args.target = target;
                 return std::make_unique<codecs::BoxSettingsDlg>(args, env);
             })},
            {"VideoParamDlg", some([box, env] {
                 return std::make_unique<codecs::VideoParamDlg>(box, 1, 2, 0, env);
             })},
            {"OsdParamDlg",
             some([box, env] { return std::make_unique<codecs::OsdParamDlg>(box, 1, env); })},
            {"MultiCastDlg", some([target, env] {
                 return std::make_unique<codecs::MultiCastDlg>(target, 1, env);
             })},
            {"BoxLogViewer", some([box, env] {
                 return std::make_unique<codecs::BoxLogViewer>(box, env, codecs::BoxDialogHooks{});
             })},
            {"SynCycleEditor",
             some([] { return std::make_unique<codecs::SynCycleEditor>(codecs::SynCycleArgs{}); })},
            {"BoxUserForm", some([box] {
                 codecs::BoxAccountOptions o;
                 o.boxIP = box;
                 o.port = 1;
                 return std::make_unique<codecs::BoxUserForm>(o);
             })},
            {"PreLikeCfgForm",
             some([] { return std::make_unique<codecs::PreLikeCfgForm>(QStringList{}); })},
            {"EncoderRelationForm", some([this] {
                 auto form = std::make_unique<codecs::EncoderRelationForm>(
                     encoderCard,
                     QList<codecs::RelationInput>{{1, 0, 1, QStringLiteral("VGA-1"), {}}},
                     codecs::EncoderRelationOptions{});
                 // The outputs are read from the card only on this call; without it the texts of
                 // the output rows would escape the checks.
                 form->loadOutputs();
                 return form;
             })},
            // Alarms.
            {"AlarmConfigDialog", some([] {
                 return std::make_unique<alarms::AlarmConfigDialog>(alarms::AlarmConfig{},
                                                                    alarms::AlarmDialogContext{});
             })},
            {"AlarmVideoPopup",
             some([] { return std::make_unique<alarms::AlarmVideoPopup>(nullptr); })},
            // Keyboard-mouse extenders.
            {"ExtenderWindow", some([] {
                 extender::ExtenderWindowOptions o;
                 // The fixture's settings are narrowed to one loopback address as the broadcast
                 // target, so a search started by the window stays on this machine.
                 o.settings = extender::test::testSettings(1);
                 o.settings.broadcastAddresses = {QStringLiteral("127.0.0.139")};
                 o.settings.tftpPort = 0;
                 return std::make_unique<extender::ExtenderWindow>(o);
             })},
            {"GeneralConfigDialog", some([this] {
                 return std::make_unique<extender::GeneralConfigDialog>(*boxJobs, QStringLiteral("127.0.0.101"),
                                                                        QStringLiteral("d1"), extender::kTxBox);
             })},
            {"IpEditDialog",
             some([] { return std::make_unique<extender::IpEditDialog>(extender::NetParam{}); })},
            {"NetParamDialog", some([this] {
                 return std::make_unique<extender::NetParamDialog>(*boxJobs, extender::NetParam{},
                                                                  extender::kRxBox);
             })},
            {"BoxUserDialog", some([this] {
                 return std::make_unique<extender::BoxUserDialog>(*boxJobs, QStringLiteral("127.0.0.101"),
                                                                  boxUsers);
             })},
            {"BusinessLinkDialog", some([this] {
                 return std::make_unique<extender::BusinessLinkDialog>(
                     *boxJobs, extender::BoxRecord{}, QStringLiteral("127.0.0.102"), QString(), QString());
             })},
            {"AccountDialog",
             some([] { return std::make_unique<extender::AccountDialog>(QString(), QString()); })},
            // Remote control, backup, standby.
            {"WebServerForm", some([this] {
                 // The server object belongs to the fixture and the form is given no second object
                 // to work with; only its own texts and buttons matter here.
                 return std::make_unique<remote::WebServerForm>(webServer, nullptr, remote::WebFormSettings{}, true);
             })},
            {"BackupCfgForm",
             some([] { return std::make_unique<backup::BackupCfgForm>(0, true, false); })},
            {"BackupCfgForm.restore",
             some([] { return std::make_unique<backup::BackupCfgForm>(0, true, true); })},
            {"TimeScheduleForm", some([this] {
                 // The check passed in always agrees, so pressing OK is not stopped by a refusal
                 // from outside the form. The two standby forms below are set up the same way.
                 return std::make_unique<backup::TimeScheduleForm>(schedule, [] { return true; });
             })},
            {"HotStandbyConfigForm", some([this] {
                 return std::make_unique<backup::HotStandbyConfigForm>(standby, [] { return true; });
             })},
            {"HotStandbySwitchForm", some([this] {
                 return std::make_unique<backup::HotStandbySwitchForm>(standby,
                                                                       [](const QString&) { return true; });
             })},
            {"DataSyncForm",
             some([] { return std::make_unique<backup::DataSyncForm>(backup::SyncHooks{}); })},
            {"DataSync2Form", some([] {
                 return std::make_unique<backup::DataSync2Form>(backup::Sync2Hooks{}, false, QString());
             })},
        };
        return out;
    }

    // The order counts. The base class provides `root` and `magr`, the language is set before a
    // window is built, and the objects the dialogs refer to exist before dialogs() is called at
    // the end.
    void SetUp() override {
        test::SettingsTest::SetUp();
        // A folder that holds no languages: texts then come from the program itself, which is the
        // state builtInTexts has to record.
        getLangManager().setLanguagePath(root.file(QStringLiteral("NoLang")));
        // As at start without languages: the built-in Chinese texts, Qt's own ones too.
        getLangManager().selectStartLanguage(2052);
        users = std::make_unique<UserMgr>(UserMgr::defaultFileName(), UserMgr::Defaults{});
        link = std::make_unique<CtrlLink>(*magr, magr.get());
        comb = std::make_unique<CombSetup>(getIniSetting(), 2, 64);
        led = std::make_unique<LedSetup>(getIniSetting());
        monitorWall = std::make_unique<WndMgr>();
        // The monitor dialogs draw on a wall canvas, so it is given a size of 1920 x 1080 before
        // they see it.
        WallSetup wallSetup;
        wallSetup.combWidth = 1920;
        wallSetup.combHeight = 1080;
        monitorWall->setupWall(wallSetup);
        // Made before the scene model, which is constructed on it.
        ini = std::make_unique<EncryptIniFile>(root.file(QStringLiteral("Config.ini")), false);
        sceneModel = std::make_unique<SceneManagerModel>(1, sceneNames, *ini);
        boxJobs = std::make_unique<extender::BoxJobs>(extender::test::testSettings(1));
        // Builds each dialog once and keeps all its texts, not only the Chinese ones. The window
        // is a temporary and is gone at the end of the statement, so no two of them are alive
        // together here.
        for (const ConsoleDialog& d : dialogs())
            builtInTexts.insert(QString::fromLatin1(d.name), formShownTexts(d.make().get(), false));
    }

    // Makes and shows each dialog in Chinese and then in English (the shipped language files)
    // and hands it to `check` with the language's code; a dialog that is no window of its own
    // is shown as a dialog of `parent` when one is given.
    void forEachShownInEitherLanguage(
        const std::function<void(int code, const ConsoleDialog&, QWidget& form)>& check,
        QWidget* parent = nullptr) {
        // The language is chosen before the windows are made, so forms that read their texts only
        // while being built are covered as well.
        LangMgr& manager = getLangManager();
        manager.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
        for (const int code : {2052, 1033}) {
            // A failed assertion leaves only this helper; the calling test goes on after the call.
            ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(code)));
            for (const ConsoleDialog& d : dialogs()) {
                // Destroyed at the end of each round, which also takes it off `parent` again, so
                // the parent does not gather dialogs and the check sees one window at a time.
                const std::unique_ptr<QWidget> form = d.make();
                // setParent() hides a widget and gives it new window flags, so this has to come
                // before show().
                if (parent && !form->isWindow())
                    form->setParent(parent, Qt::Dialog);
                form->show();
                // The check runs while the window is on the screen, since sizes and positions are
                // settled only once it has been shown.
                check(code, d, *form);
                form->hide();
            }
        }
    }

    // The Chinese texts the form shows, less names that are no texts: the matrix makers and
    // the product's title the edition gives.
    QStringList chineseTextsShown(QWidget* form) const {
        QStringList shown = formShownTexts(form);
        shown.removeIf([this](const QString& t) {
            // Cuts the object's name off at the first ": " and keeps the rest whole, further
            // separators included: "lblNote: A: B" becomes "A: B".
            const QString text = t.section(QStringLiteral(": "), 1);
            // The whole text has to be such a name; a sentence that merely contains one still
            // counts as Chinese text.
            return matrixMakers.contains(text) || text == applicationTitle();
        });
        return shown;
    }

    // An edition with nothing filled in, so the about box shows its own default texts.
    const OEMConfig edition;
    // Makers' names of the matrix protocols: names, not texts to translate.
    const QStringList matrixMakers = protocolChoiceItems();
    // Each dialog's texts without a language.
    QHash<QString, QStringList> builtInTexts;
    // These are pointers because they can only be made in SetUp(), once the base fixture is ready;
    // the members held by value need nothing from it.
    std::unique_ptr<UserMgr> users;
    std::unique_ptr<CtrlLink> link;
    std::unique_ptr<CombSetup> comb;
    std::unique_ptr<LedSetup> led;
    std::unique_ptr<WndMgr> monitorWall;  // the canvas whose monitors the monitor dialogs set up
    IniFile monitorIni;
    std::unique_ptr<EncryptIniFile> ini;
    SceneNameList sceneNames;
    // Declared after sceneNames and ini, on which it is built: members are destroyed in reverse
    // order, so the model goes before the things it refers to.
    std::unique_ptr<SceneManagerModel> sceneModel;
    plantest::FakePlanContext planContext;
    plans::ProjectGroup planRoot;
    plans::Project plan;
    SilentDeviceInfo deviceInfo;
    // Both input trees stay empty, so the source forms show just their own captions and no names
    // of inputs.
    InputRoot inputs;
    InputRoot available;
    // Equal to the one name the import dialog is given as its present list.
    QStringList importNames{QStringLiteral("In 1")};
    VNCClientMgr vncClients;
    LargeConfig large;
    codecs::DecSourceMgr catalogue;
    codecs::DecSrcFactoryMgr profiles;
    codecs::StrmMediaSrvMgr servers;
    NoAdapters adapters;
    OneEncoderCard encoderCard;
    std::unique_ptr<extender::BoxJobs> boxJobs;
    extender::BoxUserStore boxUsers;
    remote::WebControlServer webServer;
    TimeSheduleConfig schedule;
    HotStandbyConfig standby;
};

}  // namespace console_dialogs_test

using console_dialogs_test::ConsoleDialog;
using console_dialogs_test::ConsoleDialogs;

using console_dialogs_test::TranslationNameOf;

namespace {

// Works in two steps: first the text entries of all translatable forms are gathered with the
// built-in texts in force, then each shipped language file is searched for them. The result is one
// list per language, printed as the keys to add.
TEST_F(ConsoleDialogs, ShippedLanguagesHoldEveryDialogText) {
    std::vector<TextEntry> entries;
    for (const ConsoleDialog& d : dialogs()) {
        const std::unique_ptr<QWidget> form = d.make();
        // Translatable forms look their texts up whenever the language changes; the others
        // are made in the language chosen.
        if (auto* translatable = qobject_cast<CnTranslateForm*>(form.get())) {
            // The entries are looked up under the form's key prefix, which is the form's own
            // translation name and can differ from the name used in the dialog list.
            for (TextEntry& e : formTextEntries(form.get(), TranslationNameOf::of(*translatable)))
                entries.push_back(std::move(e));
        }
        // A label shows "&" as is unless it names the editor the shortcut goes to.
        for (const QLabel* label : form->findChildren<QLabel*>()) {
            // A doubled "&&" stands for one visible ampersand and is taken out first. "A && B"
            // therefore passes, while "&Name" passes only if the label has a buddy or is rich
            // text.
            const QString text = QString(label->text()).remove(QStringLiteral("&&"));
            EXPECT_TRUE(!text.contains(u'&') || label->buddy() || Qt::mightBeRichText(label->text()))
                << d.name << " shows \"" << label->text().toStdString() << "\"";
        }
    }
    for (const test::ShippedLanguage& s : test::shippedLanguages()) {
        // Each file is checked against the complete list, so one run reports the gaps of all
        // languages together.
        const QStringList missing = missingFormTexts(entries, s.file);
        EXPECT_TRUE(missing.isEmpty())
            << "lang/" << s.folder << "/Veltrix.txt lacks " << missing.size()
            << " of the dialog texts; add a line \"<text>=<" << s.folder << " text>\" for each:\n"
            << missing.join(QStringLiteral("\n")).toStdString();
    }
}

// Tests two things per dialog: made with English chosen it shows no Chinese, and, if it can be
// translated while open, it returns to exactly its built-in Chinese after going to English and
// back.
TEST_F(ConsoleDialogs, ShowNoChineseWithEnglishChosenAndChineseAgainAfterASwitchBack) {
    LangMgr& manager = getLangManager();
    manager.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
    const int english = manager.indexOfLanguage(1033);
    const int chinese = manager.indexOfLanguage(2052);
    // Checked up front, so an unknown language ends the test here with a clear reason instead of
    // failing for each dialog.
    ASSERT_GE(english, 0);
    ASSERT_GE(chinese, 0);
    for (const ConsoleDialog& d : dialogs()) {
        ASSERT_TRUE(manager.setCurrentIndex(english));
        {
            // Lives in a block of its own, so the English window is gone before the language
            // changes; the switch is then tested on the second window alone.
            const std::unique_ptr<QWidget> form = d.make();
            const QStringList shown = chineseTextsShown(form.get());
            EXPECT_TRUE(shown.isEmpty()) << d.name << " shows Chinese in English:\n  "
                                         << shown.join(QStringLiteral("\n  ")).toStdString();
        }
        // A form open while the language changes follows it there and back.
        ASSERT_TRUE(manager.setCurrentIndex(chinese));
        const std::unique_ptr<QWidget> form = d.make();
        // Only forms of this class take part in the comparison, as the others get their texts when
        // they are made and do not change while open.
        if (qobject_cast<CnTranslateForm*>(form.get())) {
            ASSERT_TRUE(manager.setCurrentIndex(english));
            ASSERT_TRUE(manager.setCurrentIndex(chinese));
            // The expected texts were recorded without a language file, so this also holds the
            // shipped Chinese file to the wording built into the program.
            EXPECT_EQ(formShownTexts(form.get(), false), builtInTexts.value(QString::fromLatin1(d.name)))
                << d.name;
        }
    }
}

// A window the console keeps open beside the main window (a tool window, a pop-up: shown
// without a loop of its own, so the operator can switch the language meanwhile) shows no
// Chinese in English after the switch, and its Chinese again after the switch back. The
// other dialogs hold the main window while open (exec or open), and the countdown before the
// screens power disables it.
TEST_F(ConsoleDialogs, AWindowOpenBesideTheMainWindowFollowsALanguageSwitch) {
    // Kept by hand: a new window that stays open beside the main one has to be added here as well
    // as to dialogs().
    const QStringList besideTheMainWindow{QStringLiteral("ComMonitorForm"),
                                          QStringLiteral("AlarmVideoPopup"),
                                          QStringLiteral("DataSyncForm")};
    LangMgr& manager = getLangManager();
    manager.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
    const int english = manager.indexOfLanguage(1033);
    const int chinese = manager.indexOfLanguage(2052);
    ASSERT_GE(english, 0);
    ASSERT_GE(chinese, 0);
    int checked = 0;
    for (const ConsoleDialog& d : dialogs()) {
        if (!besideTheMainWindow.contains(QString::fromLatin1(d.name)))
            continue;
        ++checked;
        ASSERT_TRUE(manager.setCurrentIndex(chinese));
        const std::unique_ptr<QWidget> form = d.make();
        // Shown before the texts are read, so that what a form sets up on being shown is part of
        // the state it has to return to.
        form->show();
        const QStringList before = formShownTexts(form.get(), false);
        ASSERT_TRUE(manager.setCurrentIndex(english));
        // Unlike the test before, this one makes no exception for windows of another class: each
        // listed window has to follow the switch, by whatever means.
        const QStringList shown = chineseTextsShown(form.get());
        EXPECT_TRUE(shown.isEmpty()) << d.name << " stays Chinese after the switch:\n  "
                                     << shown.join(QStringLiteral("\n  ")).toStdString();
        ASSERT_TRUE(manager.setCurrentIndex(chinese));
        // Compared with the same window's earlier texts, not with builtInTexts, because those were
        // taken from a window that had not been shown.
        EXPECT_EQ(formShownTexts(form.get(), false), before) << d.name;
        form->hide();
    }
    // Guards the list of names: if an entry in dialogs() were renamed, it would be skipped
    // silently and the count would be 2 instead of 3.
    EXPECT_EQ(checked, besideTheMainWindow.size());
}

}  // namespace

// Every dialog and tool window opens inside the available area of a 1366x768 screen, with its
// OK or closing buttons on the screen, not scrolled away, in Chinese and in English.
TEST_F(ConsoleDialogs, EveryOneFitsTheAvailableAreaOfA1366x768Screen) {
    // Where the test screen cannot be given this size, the test ends without checking anything.
    if (!test::onOffscreenScreen(QSize(1366, 768)))
        return;
    // Has to be in place before the first window is shown, since the windows are measured right
    // after they appear.
    installWindowFitting();  // as the console does when it starts
    // The available area can be smaller than the screen, as it leaves out space reserved by the
    // system.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget parent;
    // Stands for the main window: dialogs that are no windows of their own are shown as its
    // dialogs and are placed in relation to it.
    parent.setGeometry(0, 0, 1366, 740);
    parent.show();
    forEachShownInEitherLanguage(
        [&](int code, const ConsoleDialog& d, QWidget& form) {
            // The frame geometry includes the title bar and borders, so a dialog whose content
            // fits but whose title bar sticks out is reported.
            const QRect frame = form.frameGeometry();
            EXPECT_TRUE(available.contains(frame))
                << d.name << " (" << code << "): frame " << frame.width() << "x" << frame.height()
                << " at " << frame.x() << "," << frame.y();
            for (const QAbstractButton* b : form.findChildren<QAbstractButton*>()) {
                const QString name = b->objectName();
                // Only buttons that close a dialog are looked at: those named btnOK or btnCancel
                // and all that sit in a button box. Hidden ones are passed over, as a form may
                // keep a button it does not offer.
                if (!b->isVisibleTo(&form) ||
                    !(name == QLatin1String("btnOK") || name == QLatin1String("btnCancel") ||
                      qobject_cast<const QDialogButtonBox*>(b->parentWidget())))
                    continue;
                // Translated to screen coordinates, because the available area is given in them.
                // On a screen 1366 wide a button at x = 1300 that is 80 wide ends at 1379 and
                // fails.
                const QRect face(b->mapToGlobal(QPoint(0, 0)), b->size());
                bool scrolled = false;
                // Climbs from the button towards the form and notes a scroll area on the way.
                // Inside one the button could be scrolled out of sight even if it is visible now;
                // the form itself is not counted.
                for (const QWidget* p = b->parentWidget(); p && p != &form; p = p->parentWidget())
                    scrolled = scrolled || qobject_cast<const QAbstractScrollArea*>(p);
                // Whole: not cut by the dialog's edge or by a box too small for it.
                const bool whole = b->visibleRegion().boundingRect() == b->rect();
                EXPECT_TRUE(available.contains(face) && !scrolled && whole)
                    << d.name << " (" << code << "): " << name.toStdString() << " at "
                    << face.x() << "," << face.y();
            }
        },
        &parent);
}

namespace {

// The widgets of a shown form whose one-line caption is wider than the room it was given, with
// the caption and the widths.
QStringList cutCaptions(const QWidget* form) {
    // Runs over labels, buttons, group boxes and read-only fields, since each kind has a different
    // idea of how much room its text gets. The form must have been shown, or the widths are not
    // yet those the operator sees.
    QStringList out;
    // Reports a caption only if it needs more than it has: 100 px needed in 100 px is fine, 101 px
    // is reported. Captions of blanks are ignored.
    const auto check = [&out](const QWidget* w, const QString& caption, int needed, int room) {
        if (!caption.trimmed().isEmpty() && needed > room)
            out << QStringLiteral("%1 \"%2\" needs %3 px, has %4")
                       .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                      : w->objectName(),
                            caption)
                       .arg(needed)
                       .arg(room);
    };
    for (const QLabel* l : form->findChildren<QLabel*>()) {
        // Wrapped, rich, multi-line and picture labels are left out, because the width of one line
        // of plain text says nothing about whether they fit.
        if (!l->isVisibleTo(form) || l->wordWrap() || Qt::mightBeRichText(l->text()) ||
            !l->pixmap().isNull() || l->text().contains(u'\n'))
            continue;
        // Drops an ampersand that is not followed by another one, so the width is that of the
        // drawn text: "&Name" is measured as "Name", and "A && B" as "A & B".
        const QString text = QString(l->text()).remove(QRegularExpression(QStringLiteral("&(?!&)")));
        check(l, text, l->fontMetrics().horizontalAdvance(text), l->contentsRect().width());
    }
    for (const QAbstractButton* b : form->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(form) || b->text().isEmpty() || b->text().contains(u'\n'))
            continue;
        const QString text = QString(b->text()).remove(QRegularExpression(QStringLiteral("&(?!&)")));
        // Check boxes and radio buttons are measured by their size hint, which includes the
        // indicator and its gap. Push buttons get a fixed 8 px on top of the text; other buttons,
        // such as tool buttons, are not measured.
        if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b))
            check(b, text, b->sizeHint().width(), b->width());
        else if (qobject_cast<const QPushButton*>(b))  // its text and the frame's margins
            check(b, text, b->fontMetrics().horizontalAdvance(text) + 8, b->width());
    }
    for (const QGroupBox* g : form->findChildren<QGroupBox*>()) {
        if (!g->isVisibleTo(form))
            continue;
        // The title does not start at the very edge of the box, so 16 px are added: a title of 100
        // px asks for a box at least 116 px wide.
        check(g, g->title(), g->fontMetrics().horizontalAdvance(g->title()) + 16, g->width());
    }
    // A read-only field shows a value the operator reads there (a link, an address): whole,
    // within the field's frame and its text margins.
    for (const QLineEdit* e : form->findChildren<QLineEdit*>()) {
        // Editable fields are left out because their text may be longer than the field and can be
        // scrolled. A field with another echo mode does not draw its text as it is, so its width
        // would mean nothing.
        if (!e->isVisibleTo(form) || !e->isReadOnly() || e->echoMode() != QLineEdit::Normal)
            continue;
        // The frame's width comes from the widget's style, so the result follows the style in use;
        // a field without a frame loses nothing here.
        const int frame = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
        const QMargins margins = e->textMargins();
        // The room is what remains inside both frame sides, another 4 px and the text margins. A
        // field 200 px wide with a frame of 2 px and no margins has 200 - 4 - 4 = 192 px.
        check(e, e->text(), e->fontMetrics().horizontalAdvance(e->text()),
              e->width() - 2 * frame - 4 - margins.left() - margins.right());
    }
    return out;
}

}  // namespace

// Captions, check boxes, buttons and read-only fields show their whole text in Chinese and in
// English.
TEST_F(ConsoleDialogs, CaptionsAreShownWholeInEitherLanguage) {
    // The screen size affects the result: window fitting may make a dialog smaller, and its
    // captions have to stay whole then too.
    if (!test::onOffscreenScreen(QSize(1366, 768)))
        return;
    installWindowFitting();
    // No parent is passed, so each window is shown just as its maker created it.
    forEachShownInEitherLanguage([](int code, const ConsoleDialog& d, QWidget& form) {
        const QStringList cut = cutCaptions(&form);
        EXPECT_TRUE(cut.isEmpty()) << d.name << " (" << code << ") cuts:\n  "
                                   << cut.join(QStringLiteral("\n  ")).toStdString();
    });
}

namespace {

// A dialog's closing buttons as its code makes them: the row "确定(&O)" / "取消(&C)", buttons
// named so or captioned so in the built-in language, and a button box's accept and reject
// buttons.
struct ClosingButtons {
    // Either pointer stays null when no such button is found. The buttons belong to the form, so
    // the pair is of use only while the form lives.
    QAbstractButton* ok = nullptr;
    QAbstractButton* cancel = nullptr;
};

// Looks at the visible push buttons in turn and keeps the first match for each of the two roles,
// by object name, by Chinese caption or by role in a button box. The captions match only in the
// built-in language, which is why the test using it does not select another one.
ClosingButtons closingButtonsOf(QWidget& form) {
    ClosingButtons found;
    for (QAbstractButton* b : form.findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QPushButton*>(b) || !b->isVisibleTo(&form))
            continue;
        const QString name = b->objectName();
        // Takes the shortcut out of the caption, with its brackets if there are any: "确定(&O)"
        // becomes "确定".
        const QString caption = QString(b->text()).remove(QRegularExpression(QStringLiteral("\\(?&.\\)?"))).trimmed();
        // A button outside a button box keeps the invalid role, which matches neither accept nor
        // reject, so only its name or caption can identify it.
        QDialogButtonBox::ButtonRole role = QDialogButtonBox::InvalidRole;
        if (auto* box = qobject_cast<QDialogButtonBox*>(b->parentWidget()))
            role = box->buttonRole(b);
        // The name for OK is compared without regard to case, so "btnOk" counts too; the name for
        // Cancel has to match exactly.
        if (!found.ok && (name.compare(QLatin1String("btnOK"), Qt::CaseInsensitive) == 0 ||
                          caption == QStringLiteral("确定") || role == QDialogButtonBox::AcceptRole))
            found.ok = b;
        else if (!found.cancel && (name == QLatin1String("btnCancel") || caption == QStringLiteral("取消") ||
                                   role == QDialogButtonBox::RejectRole))
            found.cancel = b;
    }
    return found;
}

// What a dialog tells in its own labels (a reason, a busy state).
QStringList toldInLabels(const QWidget& form) {
    // Hidden labels are left out, so a note that appears changes the list just as a changed text
    // does; the test compares the lists from before and after the click.
    QStringList out;
    for (const QLabel* l : form.findChildren<QLabel*>()) {
        if (l->isVisibleTo(&form))
            out << l->text();
    }
    return out;
}

}  // namespace

// Every dialog that shows OK and Cancel closes on either: Cancel rejects it, OK accepts it
// through the dialog's own accept() (where a dialog applies what it holds), or stays and says
// why (a message, or a text of its own; a dialog that works off the window says it is busy and
// ends later). The Service dialog once built its row and connected neither button.
TEST_F(ConsoleDialogs, OkAndCancelCloseEveryDialog) {
    // Takes the place of the real message boxes: a dialog that refuses OK with a message leaves an
    // entry in `requests`, and no message box waits for an answer nobody gives. The former service
    // is kept to be put back at the end.
    auto prompts = std::make_shared<test::RecordingPrompts>();
    const std::shared_ptr<PromptService> previous = setPromptService(prompts);
    QStringList withBoth;
    for (const ConsoleDialog& d : dialogs()) {
        // Cancel is tried first and OK second, each on a window of its own, so the outcome of one
        // press cannot influence the other.
        for (const bool ok : {false, true}) {
            const std::unique_ptr<QWidget> form = d.make();
            auto* dialog = qobject_cast<QDialog*>(form.get());
            if (!dialog)
                continue;
            dialog->show();
            const ClosingButtons buttons = closingButtonsOf(*dialog);
            QAbstractButton* pressed = ok ? buttons.ok : buttons.cancel;
            // Dialogs with only one of the two, or neither, are not covered by this rule and are
            // passed over without an error.
            if (!buttons.ok || !buttons.cancel)
                continue;
            // Noted in the OK round only, so each dialog appears once in the list that is checked
            // at the end.
            if (ok)
                withBoth << QString::fromLatin1(d.name);
            int accepts = 0;
            // Connected before the click so that no signal is lost. Counting, instead of keeping a
            // flag, makes it visible when one press accepts the dialog twice.
            QObject::connect(dialog, &QDialog::accepted, [&accepts] { ++accepts; });
            // The prompts of all dialogs go into one list, so only a growth beyond this number
            // belongs to the present click.
            const size_t prompted = prompts->requests.size();
            const QStringList labels = toldInLabels(*dialog);
            // A disabled Cancel is an error, as there must be a way out; a disabled OK is allowed
            // and ends this round in the next step.
            ASSERT_TRUE(pressed->isEnabled() || ok) << d.name << ": Cancel is disabled";
            if (!pressed->isEnabled())
                continue;  // OK waits for something to be chosen
            pressed->click();
            // Cancel has to work at once: no waiting is done here, and the dialog must be hidden,
            // rejected and without an accepted signal as soon as click() returns.
            if (!ok) {
                EXPECT_TRUE(dialog->isHidden()) << d.name << ": Cancel leaves it open";
                EXPECT_EQ(dialog->result(), QDialog::Rejected) << d.name;
                EXPECT_EQ(accepts, 0) << d.name;
                continue;
            }
            // OK may take its time, since some dialogs do their work first. Events keep running
            // for up to ten seconds, and the wait ends at the first sign: the dialog is hidden, a
            // prompt was asked for, or a visible label changed.
            const bool told = QTest::qWaitFor(
                [&] {
                    return dialog->isHidden() || prompts->requests.size() > prompted ||
                           toldInLabels(*dialog) != labels;
                },
                10000);
            EXPECT_TRUE(told) << d.name << ": OK neither closes it nor says why";
            // If the dialog stayed open and gave a reason, that is enough and the result is not
            // looked at. If it closed, it must have been accepted, and exactly once.
            if (dialog->isHidden()) {
                EXPECT_EQ(dialog->result(), QDialog::Accepted) << d.name << ": OK rejects it";
                EXPECT_EQ(accepts, 1) << d.name << ": OK accepts it once";
            }
        }
    }
    // The prompt service is shared by the whole program, so the former one has to return before
    // other tests ask for it.
    setPromptService(previous);
    // The buttons are found however a dialog makes them: its own row, the shared row, a box.
    for (const char* name : {"WebServerForm", "VNCClientsForm", "WallPanelSettingsDialog", "FrmLogin"})
        EXPECT_TRUE(withBoth.contains(QLatin1String(name))) << name << " has no OK and Cancel found";
}
