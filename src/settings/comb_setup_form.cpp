/*
 * Builds and runs the dialog that edits a CombSetup, one tab per wall group, and a small two-box
 * dialog for the first wall only. Data goes in a circle: the setup is loaded from the settings,
 * replaced by what a worker read from the controller, shown by build() and buildPage(), taken back
 * by gather(), then stored and sent by confirm(). Until build() has run, ready_ keeps OK and apply
 * disabled. Spin boxes cannot show every value a wall may hold, so each page remembers the held
 * values beside the shown ones. The input card tab edits setup_.runs directly and sends them by
 * its own path.
 */
#include "settings/comb_setup_form.h"

#include "foundation/app/refused_files.h"
#include "foundation/delphi/format_text.h"
#include "foundation/delphi/number_text.h"
#include "foundation/device/card_type_names.h"
#include "foundation/device/device_magr.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/ui/prompt.h"
#include "settings/ctrl_link.h"
#include "settings/ctrl_write_wait.h"
#include "settings/ctrlset_texts.h"
#include "settings/form_parts.h"
#include "settings/resolution_controls.h"
#include "settings/resolution_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vx {

namespace {

// Limit of the edge boxes in both directions outside LED mode; a larger edge on the wall is
// clamped in the box and kept through CombPage::held.
constexpr int kMaxEdge = 2048;
// Upper limit of the sub-screen and edge boxes in LED mode, where they show whole widths and
// heights instead of counts and offsets.
constexpr int kMaxFull = 65535;

// The range is set before the caller sets a value, because QSpinBox clamps each new value to the
// range it has at that moment.
QSpinBox* numberBox(const QString& name, int min, int max, QWidget* parent) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(min, max);
    return s;
}

}  // namespace

FrmCombSet::FrmCombSet(CombSetup& setup, CtrlLink& link, QWidget* parent)
    : CnTranslateForm(parent), setup_(setup), link_(link) {
    setObjectName(QStringLiteral("frmCombSet"));
    setWindowTitle(ctrlset::text("SCombCaption"));
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pcPages"));
    cbRotation = new QComboBox(this);
    cbRotation->setObjectName(QStringLiteral("cbRotation"));
    cbRotation->addItems({ctrlset::text("SCombNoRotate"), ctrlset::text("SCombRotate90"),
                          ctrlset::text("SCombRotateM90")});
    auto* monitors = new QGroupBox(ctrlset::text("SCombMonitorGroup"), this);
    chkBottomMonitor = new QCheckBox(ctrlset::text("SCombBottomMonitor"), monitors);
    chkBottomMonitor->setObjectName(QStringLiteral("chkBottomMonitor"));
    seBottomCount = numberBox(QStringLiteral("seBottomCount"), 0, 100, monitors);
    auto* monitorRow = new QHBoxLayout(monitors);
    monitorRow->addWidget(chkBottomMonitor);
    monitorRow->addWidget(new QLabel(ctrlset::text("SCombCount"), monitors));
    monitorRow->addWidget(seBottomCount);
    monitorRow->addStretch();
    monitorRow->addWidget(cbRotation);
    lblBusy = form_parts::busyLine(this);
    lblNothingToRead = form_parts::nothingToReadNote(this);
    btnOK = new QPushButton(ctrlset::text("SCtrlOK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(ctrlset::text("SCtrlCancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnApply = new QPushButton(ctrlset::text("SCtrlApply"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblBusy);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnApply);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(monitors);
    layout->addWidget(lblNothingToRead);
    layout->addLayout(buttons);

    connect(chkBottomMonitor, &QCheckBox::toggled, seBottomCount, &QWidget::setEnabled);
    connect(btnOK, &QPushButton::clicked, this, [this] { confirm(true); });
    connect(btnApply, &QPushButton::clicked, this, [this] { confirm(false); });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        // After an accepted apply the wall has already changed, so Cancel closes the dialog as
        // accepted; only a dialog that applied nothing is rejected.
        if (applied_)
            accept();
        else
            reject();
    });
    // Both callbacks use widgets and members of this form: setBusy() touches the busy line and the
    // buttons, so the object is made after they exist.
    writes_ = new CtrlWriteWait(
        link_, this, [this](bool busy) { setBusy(busy); }, [this] { onWritten(); },
        kWriteDeadlineMs);
    // After an unanswered write the pages show what the controller holds once it answers.
    writes_->setReread(setupReread(link_, this, setup_, [this] {
        // A reread refreshes the pages already built and adds or removes none. The loop stops at
        // the shorter of pages and groups, so a setup that comes back with another group count
        // cannot index past either list. The rotation goes first because showRead(0) compares it
        // for its note.
        showRotation();
        for (int g = 0; g < pages_.size() && g < setup_.pageCount(); ++g)
            showRead(g);
    }));
    // Loaded before the branch and before the copy for the worker is made, so the offline pages
    // and the copy both start from the stored settings.
    setup_.loadFromSettings();
    if (link_.offlineMode()) {
        // Nothing to read: the pages show what the console stores. The layer mode stays
        // hidden and the input card page is left out: both are the controller's alone.
        setup_.inputPage = false;
        lblNothingToRead->show();
        build();
        formCreated();
        return;
    }
    setBusy(true);
    // The copy reads on the link's worker; what it read is taken here when it is done.
    link_.read(
        [read = CombSetup(setup_)](ControllerChannel& ch) mutable {
            // The worker fills its own copy, so setup_ is not touched from another thread while
            // the event loop runs; the lambda is mutable because the captured copy changes.
            read.readFromController(ch);
            return read;
        },
        [this](const CombSetup& read) {
            // The result must be in setup_ before build(), which takes the number of tabs, the
            // group support and the input page flag from it.
            setup_.takeRead(read);
            build();
        },
        this);
    formCreated();
}

FrmCombSet::~FrmCombSet() {
    link_.cancelReads();  // a read still running ends without coming back here
}

// Not being busy is not enough to enable OK and apply: ready_ must also be set, so they stay off
// while no page has been built. Cancel is left enabled throughout.
void FrmCombSet::setBusy(bool busy) {
    lblBusy->setVisible(busy);
    for (QPushButton* b : {btnOK, btnApply})
        b->setEnabled(!busy && ready_);
}

void FrmCombSet::build() {
    const int count = setup_.pageCount();
    // Comes before the pages: buildPage(0) ends in showNote(0), which compares the held rotation
    // with rotationShown_.
    showRotation();
    for (int g = 0; g < count; ++g)
        buildPage(g);
    chkBottomMonitor->setChecked(setup_.bottomMonitor);
    seBottomCount->setValue(setup_.bottomMonitorCount);
    // Set by hand because toggled fires only on a change: a check box that was unchecked and stays
    // so would leave the count enabled.
    seBottomCount->setEnabled(setup_.bottomMonitor);

    if (setup_.inputPage) {
        inputPage = new QWidget(pages);
        inputPage->setObjectName(QStringLiteral("tsInput"));
        auto* v = new QVBoxLayout(inputPage);
        lblDetected = new QLabel(inputPage);
        lblDetected->setObjectName(QStringLiteral("lblDetected"));
        lblDetected->setWordWrap(true);
        lblConfigured = new QLabel(inputPage);
        lblConfigured->setObjectName(QStringLiteral("lblConfigured"));
        lblConfigured->setWordWrap(true);
        btnDetect = new QPushButton(ctrlset::text("SCombDetect"), inputPage);
        btnDetect->setObjectName(QStringLiteral("btnDetect"));
        btnReadLast = new QPushButton(ctrlset::text("SCombReadLast"), inputPage);
        btnReadLast->setObjectName(QStringLiteral("btnReadLast"));
        auto* group = new QGroupBox(ctrlset::text("SCombInputGroup"), inputPage);
        auto* g = new QGridLayout(group);
        cbType = new QComboBox(group);
        cbType->setObjectName(QStringLiteral("cbType"));
        // The three controls open in steps: the type list once showLastCards() has filled it,
        // start and count once chooseType() has a type to show.
        cbType->setEnabled(false);
        // At least one slot is assumed, so that the start box never gets an upper limit below its
        // lower one. With no slots the ranges are 1 to 1 and 0 to 1; with 100 slots both end at
        // 64.
        const int slotCount = std::max(1, int(setup_.slotTypes.size()));
        seStart = numberBox(QStringLiteral("seStart"), 1, std::min(64, slotCount), group);
        seCount = numberBox(QStringLiteral("seCount"), 0, std::min(64, slotCount), group);
        seStart->setEnabled(false);
        seCount->setEnabled(false);
        btnConfigure = new QPushButton(ctrlset::text("SCombConfigure"), group);
        btnConfigure->setObjectName(QStringLiteral("btnConfigure"));
        g->addWidget(new QLabel(ctrlset::text("SCombType"), group), 0, 0);
        g->addWidget(cbType, 0, 1);
        g->addWidget(new QLabel(ctrlset::text("SCombStart"), group), 1, 0);
        g->addWidget(seStart, 1, 1);
        g->addWidget(new QLabel(ctrlset::text("SCombCount"), group), 2, 0);
        g->addWidget(seCount, 2, 1);
        g->addWidget(btnConfigure, 3, 1);
        auto* row = new QHBoxLayout;
        row->addWidget(btnDetect);
        row->addWidget(btnReadLast);
        row->addStretch();
        v->addWidget(lblDetected);
        v->addWidget(lblConfigured);
        v->addLayout(row);
        v->addWidget(group);
        v->addStretch();
        pages->addTab(inputPage, ctrlset::text("SCombInputPage"));
        connect(btnDetect, &QPushButton::clicked, this, [this] { detectCards(); });
        connect(btnReadLast, &QPushButton::clicked, this, [this] { readLastCards(); });
        connect(cbType, &QComboBox::currentIndexChanged, this, [this](int i) { chooseType(i); });
        connect(seStart, &QSpinBox::valueChanged, this, [this] { editRun(); });
        connect(seCount, &QSpinBox::valueChanged, this, [this] { editRun(); });
        connect(btnConfigure, &QPushButton::clicked, this, [this] { sendRuns(); });
        QStringList detected;
        // slotTypes is indexed from 0 while slots are shown from 1, so entry 0 appears with the
        // number 1.
        for (int k = 0; k < setup_.slotTypes.size(); ++k)
            detected << QStringLiteral("%1:%2").arg(k + 1).arg(cardTypeName(setup_.slotTypes[k]));
        lblDetected->setText(ctrlset::text("SCombDetected") + QLatin1Char(' ') +
                             detected.join(QStringLiteral("  ")));
        showRuns();
    }
    // Set before setBusy(), which reads it to decide on the buttons. The link is asked for its
    // state instead of passing false, as it may still have work under way.
    ready_ = true;
    setBusy(link_.busy());
}

// Fills a local CombPage with widgets and start values, appends it to pages_, and then lets the
// methods that work by page index finish the display.
void FrmCombSet::buildPage(int g) {
    const CombGroup& c = setup_.groups[size_t(g)];
    CombPage p;
    p.page = new QWidget(pages);
    p.page->setObjectName(QStringLiteral("tsOutput%1").arg(g + 1));
    // Object names carry the page number counted from 1, so the name box of group 0 is edName1 and
    // that of group 1 is edName2.
    auto name = [g](const char* base) -> QString { return QString::fromLatin1(base) + QString::number(g + 1); };
    auto* res = new QGroupBox(ctrlset::text("SCombResolution"), p.page);
    // ResolutionControls creates these widgets; the page only keeps pointers to them, so that they
    // can be placed in two different group boxes below.
    p.resolution = new ResolutionControls(setup_.resolutions(), g, res);
    p.tbResolution = p.resolution->tbResolution;
    p.lblResolution = p.resolution->lblResolution;
    p.cbRefresh = p.resolution->cbRefresh;
    p.lblLastMode = p.resolution->lblLastMode;
    p.btnAddRes = p.resolution->btnAdd;
    p.btnDelRes = p.resolution->btnDelete;
    p.btnAdvRes = p.resolution->btnAdvanced;
    p.edName = new QLineEdit(c.name, res);
    p.edName->setObjectName(name("edName"));
    auto* rg = new QGridLayout(res);
    rg->addWidget(p.tbResolution, 0, 0, 1, 3);
    rg->addWidget(p.lblResolution, 0, 3);
    auto* nameLabel = new QLabel(ctrlset::text("SCombName"), res);
    rg->addWidget(nameLabel, 1, 0);
    rg->addWidget(p.edName, 1, 1);
    rg->addWidget(new QLabel(ctrlset::text("SCombRefresh"), res), 1, 2);
    rg->addWidget(p.cbRefresh, 1, 3);

    auto* comb = new QGroupBox(ctrlset::text("SCombLayout"), p.page);
    // The first group must have at least one screen in each direction, while later groups may go
    // down to 0.
    p.seScrLine = numberBox(name("seScrLine"), g == 0 ? 1 : 0, 100, comb);
    p.seScrColumn = numberBox(name("seScrColumn"), g == 0 ? 1 : 0, 100, comb);
    // Shown through held_ and not by setValue(), so that a count above 100 is remembered for
    // showNote() and gather().
    held_.show(p.seScrLine, c.scrLine);
    held_.show(p.seScrColumn, c.scrColumn);
    p.lblLogical = new QLabel(comb);
    p.seSubLine = numberBox(name("seSubLine"), 1, 20, comb);
    p.seSubColumn = numberBox(name("seSubColumn"), 1, 20, comb);
    p.lblEdgeX = new QLabel(comb);
    p.lblEdgeY = new QLabel(comb);
    p.seEdgeX = numberBox(name("seEdgeX"), -kMaxEdge, kMaxEdge, comb);
    p.seEdgeY = numberBox(name("seEdgeY"), -kMaxEdge, kMaxEdge, comb);
    p.seEdgeX->setSingleStep(4);
    p.seEdgeY->setSingleStep(4);
    p.chkLed = new QCheckBox(ctrlset::text("SCombLed"), comb);
    p.chkLed->setObjectName(name("chkLed"));
    // Checked before the toggled handler is connected below; otherwise this start value would
    // already set off a gather() over the pages.
    p.chkLed->setChecked(c.useLogicScreenSize);
    p.chkFull = new QCheckBox(ctrlset::text("SCombFull"), comb);
    p.chkFull->setObjectName(name("chkFull"));
    p.rbLayer4 = new QRadioButton(ctrlset::text("SCombLayer4"), comb);
    p.rbLayer4->setObjectName(name("rbLayer4"));
    p.rbLayer8 = new QRadioButton(ctrlset::text("SCombLayer8"), comb);
    p.rbLayer8->setObjectName(name("rbLayer8"));
    // layerMode is optional. Without a value both buttons are hidden, and as an empty optional
    // equals neither 4 nor 8, both stay unchecked and gather() leaves it empty.
    p.rbLayer4->setVisible(c.layerMode.has_value());
    p.rbLayer8->setVisible(c.layerMode.has_value());
    p.rbLayer4->setChecked(c.layerMode == 4);
    p.rbLayer8->setChecked(c.layerMode == 8);
    // A controller without wall groups shows its layer mode, but takes it only per group:
    // shown as it is, not offered.
    for (QRadioButton* rb : {p.rbLayer4, p.rbLayer8}) {
        rb->setEnabled(setup_.groupSupport);
        if (!setup_.groupSupport)
            rb->setToolTip(ctrlset::text("SCombLayerNoGroups"));
    }
    auto* cg = new QGridLayout(comb);
    cg->addWidget(new QLabel(ctrlset::text("SCombPhysical"), comb), 0, 0);
    cg->addWidget(p.seScrLine, 0, 1);
    cg->addWidget(new QLabel(QStringLiteral("×"), comb), 0, 2);
    cg->addWidget(p.seScrColumn, 0, 3);
    cg->addWidget(p.lblLogical, 1, 0);
    cg->addWidget(p.seSubLine, 1, 1);
    cg->addWidget(new QLabel(QStringLiteral("×"), comb), 1, 2);
    cg->addWidget(p.seSubColumn, 1, 3);
    cg->addWidget(p.lblEdgeX, 2, 0);
    cg->addWidget(p.seEdgeX, 2, 1);
    cg->addWidget(p.lblEdgeY, 2, 2);
    cg->addWidget(p.seEdgeY, 2, 3);
    cg->addWidget(p.chkLed, 3, 0);
    cg->addWidget(p.chkFull, 3, 1);
    cg->addWidget(p.rbLayer4, 3, 2);
    cg->addWidget(p.rbLayer8, 3, 3);

    auto* mode = new QGroupBox(ctrlset::text("SCombModeGroup"), p.page);
    for (QWidget* w : std::initializer_list<QWidget*>{p.lblLastMode, p.btnAddRes, p.btnDelRes,
                                                      p.btnAdvRes})
        w->setParent(mode);
    auto* mg = new QHBoxLayout(mode);
    mg->addWidget(new QLabel(ctrlset::text("SCombLastMode"), mode));
    mg->addWidget(p.lblLastMode);
    mg->addStretch();
    mg->addWidget(p.btnAddRes);
    mg->addWidget(p.btnDelRes);
    mg->addWidget(p.btnAdvRes);

    auto* wall = new QGroupBox(ctrlset::text("SCombWallGroup"), p.page);
    p.chkHideGroup = new QCheckBox(ctrlset::text("SCombHideGroup"), wall);
    p.chkHideGroup->setObjectName(name("chkHideGroup"));
    p.chkHideGroup->setChecked(setup_.groupSupport && c.hideSubGroup);
    (new QHBoxLayout(wall))->addWidget(p.chkHideGroup);
    // Without group support these widgets are hidden but still created and filled: gather() reads
    // the name box of every page, so a hidden name goes back unchanged.
    wall->setVisible(setup_.groupSupport);
    nameLabel->setVisible(setup_.groupSupport);
    p.edName->setVisible(setup_.groupSupport);

    p.lblNote = new QLabel(p.page);
    p.lblNote->setObjectName(name("lblNote"));
    p.lblNote->setStyleSheet(QStringLiteral("color: #c00000"));
    p.lblNote->setWordWrap(true);
    p.lblNote->hide();
    auto* v = new QVBoxLayout(p.page);
    v->addWidget(p.lblNote);
    v->addWidget(res);
    v->addWidget(comb);
    v->addWidget(mode);
    v->addWidget(wall);
    v->addStretch();
    pages->addTab(p.page, setup_.groupSupport
                              ? ctrlset::text("SCombGroupPageFmt").replace(QStringLiteral("%d"),
                                                                           QString::number(g + 1))
                              : ctrlset::text("SCombOutputPage"));
    // The page is appended before the handler can run and before the three calls below, since all
    // of them look it up as pages_[g].
    pages_.append(p);

    connect(p.chkLed, &QCheckBox::toggled, this, [this, g](bool on) {
        // Keep what the other presentation showed, then switch.
        CombPage& pg = pages_[g];
        // gather() reads this check box to know what the edge and sub-screen boxes mean, so it is
        // turned back for the moment. With a length of 1920 and an edge of 8, LED mode shows 1928;
        // read as LED that gives 8 again, read the other way it would store an edge of 1928.
        // Signals are blocked so that the two changes do not call this handler again.
        pg.chkLed->blockSignals(true);
        pg.chkLed->setChecked(!on);
        gather();
        pg.chkLed->setChecked(on);
        pg.chkLed->blockSignals(false);
        // gather() has just stored the old mode in the group, so the new one is written after it.
        setup_.groups[size_t(g)].useLogicScreenSize = on;
        applyLedMode(g);
    });

    fillResolution(g);
    // Must come before showNote(), because it fills the shown and held arrays that the note
    // compares.
    applyLedMode(g);
    showNote(g);
}

// The page again from what the group holds (after a read).
void FrmCombSet::showRead(int g) {
    CombPage& p = pages_[g];
    const CombGroup& c = setup_.groups[size_t(g)];
    p.edName->setText(c.name);
    held_.show(p.seScrLine, c.scrLine);
    held_.show(p.seScrColumn, c.scrColumn);
    p.chkHideGroup->setChecked(setup_.groupSupport && c.hideSubGroup);
    p.rbLayer4->setChecked(c.layerMode == 4);
    p.rbLayer8->setChecked(c.layerMode == 8);
    fillResolution(g);
    applyLedMode(g);
    showNote(g);
}

// Builds the red line at the top of the page. An unread wall hides all other remarks, because its
// values did not come from the controller; otherwise each value a box could not show adds its part
// to one sentence.
void FrmCombSet::showNote(int g) {
    CombPage& p = pages_[g];
    QString note;
    if (setup_.unread(g, link_.offlineMode())) {
        note = ctrlset::text("SCtrlWallUnread");
    } else if (p.shown != p.held || held_.outside(p.seScrLine) ||
               held_.outside(p.seScrColumn) ||
               (g == 0 && setup_.rotation && *setup_.rotation != rotationShown_)) {
        QStringList parts;
        if (held_.outside(p.seScrLine) || held_.outside(p.seScrColumn))
            parts << delphiFormat(ctrlset::text("SCombOutsideScreensFmt"),
                                  {held_.held(p.seScrLine), held_.held(p.seScrColumn)});
        // An edge X of 3000 is clamped to 2048 in the box, so shown and held differ and the note
        // names 3000. In LED mode both arrays are equal and neither this part nor the next
        // appears.
        if (p.shown[0] != p.held[0] || p.shown[1] != p.held[1])
            parts << delphiFormat(ctrlset::text("SCombOutsideEdgesFmt"), {p.held[0], p.held[1]});
        if (p.shown[2] != p.held[2] || p.shown[3] != p.held[3])
            parts << delphiFormat(ctrlset::text("SCombOutsideSubFmt"), {p.held[2], p.held[3]});
        // There is one rotation for the whole setup, so only the first page reports it.
        if (g == 0 && setup_.rotation && *setup_.rotation != rotationShown_)
            parts << delphiFormat(ctrlset::text("SCombOutsideRotationFmt"), {*setup_.rotation});
        note = ctrlset::text("SCombOutsideFmt").replace(QStringLiteral("%s"),
                                                        parts.join(QStringLiteral(", ")));
    }
    p.lblNote->setText(note);
    p.lblNote->setVisible(!note.isEmpty());
}

// The rotation list on what the controller holds: a rotation it does not name shows as none
// and is told (page 1's note) and kept while the list is left alone.
void FrmCombSet::showRotation() {
    const std::optional<int> r = setup_.rotation;
    // A held rotation of -1 selects entry 0 here but stays in setup_.rotation. showNote(0) sees -1
    // against 0 and reports it, and gather() leaves it alone until another entry is picked.
    rotationShown_ = r && *r >= 0 && *r < kRotationCount ? *r : 0;
    cbRotation->setVisible(r.has_value());
    cbRotation->setCurrentIndex(rotationShown_);
}

bool FrmCombSet::mayHaveChanged() const {
    return writes_->unanswered();
}

// This and the four forwards below act on the resolution controls of one page. g must be the index
// of a built page, as it is not checked here.
void FrmCombSet::fillResolution(int g) {
    pages_[g].resolution->fill(setup_.groups[size_t(g)].timing);
}

void FrmCombSet::moveTrackBar(int g, int position) {
    pages_[g].resolution->moveTrackBar(position);
}

void FrmCombSet::addResolution(int g) {
    pages_[g].resolution->addResolution();
}

void FrmCombSet::advancedTiming(int g) {
    pages_[g].resolution->advancedTiming();
}

void FrmCombSet::deleteResolution(int g) {
    pages_[g].resolution->deleteResolution();
}

// Gives the same four boxes their meaning for the current mode: full and valid sizes in LED mode,
// sub-screen counts and edge offsets otherwise. It overwrites what the boxes show with the group's
// values, so edits must be gathered first.
void FrmCombSet::applyLedMode(int g) {
    CombPage& p = pages_[g];
    const CombGroup& c = setup_.groups[size_t(g)];
    const bool led = p.chkLed->isChecked();
    p.lblLogical->setText(ctrlset::text(led ? "SCombLogicFull" : "SCombLogical"));
    p.lblEdgeX->setText(ctrlset::text(led ? "SCombValidW" : "SCombEdgeX"));
    p.lblEdgeY->setText(ctrlset::text(led ? "SCombValidH" : "SCombEdgeY"));
    p.chkFull->setVisible(led);
    if (led) {
        p.chkFull->setChecked(c.fullMode);
        // Each range is widened before its value is set. With the range still at 1 to 20, a full
        // width of 1920 would be cut to 20.
        p.seSubColumn->setRange(0, kMaxFull);
        p.seSubLine->setRange(0, kMaxFull);
        p.seSubColumn->setValue(c.fullWidth);
        p.seSubLine->setValue(c.fullHeight);
        p.seEdgeX->setRange(0, kMaxFull);
        p.seEdgeY->setRange(0, kMaxFull);
        // LED mode shows active length plus edge as one width, 1920 and 8 as 1928; gather()
        // subtracts the length again.
        p.seEdgeX->setValue(c.timing.deLength + c.timing.edgeX);
        p.seEdgeY->setValue(c.timing.deHeight + c.timing.edgeY);
    } else {
        p.seSubColumn->setRange(1, 20);
        p.seSubLine->setRange(1, 20);
        // A held count of 0 shows as 1. The arrays below then differ, so the note reports it and
        // gather() writes 0 back while the box is left at 1.
        p.seSubLine->setValue(std::max(1, c.subLine));
        p.seSubColumn->setValue(std::max(1, c.subColumn));
        p.seEdgeX->setRange(-kMaxEdge, kMaxEdge);
        p.seEdgeY->setRange(-kMaxEdge, kMaxEdge);
        p.seEdgeX->setValue(c.timing.edgeX);
        p.seEdgeY->setValue(c.timing.edgeY);
    }
    // What the boxes show against what the wall holds (the boxes clamp); LED mode shows
    // other values in them and keeps nothing.
    p.held = {c.timing.edgeX, c.timing.edgeY, c.subLine, c.subColumn};
    p.shown = led ? p.held
                  : std::array<int, 4>{p.seEdgeX->value(), p.seEdgeY->value(),
                                       p.seSubLine->value(), p.seSubColumn->value()};
}

// Copies every page into its group, then the settings that all pages share. It only changes
// setup_; nothing is stored or sent here.
void FrmCombSet::gather() {
    for (int g = 0; g < pages_.size(); ++g) {
        const CombPage& p = pages_[g];
        CombGroup& c = setup_.groups[size_t(g)];
        c.name = p.edName->text();
        const int edgeX = c.timing.edgeX;
        const int edgeY = c.timing.edgeY;
        // Taken before the edges, since the LED branch subtracts the length of the newly chosen
        // timing. If the box holds 1928 and the resolution goes from 1920 to 1280, the width stays
        // 1928 and the edge becomes 648.
        c.timing = p.resolution->chosen();
        c.timing.edgeX = edgeX;
        c.timing.edgeY = edgeY;
        c.scrLine = held_.value(p.seScrLine);
        c.scrColumn = held_.value(p.seScrColumn);
        c.useLogicScreenSize = p.chkLed->isChecked();
        c.hideSubGroup = setup_.groupSupport && p.chkHideGroup->isChecked();
        if (c.useLogicScreenSize) {
            c.fullMode = p.chkFull->isChecked();
            c.fullWidth = p.seSubColumn->value();
            c.fullHeight = p.seSubLine->value();
            c.timing.edgeX = p.seEdgeX->value() - c.timing.deLength;
            c.timing.edgeY = p.seEdgeY->value() - c.timing.deHeight;
        } else {
            // A value left as shown keeps what the wall holds (outside the box's range).
            const auto kept = [&p](const QSpinBox* box, size_t i) {
                // With 30 sub-screen rows held and 20 shown, a box still at 20 gives 30 back,
                // while a box changed to 12 gives 12.
                return box->value() == p.shown[i] ? p.held[i] : box->value();
            };
            c.timing.edgeX = kept(p.seEdgeX, 0);
            c.timing.edgeY = kept(p.seEdgeY, 1);
            c.subLine = kept(p.seSubLine, 2);
            c.subColumn = kept(p.seSubColumn, 3);
        }
        // With neither button checked the group keeps its layer mode, be it empty or a number
        // other than 4 and 8.
        if (p.rbLayer4->isChecked())
            c.layerMode = 4;
        else if (p.rbLayer8->isChecked())
            c.layerMode = 8;
    }
    // An absent rotation is never created. After a change rotationShown_ follows the list, so a
    // second apply compares against the new entry and not the one first read.
    if (setup_.rotation && cbRotation->currentIndex() != rotationShown_)
        setup_.rotation = rotationShown_ = cbRotation->currentIndex();
    setup_.bottomMonitor = chkBottomMonitor->isChecked();
    setup_.bottomMonitorCount = seBottomCount->value();
}

bool FrmCombSet::confirm(bool close) {
    // Before the pages exist there is nothing to gather, and a second write must not start while
    // one is still waiting for its answer.
    if (!ready_ || writes_->waiting())
        return false;
    // Nothing read: nothing is written over the controller's values. A wall of a group that
    // was not read keeps the controller's values (its page says so).
    if (!pages_.isEmpty() && setup_.unread(0, link_.offlineMode())) {
        showNote(0);
        pages->setCurrentIndex(0);
        showError(ctrlset::text("SCtrlWallUnread"), this);
        return false;
    }
    // The channel check, the stored settings and the frames all work on setup_, so the pages are
    // taken over first. If a later step fails, setup_ keeps the gathered values.
    gather();
    if (!setup_.enoughChannels()) {
        showError(ctrlset::text("SCombNoChannels"), this);
        return false;
    }
    // Not stored: nothing is sent, and the pages keep the operator's values for the next try.
    QString notWritten;
    if (!setup_.storeSettings(&notWritten)) {
        showError(fileNotWrittenText(notWritten), this);
        return false;
    }
    // Set before the write starts, because onWritten() reads it to decide whether the dialog
    // closes. The true returned below means the write was started, not that the controller
    // accepted it.
    closeWhenSettled_ = close;
    writes_->write([this] { return setup_.apply(link_); }, QStringLiteral("scn2"));
    return true;
}

void FrmCombSet::onWritten() {
    applied_ = true;
    // Shows each group's timing again, now that it is the one written.
    for (int g = 0; g < pages_.size(); ++g)
        fillResolution(g);
    // The hook is optional and is skipped offline, where no wall has taken the combinations.
    if (hooks_.combinations && !link_.offlineMode()) {
        QList<Combination> written;
        for (int g = 0; g < setup_.pageCount(); ++g) {
            const CombGroup& c = setup_.groups[size_t(g)];
            Combination w;
            w.timing = c.timing;
            w.scrLine = c.scrLine;
            w.scrColumn = c.scrColumn;
            w.scrSubLine = c.subLine;
            w.scrSubColumn = c.subColumn;
            w.mode = c.ledFlag;
            written << w;
        }
        // The first argument is true for a controller without wall groups. A failed snapshot only
        // warns: the write itself was accepted, so the dialog still closes after OK.
        if (!hooks_.combinations(!setup_.groupSupport, written))
            showWarning(ctrlset::text("SCtrlSnapshotFailed"), this);
    }
    if (closeWhenSettled_)
        accept();
}

void FrmCombSet::showRuns() {
    // The label exists only when the input page was built; without it there is nothing to show the
    // runs in.
    if (!lblConfigured)
        return;
    QStringList shown;
    // typeAt() is asked by slot number, so this loop counts from 1, unlike the loop over slotTypes
    // in build().
    for (int k = 1; k <= setup_.slotTypes.size(); ++k)
        shown << QStringLiteral("%1:%2").arg(k).arg(
            cardTypeName(card_runs::typeAt(setup_.runs, k)));
    lblConfigured->setText(ctrlset::text("SCombConfigured") + QLatin1Char(' ') +
                           shown.join(QStringLiteral("  ")));
}

// Derives the runs from the detected slot types and sends them at once. When they cannot be put
// into runs, the reason is shown and nothing is sent.
void FrmCombSet::detectCards() {
    bool tooMany = false;
    if (!setup_.detectRuns(&tooMany)) {
        showError(tooMany ? ctrlset::text("SCombTooManyRuns")
                                .replace(QStringLiteral("%d"),
                                         QString::number(card_runs::kMaxRuns))
                          : ctrlset::text("SCombSameType"),
                  this);
        return;
    }
    showRuns();
    readLastCards();  // fills the type list; the runs stay as detected
    sendRuns();
}

void FrmCombSet::readLastCards() {
    // Tells a click on the read button from the call in detectCards(), where the sender is another
    // button or none. Only the click reads the controller; otherwise the ranges read would replace
    // the runs just detected.
    if (sender() != btnReadLast) {
        showLastCards();
        return;
    }
    // The worker only fetches the ranges; they are put into setup_ in the second callback, which
    // then refreshes the page.
    link_.read([](ControllerChannel& ch) { return CombSetup::readLastRanges(ch); },
               [this](const std::optional<CardRanges>& ranges) {
                   setup_.takeLastRuns(ranges);
                   showLastCards();
               },
               this);
}

void FrmCombSet::showLastCards() {
    showRuns();
    editingRuns_ = true;
    cbType->clear();
    // The list starts at type code 1, so entry 0 stands for code 1; chooseType() and editRun() add
    // 1 to get back to the code.
    for (int code = 1; code < kCardTypeCount; ++code)
        cbType->addItem(cardTypeName(code));
    // No type is preselected, and editRun() ignores the start and count boxes until one is chosen.
    cbType->setCurrentIndex(-1);
    cbType->setEnabled(true);
    editingRuns_ = false;
}

void FrmCombSet::chooseType(int index) {
    if (index < 0)
        return;
    const auto [first, count] = card_runs::shownFor(setup_.runs, index + 1);
    // Keeps editRun() out while both boxes are filled. Without it, setting the start would store a
    // run made of the new start and the count of the type shown before.
    editingRuns_ = true;
    seStart->setValue(first);
    seCount->setValue(count);
    seStart->setEnabled(true);
    seCount->setEnabled(true);
    editingRuns_ = false;
}

void FrmCombSet::editRun() {
    if (editingRuns_ || cbType->currentIndex() < 0)
        return;
    int first = seStart->value();
    int count = seCount->value();
    // Changes setup_.runs only; the controller gets the runs when sendRuns() is called. Whatever
    // first and count hold after the edit goes back into the boxes, so they show the pair that
    // came out of it.
    const bool stored = card_runs::edit(setup_.runs, cbType->currentIndex() + 1, first, count,
                                        int(setup_.slotTypes.size()));
    // Writing the boxes fires valueChanged again, and the flag stops that from starting another
    // edit.
    editingRuns_ = true;
    seStart->setValue(first);
    seCount->setValue(count);
    editingRuns_ = false;
    if (!stored)
        showError(ctrlset::text("SCombTooManyRuns")
                      .replace(QStringLiteral("%d"), QString::number(card_runs::kMaxRuns)),
                  this);
    showRuns();
}

void FrmCombSet::sendRuns() {
    // Runs edited meanwhile are not lost: they stay in setup_.runs and can be sent once the
    // waiting write has ended.
    if (writes_->waiting())
        return;
    // An OK whose write failed leaves this flag set; it is cleared so that sending the runs does
    // not inherit the wish to close.
    closeWhenSettled_ = false;
    writes_->writeQuietly([this] { return setup_.sendRuns(link_); });
}

bool showCombSet(int controllerKind, int availableChannels, QWidget* parent,
                 SnapshotHooks hooks) {
    // The form keeps references to the setup and the link, so both are declared before it and
    // destroyed after it; its destructor still calls the link to cancel reads.
    CombSetup setup(getIniSetting(), controllerKind, availableChannels);
    DeviceMagr& magr = getDeviceMagr();
    CtrlLink link(magr, &magr);
    FrmCombSet form(setup, link, parent);
    form.setSnapshotHooks(std::move(hooks));
    const bool ok = form.exec() == QDialog::Accepted;
    // A write left unanswered may still be carried out: the console reads the wall again.
    return ok || form.applied() || form.mayHaveChanged();
}

FrmCombSet2::FrmCombSet2(IniSetting& settings, QWidget* parent)
    : CnTranslateForm(parent), settings_(settings) {
    setObjectName(QStringLiteral("frmCombSet2"));
    setWindowTitle(ctrlset::text("SComb2Caption"));
    seScrLine = numberBox(QStringLiteral("seScrLine"), 1, 100, this);
    seScrColumn = numberBox(QStringLiteral("seScrColumn"), 1, 100, this);
    // Only entry 0 of the stored arrays, the first wall, is shown and written; the other entries
    // stay as they are.
    seScrLine->setValue(settings.scrLine[0]);
    seScrColumn->setValue(settings.scrColumn[0]);
    btnOK = new QPushButton(ctrlset::text("SCtrlOK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(ctrlset::text("SCtrlCancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(ctrlset::text("SCombPhysical"), this));
    row->addWidget(seScrLine);
    row->addWidget(new QLabel(QStringLiteral("×"), this));
    row->addWidget(seScrColumn);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // The boxes are limited to 1 to 100, so the narrowing to eight bits loses nothing. The
        // settings object changes only here, so Cancel leaves it untouched.
        settings_.scrLine[0] = quint8(seScrLine->value());
        settings_.scrColumn[0] = quint8(seScrColumn->value());
        settings_.save();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    formCreated();
}

bool showCombSet2(QWidget* parent) {
    FrmCombSet2 form(getIniSetting(), parent);
    return form.exec() == QDialog::Accepted;
}

}  // namespace vx
