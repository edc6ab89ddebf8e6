/*
 * Shows and edits the LED wall combination, one tab per wall group with its timing, sub-screen
 * grid, screen canvas and property list. The constructor loads the settings, has a copy of the
 * setup read on the link's worker and builds the tabs once the result is taken over; offline it
 * builds them at once. Block and delete commands change the canvas model together with the group's
 * LED count and end in afterLedChange, while the property list commits straight into the model.
 * confirm gathers the tabs into the setup, stores the settings and only then starts the write;
 * onWritten closes the dialog.
 */
#include "settings/led_setup_form.h"

#include "foundation/app/refused_files.h"
#include "foundation/delphi/format_text.h"
#include "foundation/device/device_magr.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/ui/prompt.h"
#include "settings/ctrl_link.h"
#include "settings/ctrl_write_wait.h"
#include "settings/ctrlset_texts.h"
#include "settings/form_parts.h"
#include "settings/resolution_controls.h"
#include "wall/wnd_mgr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vx {

namespace {

// Indexed by table row, and commitProperty casts the same row number to led::Row, so the order
// here has to be that of the enumeration.
constexpr const char* kRowNames[led::kRowCount] = {
    "SLedRowId", "SLedRowHStart", "SLedRowVStart", "SLedRowWidth",
    "SLedRowHeight", "SLedRowX", "SLedRowY"};

// The range goes in before the value because QSpinBox holds a value to its range: 25 sub-rows in a
// box of 1 to 20 show as 20. That is why the true counts are kept in held_.
QSpinBox* ledNumberBox(const QString& name, int min, int max, int value, QWidget* parent) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

// "1920*1080" as width and height; nothing for another text.
std::optional<QSize> sizeOfName(const QString& name) {
    // value() gives an empty string for a missing part, which toInt rejects, so "1920" fails
    // without an index check. "1920*1080*60" converts in its first two parts and is refused by the
    // part count.
    const QStringList parts = name.split(u'*');
    bool okW = false;
    bool okH = false;
    const int w = parts.value(0).toInt(&okW);
    const int h = parts.value(1).toInt(&okH);
    if (parts.size() != 2 || !okW || !okH || w <= 0 || h <= 0)
        return std::nullopt;
    return QSize(w, h);
}

}  // namespace

FrmYxCombSet::FrmYxCombSet(LedSetup& setup, CtrlLink& link, QWidget* parent)
    : CnTranslateForm(parent), setup_(setup), link_(link) {
    setObjectName(QStringLiteral("frmYxCombSet"));
    setWindowTitle(ctrlset::text("SCombCaption"));
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pcPages"));
    lblBusy = form_parts::busyLine(this);
    lblNothingToRead = form_parts::nothingToReadNote(this);
    btnOK = new QPushButton(ctrlset::text("SCtrlOK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(ctrlset::text("SCtrlCancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblBusy);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(lblNothingToRead);
    layout->addLayout(buttons);
    resize(1200, 760);
    setWindowState(windowState() | Qt::WindowMaximized);

    connect(btnOK, &QPushButton::clicked, this, [this] { confirm(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    writes_ = new CtrlWriteWait(
        link_, this, [this](bool busy) { setBusy(busy); }, [this] { onWritten(); });
    // After an unanswered write the pages show what the controller holds once it answers.
    writes_->setReread(setupReread(link_, this, setup_, [this] {
        // Bounded by both numbers because a reread may find other group support than the one the
        // tabs were built for. With four tabs and one page left, only the first is refreshed; no
        // tab is added or removed here.
        for (int g = 0; g < pages_.size() && g < setup_.pageCount(); ++g)
            showRead(g);
    }));
    // Must run before the setup is copied for the worker: takeRead replaces the groups whole, so
    // the names and edges loaded here reach the tabs by way of that copy.
    setup_.loadFromSettings();
    if (link_.offlineMode()) {
        lblNothingToRead->show();
        build();
        formCreated();
        return;
    }
    // ready_ is still false at this point, so OK stays disabled until build has made the tabs.
    setBusy(true);
    // The copy reads on the link's worker; what it read is taken here when it is done.
    link_.read(
        [read = LedSetup(setup_)](ControllerChannel& ch) mutable {
            // Uses the read that touches neither settings nor resolution lists, since this runs on
            // the worker; takeRead stores the timings afterwards.
            read.readFromController(ch);
            return read;
        },
        [this](const LedSetup& read) {
            // Has to precede build, which takes the number of tabs from pageCount and the contents
            // from the groups.
            setup_.takeRead(read);
            build();
        },
        this);
    formCreated();
}

FrmYxCombSet::~FrmYxCombSet() {
    link_.cancelReads();  // a read still running ends without coming back here
}

// Both conditions matter for OK: an idle link is not enough while the tabs are missing, because
// confirm would have nothing to gather.
void FrmYxCombSet::setBusy(bool busy) {
    lblBusy->setVisible(busy);
    btnOK->setEnabled(!busy && ready_);
}

void FrmYxCombSet::build() {
    for (int g = 0; g < setup_.pageCount(); ++g)
        buildPage(g);
    // Set before setBusy, which reads it; in the other order OK would stay disabled on an idle
    // link. The link is asked again because something else may still be running on it.
    ready_ = true;
    setBusy(link_.busy());
}

// Creates the widgets of one tab, appends the page to pages_, fills it through showRead and
// connects the signals last. Tabs have to be built in ascending order, as the position in pages_
// serves as the group index in the other methods.
void FrmYxCombSet::buildPage(int g) {
    const LedGroup& c = setup_.groups[size_t(g)];
    const bool groups = setup_.groupSupport;
    LedPage p;
    p.page = new QWidget(pages);
    p.page->setObjectName(QStringLiteral("tsOutput%1").arg(g + 1));
    // Object names end in the page number counted from 1, so group 0 has edName1. showRead finds
    // the "lblUnread" label again by this name.
    auto name = [g](const char* base) -> QString { return QString::fromLatin1(base) + QString::number(g + 1); };

    auto* res = new QGroupBox(ctrlset::text("SCombResolution"), p.page);
    p.resolution = new ResolutionControls(setup_.resolutions(), g, res);
    ResolutionControls& rc = *p.resolution;
    auto* rg = new QGridLayout(res);
    rg->addWidget(rc.tbResolution, 0, 0, 1, 3);
    rg->addWidget(rc.lblResolution, 0, 3);
    rg->addWidget(new QLabel(ctrlset::text("SCombRefresh"), res), 1, 0);
    rg->addWidget(rc.cbRefresh, 1, 1, 1, 3);
    rg->addWidget(new QLabel(ctrlset::text("SCombLastMode"), res), 2, 0);
    rg->addWidget(rc.lblLastMode, 2, 1, 1, 3);
    rg->addWidget(rc.btnAdd, 3, 1);
    rg->addWidget(rc.btnDelete, 3, 2);
    rg->addWidget(rc.btnAdvanced, 3, 3);

    auto* comb = new QGroupBox(ctrlset::text("SCombLayout"), p.page);
    p.lblName = new QLabel(ctrlset::text("SCombName"), comb);
    p.edName = new QLineEdit(c.name, comb);
    p.edName->setObjectName(name("edName"));
    // Only a first value: showRead sets both boxes again through held_, which also remembers
    // counts outside 1 to 20.
    p.seSubRows = ledNumberBox(name("seSubRows"), 1, 20, c.subRows, comb);
    p.seSubColumns = ledNumberBox(name("seSubColumns"), 1, 20, c.subColumns, comb);
    p.chkHideGroup = new QCheckBox(ctrlset::text("SCombHideGroup"), comb);
    p.chkHideGroup->setObjectName(name("chkHideGroup"));
    p.chkHideGroup->setChecked(groups && c.hideSubGroup);
    p.rbLayer4 = new QRadioButton(ctrlset::text("SCombLayer4"), comb);
    p.rbLayer4->setObjectName(name("rbLayer4"));
    p.rbLayer8 = new QRadioButton(ctrlset::text("SCombLayer8"), comb);
    p.rbLayer8->setObjectName(name("rbLayer8"));
    // Without a layer mode both buttons are hidden. A mode of 0 shows both with neither checked,
    // and confirm then leaves the mode as it is.
    p.rbLayer4->setVisible(c.layerMode.has_value());
    p.rbLayer8->setVisible(c.layerMode.has_value());
    p.rbLayer4->setChecked(c.layerMode == 4);
    p.rbLayer8->setChecked(c.layerMode == 8);
    // A controller without wall groups shows its layer mode, but takes it only per group:
    // shown as it is, not offered.
    for (QRadioButton* rb : {p.rbLayer4, p.rbLayer8}) {
        rb->setEnabled(groups);
        if (!groups)
            rb->setToolTip(ctrlset::text("SCombLayerNoGroups"));
    }
    auto* cg = new QGridLayout(comb);
    cg->addWidget(p.lblName, 0, 0);
    cg->addWidget(p.edName, 0, 1, 1, 3);
    cg->addWidget(new QLabel(ctrlset::text("SCombLogical"), comb), 1, 0);
    cg->addWidget(p.seSubRows, 1, 1);
    cg->addWidget(new QLabel(QStringLiteral("×"), comb), 1, 2);
    cg->addWidget(p.seSubColumns, 1, 3);
    cg->addWidget(p.chkHideGroup, 2, 0);
    cg->addWidget(p.rbLayer4, 2, 1);
    cg->addWidget(p.rbLayer8, 2, 3);

    p.propertyGroup = new QGroupBox(ctrlset::text("SLedPropertyGroup"), p.page);
    p.properties = new QTableWidget(led::kRowCount, 2, p.propertyGroup);
    p.properties->setObjectName(name("vleProperties"));
    p.properties->setHorizontalHeaderLabels(
        {ctrlset::text("SLedProperty"), ctrlset::text("SLedValue")});
    p.properties->verticalHeader()->hide();
    p.properties->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (int r = 0; r < led::kRowCount; ++r) {
        auto* caption = new QTableWidgetItem(ctrlset::text(kRowNames[r]));
        caption->setFlags(Qt::ItemIsEnabled);
        p.properties->setItem(r, 0, caption);
        auto* value = new QTableWidgetItem;
        // Value cells start read-only; showProperties makes them editable according to the
        // selection.
        value->setFlags(Qt::ItemIsEnabled);
        p.properties->setItem(r, 1, value);
    }
    (new QVBoxLayout(p.propertyGroup))->addWidget(p.properties);
    // Without groups the page has no name and no property list.
    p.propertyGroup->setVisible(groups);
    p.lblName->setVisible(groups);
    p.edName->setVisible(groups);
    p.chkHideGroup->setVisible(groups);

    auto* box = new QGroupBox(ctrlset::text("SLedBox"), p.page);
    p.canvas = new WndMgr(box);
    p.canvas->setObjectName(name("wmLed"));
    p.canvas->setMinimumSize(480, 320);
    p.canvas->setLEDDesignMode(true);
    p.seBlockRows = ledNumberBox(name("seBlockRows"), 1, led::kMaxBlockSide, 1, box);
    p.seBlockColumns = ledNumberBox(name("seBlockColumns"), 1, led::kMaxBlockSide, 1, box);
    p.btnAddBlock = new QPushButton(ctrlset::text("SLedAddBlock"), box);
    p.btnAddBlock->setObjectName(name("btnAddBlock"));
    p.btnDeleteLed = new QPushButton(ctrlset::text("SLedDelete"), box);
    p.btnDeleteLed->setObjectName(name("btnDeleteLed"));
    p.btnDeleteLed->setEnabled(false);
    p.btnClear = new QPushButton(ctrlset::text("SLedClear"), box);
    p.btnClear->setObjectName(name("btnClear"));
    auto* unread = new QLabel(ctrlset::text("SLedListUnread"), box);
    unread->setObjectName(name("lblUnread"));
    unread->setStyleSheet(QStringLiteral("color: #c00000"));
    unread->setVisible(!c.screens.has_value());
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(ctrlset::text("SLedBlockSize"), box));
    row->addWidget(p.seBlockRows);
    row->addWidget(new QLabel(QStringLiteral("×"), box));
    row->addWidget(p.seBlockColumns);
    row->addWidget(p.btnAddBlock);
    row->addStretch();
    row->addWidget(p.btnDeleteLed);
    row->addWidget(p.btnClear);
    p.lblUnwritable = new QLabel(box);
    p.lblUnwritable->setObjectName(name("lblUnwritable"));
    p.lblUnwritable->setStyleSheet(QStringLiteral("color: #c00000"));
    p.lblUnwritable->setWordWrap(true);
    p.lblOutside = new QLabel(p.page);
    p.lblOutside->setObjectName(name("lblOutside"));
    p.lblOutside->setStyleSheet(QStringLiteral("color: #c00000"));
    p.lblOutside->setWordWrap(true);
    p.lblOutside->hide();
    auto* bv = new QVBoxLayout(box);
    bv->addWidget(p.lblUnwritable);
    bv->addWidget(unread);
    bv->addWidget(p.canvas, 1);
    bv->addLayout(row);

    auto* left = new QVBoxLayout;
    left->addWidget(p.lblOutside);
    left->addWidget(res);
    left->addWidget(comb);
    left->addWidget(p.propertyGroup, 1);
    if (!groups)
        left->addStretch();
    auto* h = new QHBoxLayout(p.page);
    h->addLayout(left, 0);
    h->addWidget(box, 1);
    pages->addTab(p.page, groups ? ctrlset::text("SCombGroupPageFmt")
                                       .replace(QStringLiteral("%d"), QString::number(g + 1))
                                 : ctrlset::text("SCombOutputPage"));
    // The append copies the struct, so showRead and the handlers work on the entry in pages_ and
    // not on `p`. It has to come before showRead, which looks the page up by index.
    pages_.append(p);

    WndMgr* canvas = p.canvas;
    // Filled before the signals are connected, so that setting the spin boxes here does not run
    // the handlers below.
    showRead(g);

    // The handlers capture the index, not a reference to the page: pages_ still grows while later
    // tabs are built, and a reference into it could go stale.
    connect(p.seSubRows, &QSpinBox::valueChanged, this, [this, g] { afterLedChange(g); });
    connect(p.seSubColumns, &QSpinBox::valueChanged, this, [this, g] { afterLedChange(g); });
    connect(p.btnAddBlock, &QPushButton::clicked, this, [this, g] { addBlock(g); });
    connect(p.btnDeleteLed, &QPushButton::clicked, this, [this, g] { deleteSelected(g); });
    connect(p.btnClear, &QPushButton::clicked, this, [this, g] { clearScreens(g); });
    connect(canvas, &WndMgr::selectionChange, this, [this, g] {
        pages_[g].btnDeleteLed->setEnabled(!selection(g).empty());
        showProperties(g);
    });
    connect(canvas, &WndMgr::ledScreenMove, this, [this, g] { showProperties(g); });
    connect(p.properties, &QTableWidget::itemChanged, this, [this, g](QTableWidgetItem* item) {
        // showProperties writes into the same cells and raises itemChanged too; without the
        // showing_ check each refresh would be committed as if typed. Column 0 holds the captions.
        if (!showing_ && item->column() == 1)
            commitProperty(g, item->row(), item->text());
    });
    afterLedChange(g);
}

// The values of page `g` as the group holds them: the screens read on the canvas with the
// sub-screen grid, the layout, the timing and why the page cannot be written, if so.
void FrmYxCombSet::showRead(int g) {
    LedPage& p = pages_[g];
    const LedGroup& c = setup_.groups[size_t(g)];
    WndMgr* canvas = p.canvas;
    // Single and multiple selection are dropped before the screens are cleared, so that neither
    // keeps pointing to a screen that is gone.
    canvas->setSelected(nullptr);
    canvas->model().multiSelection.clear();
    canvas->clearLEDScreens();
    // Without a readable list the canvas stays empty, and the label found below says why.
    if (c.screens) {
        led::fill(canvas->model(), *c.screens);
        canvas->setupLEDWall(c.subRows, c.subColumns);
        canvas->sortLEDScreens();
    }
    p.resolution->fill(c.timing);
    p.edName->setText(c.name);
    p.chkHideGroup->setChecked(setup_.groupSupport && c.hideSubGroup);
    p.rbLayer4->setChecked(c.layerMode == 4);
    p.rbLayer8->setChecked(c.layerMode == 8);
    if (QLabel* unread = p.page->findChild<QLabel*>(QStringLiteral("lblUnread%1").arg(g + 1)))
        unread->setVisible(!c.screens.has_value());
    const QString why = unwritableText(g);
    p.lblUnwritable->setText(why);
    p.lblUnwritable->setVisible(!why.isEmpty());
    // The spin boxes last: their change redraws the canvas with the grid. A count they cannot
    // show is told, and written back as read while it is left alone.
    held_.show(p.seSubRows, c.subRows);
    held_.show(p.seSubColumns, c.subColumns);
    afterLedChange(g);
}

void FrmYxCombSet::showOutside(int g) {
    LedPage& p = pages_[g];
    QString note;
    // One box out of range is enough for the note, which then names both counts: 25 rows by 4
    // columns give 25 and 4. The inner text is formatted first and takes the place of %s in the
    // outer one.
    if (held_.outside(p.seSubRows) || held_.outside(p.seSubColumns))
        note = ctrlset::text("SCombOutsideFmt")
                   .replace(QStringLiteral("%s"),
                            delphiFormat(ctrlset::text("SCombOutsideSubFmt"),
                                         {held_.held(p.seSubRows), held_.held(p.seSubColumns)}));
    p.lblOutside->setText(note);
    p.lblOutside->setVisible(!note.isEmpty());
}

// Empty text means that nothing refuses the page, and the callers test for just that. A group the
// controller lacks also gives empty text, so confirm checks groupValid separately.
QString FrmYxCombSet::unwritableText(int g) const {
    switch (setup_.unwritable(g, link_.offlineMode())) {
        case LedUnwritable::None:
            return {};
        case LedUnwritable::Unread:
            return ctrlset::text("SCtrlWallUnread");
        case LedUnwritable::CountTooLarge:
            return delphiFormat(ctrlset::text("SLedCountTooLargeFmt"),
                                {setup_.groups[size_t(g)].ledCount, led::kMaxScreens});
    }
    return {};
}

bool FrmYxCombSet::mayHaveChanged() const {
    return writes_->unanswered();
}

// The multiple selection wins; the single selected object counts only when the former holds no LED
// screen. The casts drop other wall objects, so commands and property list see LED screens alone.
std::vector<LEDScreen*> FrmYxCombSet::selection(int g) const {
    std::vector<LEDScreen*> out;
    const WndMgr* canvas = pages_[g].canvas;
    for (VXObj* obj : canvas->multiSelection()) {
        if (auto* s = dynamic_cast<LEDScreen*>(obj))
            out.push_back(s);
    }
    if (out.empty()) {
        if (auto* s = dynamic_cast<LEDScreen*>(canvas->selected()))
            out.push_back(s);
    }
    return out;
}

void FrmYxCombSet::showProperties(int g) {
    LedPage& p = pages_[g];
    const std::vector<LEDScreen*> chosen = selection(g);
    const auto shown = led::shownValues(chosen);
    // Setting text and flags raises itemChanged, so the flag has to cover the whole loop and be
    // cleared before returning; left set, it would keep typed values from being committed.
    showing_ = true;
    for (int r = 0; r < led::kRowCount; ++r) {
        QTableWidgetItem* item = p.properties->item(r, 1);
        item->setText(shown[size_t(r)] ? QString::number(*shown[size_t(r)]) : QString());
        // Row 0 is the id, which has to stay unique and is therefore editable for a single screen
        // only. The other rows accept one value for all selected screens, even where the cell is
        // blank because they differ.
        const bool editable = !chosen.empty() && (r != 0 || chosen.size() == 1);
        item->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsSelectable
                                : Qt::ItemIsEnabled);
    }
    showing_ = false;
}

// After any change of the screens or the sub-screens: the grid, sorted, centred, redrawn.
void FrmYxCombSet::afterLedChange(int g) {
    LedPage& p = pages_[g];
    WndMgr* canvas = p.canvas;
    // An empty canvas that is not in wall mode is left without a grid, so changing the sub-screen
    // boxes there does not start one.
    if (canvas->getLEDCount() > 0 || canvas->ledWallMode()) {
        // The sub-screen grid is set again (setupLEDWall keeps the screens).
        canvas->setupLEDWall(p.seSubRows->value(), p.seSubColumns->value());
        canvas->sortLEDScreens();
    }
    canvas->fitAll();
    canvas->redraw();
    // Refreshed after the sort, because sorting can give the screens new ids and the property list
    // has to show those.
    p.btnDeleteLed->setEnabled(!selection(g).empty());
    showProperties(g);
    showOutside(g);
}

void FrmYxCombSet::addBlock(int g) {
    LedPage& p = pages_[g];
    // The screen size is taken from the resolution label, so a block follows the resolution shown
    // on the tab. A text that is no size ends the command without a message.
    const std::optional<QSize> size = sizeOfName(p.resolution->lblResolution->text());
    if (!size)
        return;
    WndMgr* canvas = p.canvas;
    canvas->setSelected(nullptr);
    canvas->model().multiSelection.clear();
    if (!led::addBlock(canvas->model(), p.seBlockRows->value(), p.seBlockColumns->value(),
                       size->width(), size->height())) {
        showWarning(ctrlset::text("SLedTooManyFmt")
                        .replace(QStringLiteral("%d"), QString::number(led::kMaxScreens)),
                    this);
        return;
    }
    // The count is adjusted, not taken from the canvas, because the two can differ when the
    // controller's list was unreadable. A count of 12 and a 2 x 3 block give 18.
    int& count = setup_.groups[size_t(g)].ledCount;
    count += p.seBlockRows->value() * p.seBlockColumns->value();
    afterLedChange(g);
    // The new count can cross the limit although led::addBlock accepted the block: 250 reported,
    // an unreadable list and 10 screens added make 260, which no write carries.
    showUnwritable(g);
}

void FrmYxCombSet::deleteSelected(int g) {
    // The selection is copied first, since it is cleared before the screens are deleted. With
    // nothing selected the question is not asked.
    const std::vector<LEDScreen*> chosen = selection(g);
    if (chosen.empty() || !askYesNo(ctrlset::text("SCtrlDeleteQuery"), true, this))
        return;
    WndMgr* canvas = pages_[g].canvas;
    canvas->setSelected(nullptr);
    canvas->model().multiSelection.clear();
    // The index is looked up anew for each screen, because each deletion moves the screens behind
    // it forward.
    for (LEDScreen* s : chosen)
        canvas->deleteLEDScreen(canvas->model().indexOfLED(s));
    int& count = setup_.groups[size_t(g)].ledCount;
    // Held at 0 in case more screens are deleted than the count has. Going down may also make a
    // page writable: 300 less 50 gives 250, and the note disappears.
    count = std::max(0, count - int(chosen.size()));
    afterLedChange(g);
    showUnwritable(g);
}

void FrmYxCombSet::clearScreens(int g) {
    if (!askYesNo(ctrlset::text("SCtrlDeleteQuery"), true, this))
        return;
    WndMgr* canvas = pages_[g].canvas;
    canvas->setSelected(nullptr);
    canvas->model().multiSelection.clear();
    canvas->clearLEDScreens();
    // Set to 0 outright and not reduced by the screens shown, so a count that was too large no
    // longer blocks the page. A page that was not read stays refused.
    setup_.groups[size_t(g)].ledCount = 0;
    afterLedChange(g);
    showUnwritable(g);
}

void FrmYxCombSet::commitProperty(int g, int row, const QString& text) {
    if (row < 0 || row >= led::kRowCount)
        return;
    WndMgr* canvas = pages_[g].canvas;
    const led::Row which = led::Row(row);
    // commit leaves the model alone in each refused case, so only a message is needed here.
    switch (led::commit(canvas->model(), selection(g), which, text)) {
        case led::Edit::NotNumber:
            showError(ctrlset::text("SCtrlNotNumberFmt").replace(QStringLiteral("%s"), text), this);
            break;
        case led::Edit::TooSmall:
            showWarning(ctrlset::text("SLedTooSmall"), this);
            break;
        case led::Edit::DuplicateId:
            showWarning(ctrlset::text("SLedDuplicateId"), this);
            break;
        case led::Edit::TooLarge: {
            // One message serves both ends of the range, so it names them: 1 to 255 for an id, 0
            // to 65535 for the other rows.
            const bool id = which == led::Row::Id;
            showWarning(delphiFormat(ctrlset::text("SLedRangeFmt"),
                                     {id ? 1 : 0, id ? led::kMaxScreens : led::kMaxValue}),
                        this);
            break;
        }
        case led::Edit::Done:
        case led::Edit::Unchanged:
            break;
    }
    canvas->redraw();
    // Runs after refusals too and puts the held value back: "abc" typed over a width of 640 ends
    // as 640 again.
    showProperties(g);
}

void FrmYxCombSet::showUnwritable(int g) {
    const QString why = unwritableText(g);
    pages_[g].lblUnwritable->setText(why);
    pages_[g].lblUnwritable->setVisible(!why.isEmpty());
}

bool FrmYxCombSet::confirm() {
    // A second OK during a running write would send the pages again, so it is turned away here as
    // well as by the disabled button.
    if (!ready_ || writes_->waiting())
        return false;
    // A page that cannot be written keeps the controller's values (its page says why); with
    // no page to write, OK refuses with the first page's reason.
    int writable = 0;
    int firstRefused = -1;
    for (int g = 0; g < pages_.size(); ++g) {
        showUnwritable(g);
        // Groups the controller lacks count neither as writable nor as refused; their values are
        // still stored in the settings below.
        if (!setup_.groupValid[size_t(g)])
            continue;
        if (unwritableText(g).isEmpty())
            ++writable;
        else if (firstRefused < 0)
            firstRefused = g;
    }
    // One writable page is enough to go on: with three good pages and one unread, the three are
    // sent and apply skips the fourth.
    if (writable == 0 && firstRefused >= 0) {
        pages->setCurrentIndex(firstRefused);
        showError(unwritableText(firstRefused), this);
        return false;
    }
    std::array<QList<LedScreenValues>, 4> screens;
    for (int g = 0; g < pages_.size(); ++g) {
        const LedPage& p = pages_[g];
        LedGroup& c = setup_.groups[size_t(g)];
        c.name = p.edName->text();
        // The edges are carried over from the group, because chosen() gives a whole timing and
        // this dialog has no field for them.
        const int edgeX = c.timing.edgeX;
        const int edgeY = c.timing.edgeY;
        c.timing = p.resolution->chosen();
        c.timing.edgeX = edgeX;
        c.timing.edgeY = edgeY;
        c.hideSubGroup = setup_.groupSupport && p.chkHideGroup->isChecked();
        // Read through held_ and not from the boxes, so that a count outside 1 to 20 goes back
        // unchanged unless the operator altered it.
        c.subRows = held_.value(p.seSubRows);
        c.subColumns = held_.value(p.seSubColumns);
        if (p.rbLayer4->isChecked())
            c.layerMode = 4;
        else if (p.rbLayer8->isChecked())
            c.layerMode = 8;
        screens[size_t(g)] = led::screensOf(p.canvas->model());
    }
    // Not stored: nothing is sent, and the pages keep the operator's values for the next try.
    QString notWritten;
    if (!setup_.storeSettings(&notWritten)) {
        showError(fileNotWrittenText(notWritten), this);
        return false;
    }
    // Started only after the settings were stored. The true below says no more than that the write
    // was handed over; the dialog is accepted later, in onWritten.
    writes_->write([&] { return setup_.apply(link_, screens); }, QStringLiteral("syx1"));
    return true;
}

void FrmYxCombSet::onWritten() {
    // The resolution controls are filled again from the groups before the dialog closes, so they
    // show the timing that confirm put there.
    for (int g = 0; g < pages_.size(); ++g)
        pages_[g].resolution->fill(setup_.groups[size_t(g)].timing);
    accept();
}

bool showYxCombSet(QWidget* parent) {
    // The form keeps references to the setup and the link, so both are declared before it and
    // outlive it.
    LedSetup setup(getIniSetting());
    DeviceMagr& magr = getDeviceMagr();
    CtrlLink link(magr, &magr);
    FrmYxCombSet form(setup, link, parent);
    const bool ok = form.exec() == QDialog::Accepted;
    // A write left unanswered may still be carried out: the console reads the wall again.
    return ok || form.mayHaveChanged();
}

}  // namespace vx
