/*
 * Carries out the main window's commands on wall screens and inputs: titles, screens in use,
 * logos, base maps, EDID files and input properties. The constructor fills unset hooks with the
 * real dialogs, ties actions to handlers and builds the screen menu. A right-click stores the
 * clicked screen, and the title and in-use commands then act on it; commands for one input start
 * from the panels' selection. Logos, base maps and network backgrounds go through readController:
 * one callback talks to the controller, the next takes the result, opens the dialog and sends what
 * was confirmed.
 */
#include "main/shell/window_cells.h"

#include "foundation/app/refused_files.h"
#include "foundation/app/file_io.h"
#include "foundation/config/oem_config.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/input_param_commands.h"
#include "foundation/device/logo_commands.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/edition_texts.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/settings/large_config.h"
#include "foundation/ui/prompt.h"
#include "main/cells/chl_flag_form.h"
#include "main/cells/chl_flags.h"
#include "main/channels/channel_data.h"
#include "main/channels/channel_list.h"
#include "main/connection/controller_info.h"
#include "main/launch/edid_file.h"
#include "main/look/shell_texts.h"
#include "main/rights/rights_checks.h"
#include "main/rights/ui_rules.h"
#include "main/services/not_available.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "main/sources/base_map_cfg_form.h"
#include "main/sources/controller_reads.h"
#include "main/wallops/wall_operations.h"
#include "settings/edid_data.h"
#include "settings/settings_texts.h"
#include "wall/wnd_mgr.h"

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QWidgetAction>
#include <algorithm>

namespace vx {

namespace {

QString notSupportedText() {
    return resText("SDevNotSupport");
}

QString readFailedText() {
    return settings_text::readFailed();
}

}  // namespace

WindowCells::WindowCells(MainWindow& window, DeviceMagr& magr, const ControllerInfo& info,
                         WallOperations& ops, Hooks hooks)
    : QObject(&window),
      window_(window),
      magr_(magr),
      info_(info),
      ops_(ops),
      hooks_(std::move(hooks)) {
    if (!hooks_.askTitle)
        hooks_.askTitle = [this](const QString& current) {
            TextPromptRequest r;
            r.caption = applicationTitleCaption();
            r.label = resText("SInputCellTitle");
            r.text = current;
            r.parent = &window_;
            return askText(r);
        };
    if (!hooks_.editLogo)
        hooks_.editLogo = [this](ChlFlagItem& item, bool& shown) {
            return showChlFlagForm(item, shown, &window_);
        };
    if (!hooks_.showLogoNothingRead)
        hooks_.showLogoNothingRead = [this](const ChlFlagItem& item) {
            showChlFlagFormNothingRead(item, &window_);
        };
    if (!hooks_.editBaseMaps)
        hooks_.editBaseMaps = [this](const QStringList& maps, QStringList& settings) {
            return showBaseMapCfgForm(maps, settings, &window_);
        };
    if (!hooks_.showBaseMapsNothingRead)
        hooks_.showBaseMapsNothingRead = [this] { showBaseMapCfgFormNothingRead(&window_); };
    // Latin-1 maps each byte to one character, so decoding cannot fail and odd bytes reach the
    // EDID check in sendEdid as they are.
    if (!hooks_.readText)
        hooks_.readText = [](const QString& fileName) -> std::optional<QString> {
            const std::optional<QByteArray> bytes = readWholeFile(fileName, kMaxSettingsFileBytes);
            if (!bytes)
                return std::nullopt;
            return QString::fromLatin1(*bytes);
        };
    ops.addDelegateOwner(this);

    // Remembers each name beside setting its handler, so that the destructor can clear exactly
    // these. An action wired past this helper would keep a handler that captures a destroyed
    // object.
    auto wire = [this](const char* name, std::function<void()> handler) {
        window_.actions().setHandler(QString::fromLatin1(name), std::move(handler));
        wired_ << QString::fromLatin1(name);
    };
    wire("actCellTitle", [this] { editCellTitle(); });
    wire("actCellTitleStayOnTop", [this] { toggleTitlesOnTop(); });
    wire("actCellValid", [this] { toggleCellValid(); });
    wire("actTextFlag", [this] { toggleLogoDisplay(); });
    wire("actShowFlag", [this] { showAllLogos(true); });
    wire("actHideFlag", [this] { showAllLogos(false); });
    wire("actInGroud", [this] { editBaseMaps(); });
    wire("actScrProp", [this] { editInputProperties(); });

    // The screen menu: a right-click on a screen outside windows.
    cellMenu_ = new QMenu(&window);
    cellMenu_->setObjectName(QStringLiteral("pmCellMenu"));
    for (const char* name : {"actCellTitle", "actCellValid", "actCellTitleStayOnTop"})
        cellMenu_->addAction(window.action(QString::fromLatin1(name)));
    // Without the hook alphaAction_ and alphaBox_ stay null, which is why prepareCellMenu tests
    // alphaAction_ before it touches either.
    if (hooks_.setAlpha) {
        auto* holder = new QWidget(cellMenu_);
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(8, 2, 8, 2);
        auto* alphaLabel = new QLabel(holder);
        followLanguage(alphaLabel, [alphaLabel] { alphaLabel->setText(shellText("SCellAlpha")); });
        row->addWidget(alphaLabel);
        alphaBox_ = new QSpinBox(holder);
        alphaBox_->setObjectName(QStringLiteral("seAlpha"));
        alphaBox_->setRange(1, 100);
        alphaBox_->setValue(80);
        row->addWidget(alphaBox_);
        alphaAction_ = new QWidgetAction(cellMenu_);
        alphaAction_->setObjectName(QStringLiteral("seAlphaAction"));
        alphaAction_->setDefaultWidget(holder);
        cellMenu_->addAction(alphaAction_);
        // The signal also fires when the program sets the value; alphaUpdating_ keeps the value
        // prepareCellMenu puts in from going out through the hook.
        connect(alphaBox_, &QSpinBox::valueChanged, this, [this](int value) {
            if (!alphaUpdating_)
                hooks_.setAlpha(value);
        });
    }
    // Canvases are connected once, here. A group without a canvas is passed over, and a canvas
    // created later would have no screen menu.
    for (int g = 0; g < CellTitles::kGroups; ++g) {
        WndMgr* c = window.canvas(g);
        if (!c)
            continue;
        connect(c, &WndMgr::wndRightClick, this, [this, c](WndObj* wnd, WndHitType) {
            // In direct mode the display walls' screen menu answers instead.
            if (!wnd && !c->channelMode() && prepareCellMenu(*c, c->mapFromGlobal(QCursor::pos())))
                cellMenu_->popup(QCursor::pos());
        });
    }
}

// Finds the screen, stores it as the clicked one, then brings the menu's tick and box up to date
// with this canvas. Off any screen it returns first, so the screen stored earlier stays.
bool WindowCells::prepareCellMenu(WndMgr& c, QPoint clientPoint) {
    const ScreenAt at = c.screenAtPoint(clientPoint);
    if (!at.found)
        return false;
    // The side that does not apply is set to -1, which makes the commands for it decline. A hit at
    // column 2, row 1 stores (2, 1) and LED -1; on an LED wall the column is the LED index, so it
    // stores (-1, -1) and LED 2.
    if (c.ledWallMode())
        setClickedCell(-1, -1, at.col);
    else
        setClickedCell(at.col, at.row, -1);
    if (QAction* valid = window_.action(QStringLiteral("actCellValid"))) {
        valid->setVisible(!c.ledWallMode());
        valid->setChecked(c.isScreenEnabled(at.col, at.row));
    }
    if (alphaAction_) {
        alphaAction_->setVisible(c.hasBackground());
        // The flag must surround setValue, which emits valueChanged when the value differs. The
        // clamp matches the box's range: an alpha of 0 is shown as 1, while the canvas keeps its 0
        // because nothing is sent back.
        alphaUpdating_ = true;
        alphaBox_->setValue(std::clamp(c.foreAlpha(), 1, 100));
        alphaUpdating_ = false;
    }
    return true;
}

WindowCells::~WindowCells() {
    ops_.removeDelegateOwner(this);
    for (const QString& name : wired_)
        window_.actions().setHandler(name, {});
}

QString WindowCells::applicationTitleCaption() const {
    return window_.windowTitle();
}

// Entry g belongs to group g and is null where the window has no canvas, so whoever walks the
// array must test each entry.
std::array<WndMgr*, CellTitles::kGroups> WindowCells::canvases() const {
    std::array<WndMgr*, CellTitles::kGroups> out{};
    for (int g = 0; g < CellTitles::kGroups; ++g)
        out[size_t(g)] = window_.canvas(g);
    return out;
}

int WindowCells::currentGroup() const {
    return ops_.currentGroup();
}

// Without open device data the titles and the tick stay as they are. The tick has to follow the
// loaded setting because toggleTitlesOnTop takes it as the wanted state: with true loaded but the
// action unticked, the next click would tick it and change nothing.
void WindowCells::loadCellTitles() {
    const EncryptIniFile* data = window_.context().deviceData();
    if (!data)
        return;
    titles_.load(*data, canvases());
    if (QAction* a = window_.action(QStringLiteral("actCellTitleStayOnTop")))
        a->setChecked(titles_.stayOnTop());
}

// With no device data open, a change made by the commands stays in memory and nothing is written.
void WindowCells::saveCellTitles() {
    if (EncryptIniFile* data = window_.context().deviceData())
        titles_.save(*data, canvases());
}

void WindowCells::setClickedCell(int col, int row, int ledIndex) {
    clicked_ = QPoint(col, row);
    clickedLed_ = ledIndex;
}

// Returns false without asking when no fitting screen was clicked, and false with nothing changed
// when the prompt is cancelled. An empty answer is not a cancel: it goes to setTitle like any
// other. The key is built as in getCellId; if the two differed, a title would be stored where the
// label does not look.
bool WindowCells::editCellTitle() {
    QString key;
    if (info_.yxMode) {
        if (clickedLed_ < 0)
            return false;
        key = ledTitleKey(clickedLed_);
    } else {
        if (clicked_.x() < 0 || clicked_.y() < 0)
            return false;
        key = cellTitleKey(clicked_.x(), clicked_.y());
    }
    // Taken once, before the prompt, so that the old title, the new title and the redraw belong to
    // the same group.
    const int group = currentGroup();
    const std::optional<QString> answer = hooks_.askTitle(titles_.title(group, key));
    if (!answer)
        return false;
    titles_.setTitle(group, key, *answer);
    if (WndMgr* c = window_.canvas(group))
        c->redraw();
    saveCellTitles();
    return true;
}

void WindowCells::toggleTitlesOnTop() {
    const QAction* a = window_.action(QStringLiteral("actCellTitleStayOnTop"));
    // The click has already changed the action's tick, so the tick is the wanted state. Flipping
    // the stored value is the fallback for a window without this action.
    titles_.setStayOnTop(a ? a->isChecked() : !titles_.stayOnTop());
    for (WndMgr* c : canvases()) {
        if (c)
            c->setCellTitleStayOnTop(titles_.stayOnTop());
    }
    saveCellTitles();
}

// Declines without a canvas, before a screen was clicked, and on an LED wall, where the menu hides
// the action too. The new state is the opposite of the canvas's own state, not the action's tick,
// so a stale tick cannot send the wrong one.
bool WindowCells::toggleCellValid() {
    WndMgr* c = window_.canvas(currentGroup());
    if (!c || clicked_.x() < 0 || clicked_.y() < 0 || c->ledWallMode())
        return false;
    c->setScreenEnabled(clicked_.x(), clicked_.y(),
                        !c->isScreenEnabled(clicked_.x(), clicked_.y()));
    c->redraw();
    saveCellTitles();
    return true;
}

void WindowCells::toggleLogoDisplay() {
    // The action was ticked by the click; its new state is sent.
    const QAction* a = window_.action(QStringLiteral("actTextFlag"));
    LogoCommands(magr_).writeLogoEnable(a && a->isChecked());
}

void WindowCells::showAllLogos(bool show) {
    LogoCommands(magr_).showChannelLogo(0, 0, show);
}

// Null when nothing is selected, for a placeholder, for a crop (cropPos 0 or more) and when the
// channel list does not hold the input. The pointer leads into a list that can be rebuilt, so code
// that waits for the controller copies the channel numbers instead.
const ChannelData* WindowCells::selectedInput() const {
    const std::optional<SelectedChannelInfo> sel = ops_.panels().selectedChannelInfo();
    if (!sel || sel->placeholder || sel->cropPos >= 0)
        return nullptr;
    return window_.context().channels().findChannel(sel->channel, sel->subChannel);
}

bool WindowCells::showChannelLogo(bool show) {
    const ChannelData* input = selectedInput();
    if (!input)
        return false;
    LogoCommands(magr_).showChannelLogo(input->channel, input->subChannel, show);
    return true;
}

namespace {

// What the logo read brought: readChannelLogo's result and the switch.
struct ChannelLogoRead {
    // Starts as a failure: channelLogoRead takes 0 alone as success.
    int result = -1;
    bool shown = false;
};

// What the base map reads brought.
struct BaseMapsRead {
    int listResult = -1;
    QStringList list;
    // Stays -1 when the list read fails, because the settings are then not asked for.
    int settingsResult = -1;
    QStringList settings;
};

// What the network background read brought.
struct NetBackgroundRead {
    int result = -1;
    NetBackgroundRecord record;
};

}  // namespace

bool WindowCells::editChannelLogo() {
    const ChannelData* input = selectedInput();
    if (!input)
        return false;
    const int channel = input->channel;
    const int subChannel = input->subChannel;
    if (window_.context().offlineMode()) {
        // No controller to read the logo's switch from (demo mode): the dialog says so at once.
        channelLogoNothingRead(channel, subChannel);
        return true;
    }
    // The first callback runs on the worker and uses nothing but its captured numbers and the
    // controller channel. Members and dialogs belong in the second, which runs on the window's
    // thread with the returned struct.
    readController(
        magr_.jobs(), window_.context(), this,
        [channel, subChannel](ControllerChannel& ch) {
            ChannelLogoRead r;
            r.result = LogoCommands(ch).readChannelLogo(channel, subChannel, r.shown);
            return r;
        },
        [this, channel, subChannel](ChannelLogoRead r) {
            channelLogoRead(channel, subChannel, r.result, r.shown);
        });
    return true;
}

void WindowCells::channelLogoNothingRead(int channel, int subChannel) {
    // The stored settings are shown as they are; none is added or saved for a dialog that
    // cannot send.
    ChlFlagItem item;
    // Copied, so that the dialog does not get the list's own item. Without a stored item the text
    // starts as the input's display name, as it does for a new item in channelLogoRead.
    if (const ChlFlagItem* stored = getChlFlagMgr().items.find(channel, subChannel)) {
        item = *stored;
    } else {
        const ChannelData* input = window_.context().channels().findChannel(channel, subChannel);
        if (!input)
            return;  // the list was rebuilt without the input meanwhile
        item.chlIdx = channel;
        item.subChlIdx = subChannel;
        item.text = input->getDisplayName();
    }
    hooks_.showLogoNothingRead(item);
}

// The order of the tests matters. In offline mode a failed read, even -2, leads to the dialog with
// nothing read; with a controller, -2 is told as not supported and other nonzero results as a
// failed read. Just 0 goes on to the editing dialog.
void WindowCells::channelLogoRead(int channel, int subChannel, int result, bool shown) {
    if (result != 0 && window_.context().offlineMode()) {
        channelLogoNothingRead(channel, subChannel);  // demo mode began during the read
        return;
    }
    if (result == -2) {
        showError(notSupportedText(), &window_);
        return;
    }
    if (result != 0) {
        showError(readFailedText(), &window_);
        return;
    }
    ChlFlagMgr& mgr = getChlFlagMgr();
    ChlFlagItem* item = mgr.items.find(channel, subChannel);
    if (!item) {
        const ChannelData* input = window_.context().channels().findChannel(channel, subChannel);
        if (!input)
            return;  // the list was rebuilt without the input meanwhile
        item = &mgr.items.add();
        item->chlIdx = channel;
        item->subChlIdx = subChannel;
        item->text = input->getDisplayName();
    }
    // `shown` goes in as the switch read from the controller and comes back as the operator's
    // choice, which the job below sends last.
    if (!hooks_.editLogo(*item, shown))
        return;
    // The controller still gets the logo; the list keeps it for the next save.
    if (!mgr.save())
        showError(fileNotWrittenText(mgr.fileName()), &window_);
    // Drawn after the dialog, so the picture matches the edited item. The job below gets copies of
    // the mask and the values, because it runs later and must not reach into the manager's list
    // from the worker.
    item->mask = renderLogoMask(*item);
    ChannelLogo values;
    values.channel = item->chlIdx;
    values.subChannel = item->subChlIdx;
    values.x = item->x;
    values.y = item->y;
    values.foreColor = item->foreColor;
    values.backColor = item->backColor;
    values.useBackColor = item->useBackColor;
    // The values, the picture page by page and the switch, in this order.
    readController(
        magr_.jobs(), window_.context(), this,
        [values, mask = getMaskBytes(item->mask), shown](ControllerChannel& ch) {
            LogoCommands logos(ch);
            logos.writeChannelLogo(values);
            // A nonzero upload result ends the job before the switch is sent, so a logo whose
            // picture did not arrive is not turned on. The false returned here becomes the message
            // in the second callback.
            if (logos.uploadChannelLogo(mask) != 0)
                return false;
            logos.showChannelLogo(values.channel, values.subChannel, shown);
            return true;
        },
        [this](bool sent) {
            if (!sent)
                showError(shellText("SLogoSendFailed"), &window_);
        });
}

// Leaves out the crop test of selectedInput and nothing else: a crop's channel and sub-channel
// find the input it belongs to.
const ChannelData* WindowCells::selectedInputOrCropOwner() const {
    const std::optional<SelectedChannelInfo> sel = ops_.panels().selectedChannelInfo();
    if (!sel || sel->placeholder)
        return nullptr;
    return window_.context().channels().findChannel(sel->channel, sel->subChannel);
}

// Tells the operator itself when the dialogs are not available, so a caller just stops on null and
// needs no message of its own.
ControllerDialogs* WindowCells::controllerDialogs() {
    ControllerDialogs* dialogs = window_.context().services().controllerDialogs.get();
    if (dialogs->available())
        return dialogs;
    showFeatureNotAvailable(&window_);
    return nullptr;
}

bool WindowCells::setupBackgroundColor() {
    const ChannelData* input = selectedInput();
    if (!input)
        return false;
    ControllerDialogs* dialogs = controllerDialogs();
    if (!dialogs)
        return false;
    dialogs->setupWallBackgroundColor(input->channel, &window_);
    return true;
}

void WindowCells::showDDR3Status() {
    // A read of the controller's counters: every user may look.
    if (ControllerDialogs* dialogs = controllerDialogs())
        dialogs->showDDR3Status(&window_);
}

// True only when the controller took the write without a negative result. The input and its signal
// type are tested before the right, so a selection that takes no EDID ends silently. The file's
// text must pass isEdidHex before anything is sent.
bool WindowCells::sendEdid() {
    const ChannelData* input = selectedInputOrCropOwner();
    if (!input || !takesEdid(input->signalType))
        return false;
    if (!checkRight(Right::Admin, &window_))
        return false;
    ControllerDialogs* dialogs = controllerDialogs();
    if (!dialogs)
        return false;
    QString fileName;
    if (!dialogs->selectEDIDFile(fileName, &window_) || fileName.isEmpty())
        return false;
    const std::optional<QString> text = hooks_.readText(fileName);
    const QString hex = text ? edidHexFromText(*text) : QString();
    // Text that was read but is no EDID gets its own message. An unreadable file leaves `hex`
    // empty and falls through to the next test, where `!text` comes first and so prevents a write.
    if (text && !isEdidHex(hex)) {
        showError(edidRefusedText(), &window_);
        return false;
    }
    if (!text || InputParamCommands(magr_).writeEDID(input->channel, hex) < 0) {
        showError(resText("SActFail"), &window_);
        return false;
    }
    return true;
}

bool WindowCells::editInputProperties() {
    if (!checkRight(Right::NotNormalUser, &window_))
        return false;
    const ChannelData* input = selectedInput();
    if (!input)
        return false;
    if (input->signalType != SignalType::NETGround) {
        ControllerDialogs* dialogs = window_.context().services().controllerDialogs.get();
        const int type = int(input->signalType);
        // When the dialogs cannot show this input, the notice appears just for types that have a
        // property caption; for the others the command ends silently.
        if (dialogs->available() && dialogs->hasInputProperties(type, input->subChannel))
            return dialogs->editInputProperties(
                type, input->channel, input->subChannel, input->vgaCardKind,
                window_.context().offlineMode() || magr_.isDevMode(), &window_);
        if (inputPropertyCaption(type, input->subChannel))
            showFeatureNotAvailable(&window_);
        return false;
    }
    ControllerDialogs* dialogs = controllerDialogs();
    if (!dialogs)
        return false;
    if (window_.context().offlineMode()) {
        // No controller to read the record from (demo mode): the dialog says so at once.
        std::optional<NetBackgroundRecord> nothingRead;
        dialogs->editNetBackground(nothingRead, &window_);
        return true;
    }
    const int channel = input->channel;
    readController(
        magr_.jobs(), window_.context(), this,
        [channel](ControllerChannel& ch) {
            NetBackgroundRead r;
            r.result = InputParamCommands(ch).readHrgr(channel, r.record.on, r.record.rect,
                                                       r.record.bytes);
            return r;
        },
        [this, channel](NetBackgroundRead r) {
            std::optional<NetBackgroundRecord> record;
            // A result of 0 or more gives a record. A failure with a controller is told and ends
            // here; a failure in offline mode goes on with `record` empty.
            if (r.result >= 0) {
                record = r.record;
            } else if (!window_.context().offlineMode()) {
                showError(readFailedText(), &window_);
                return;
            }
            // Without a record (demo mode began during the read) the dialog says so.
            ControllerDialogs* dialogs = controllerDialogs();
            // The dialog edits the record in place. `!record` has to stand last: the dialog is
            // shown without a record too, and just the sending depends on one.
            if (!dialogs || !dialogs->editNetBackground(record, &window_) || !record)
                return;
            if (InputParamCommands(magr_).writeHrgs(channel, record->on, record->rect,
                                                    record->bytes) < 0)
                showError(resText("SActFail"), &window_);
        });
    return true;
}

bool WindowCells::editBaseMaps() {
    if (window_.context().offlineMode()) {
        // No controller to read the base maps from (demo mode): the dialog says so at once.
        hooks_.showBaseMapsNothingRead();
        return true;
    }
    readController(
        magr_.jobs(), window_.context(), this,
        [](ControllerChannel& ch) {
            LogoCommands logos(ch);
            BaseMapsRead r;
            r.listResult = logos.readBaseMapList(r.list);
            if (r.listResult >= 0)
                r.settingsResult = logos.readBaseMaps(r.settings);
            return r;
        },
        [this](BaseMapsRead r) {
            // The two results are judged differently: the list is good from 0 up, the settings at
            // exactly 0. List 3 with settings 0 opens the dialog, list -1 is told as not
            // supported, and list 3 with settings -1 as a failed read.
            const bool read = r.listResult >= 0 && r.settingsResult == 0;
            if (!read && window_.context().offlineMode()) {
                hooks_.showBaseMapsNothingRead();  // demo mode began during the read
                return;
            }
            if (r.listResult < 0) {
                showError(notSupportedText(), &window_);
                return;
            }
            if (r.settingsResult != 0) {
                // No settings, or not whole triples: nothing the dialog could show and send.
                showError(readFailedText(), &window_);
                return;
            }
            if (!hooks_.editBaseMaps(r.list, r.settings))
                return;
            // Writing is a second job because the dialog runs between the read and the write. The
            // settings are copied into it, since `r` ends with this callback.
            readController(
                magr_.jobs(), window_.context(), this,
                [settings = r.settings](ControllerChannel& ch) {
                    return LogoCommands(ch).writeBaseMaps(settings);
                },
                [this](int written) {
                    if (written < 0)
                        showError(resText("SActFail"), &window_);
                });
        });
    return true;
}

// Row and column count from 0. A sender that is no WndMgr leaves all three outputs untouched;
// otherwise `id` is set, while `size` and `fontColor` keep the caller's values unless the label
// brings its own.
void WindowCells::getCellId(QObject* sender, int row, int col, QString& id, int& size,
                            TColor& fontColor) {
    const auto* canvas = qobject_cast<const WndMgr*>(sender);
    if (!canvas)
        return;
    const int group = canvas->group();
    const OEMConfig& edition = getOEMConfig();
    CellLabelInput in;
    in.row = row;
    in.col = col;
    in.irregular = info_.yxMode;
    in.groupRows = canvas->rowCount();
    in.bottomMonitor = canvas->bottomMonitor();
    in.styleCZ = edition.styleCZ;
    if (!in.irregular) {
        // getScreenId is asked with row and column counted from 1. Without a configuration for the
        // group, screens are numbered row by row from 1: on a wall 4 wide, row 1, column 2 gives 1
        // * 4 + 2 + 1 = 7.
        const LargeConfig* wall = getLargeConfig(0, group);
        in.screenId =
            wall ? wall->getScreenId(row + 1, col + 1, canvas->rowCount(), canvas->colCount())
                 : row * canvas->colCount() + col + 1;
    }
    // On an irregular wall the LED index arrives in `row`, and the column plays no part in the
    // key.
    in.title = titles_.title(group, in.irregular ? ledTitleKey(row) : cellTitleKey(col, row));
    const CellLabel label = cellLabel(in, [](const QString& t) { return applyModifyStrings(t); });
    id = label.id;
    if (label.size)
        size = *label.size;
    if (label.fontColor)
        fontColor = *label.fontColor;
}

}  // namespace vx
