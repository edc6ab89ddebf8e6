/*
 * Two dialogs over the small-screen groups of a wall: one switches and sizes the groups, the other
 * places and styles single monitors on a canvas. Both work on copies. The first saves the wall's
 * monitors into ini_, applies its choices to a private WndMgr and that ini, and loads the ini back
 * into the wall on OK. The editor fills its own canvas from the ini it is given and saves to it on
 * OK. Its layout commands change the model through the selection and end in changed(), which
 * brings canvas, list, actions and properties back in step.
 */
#include "settings/monitor_setup_form.h"

#include "drivers/panels/wall_link_dialog.h"
#include "foundation/delphi/color.h"
#include "foundation/settings/large_config.h"
#include "foundation/ui/form_translation.h"
#include "foundation/ui/prompt.h"
#include "settings/ctrlset_texts.h"
#include "settings/monitor_setup.h"
#include "wall/small_screen_store.h"
#include "wall/wall_items.h"
#include "wall/wnd_mgr.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace vx {

namespace {

// One factor serves both the canvas zoom and the growing and shrinking of monitors, which divides
// by it: a width of 100 grows to 105 and shrinks back to 100.
constexpr double kScaleStep = 1.05;
constexpr int kMaxPort = 1024;
// A monitor larger than this is shown clamped by the spin box; it keeps its real size until the
// box itself is edited, because a refresh writes nothing back.
constexpr int kMaxSide = 10000;

// The colours a monitor's colour lists offer after "默认".
constexpr TColor kMonitorColors[] = {
    colors::clBlack, colors::clMaroon, colors::clGreen,  colors::clOlive,
    colors::clNavy,  colors::clPurple, colors::clTeal,   colors::clGray,
    colors::clSilver, colors::clRed,   colors::clLime,   colors::clYellow,
    colors::clBlue,  colors::clFuchsia, colors::clAqua,  colors::clWhite};

QIcon swatch(TColor color) {
    QPixmap p(16, 16);
    p.fill(toQColor(color));
    // A one-pixel outline covers one pixel more than the given width and height, so 15 by 15
    // frames the whole 16-pixel square.
    QPainter(&p).drawRect(0, 0, 15, 15);
    return QIcon(p);
}

QComboBox* colorList(const QString& name, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    // Each entry carries its colour as qint32 data. showColor searches by that data and
    // editProperty reads it back, so every entry has to be added with the same type.
    c->addItem(ctrlset::text("SMonDefaultColor"), QVariant::fromValue<qint32>(colors::clDefault));
    // The caption is the value in eight zero-padded hex digits: 255 reads "$000000FF".
    for (TColor color : kMonitorColors)
        c->addItem(swatch(color), QStringLiteral("$%1").arg(quint32(color), 8, 16, QChar(u'0')).toUpper(),
                   QVariant::fromValue<qint32>(color));
    return c;
}

// Shows a colour (added when the list lacks it); nothing selected for none.
void showColor(QComboBox* c, std::optional<TColor> color) {
    if (!color) {
        // Index -1 leaves the box blank, and editProperty skips a colour box in that state, so a
        // blank box never overwrites the monitors' differing colours.
        c->setCurrentIndex(-1);
        return;
    }
    int at = c->findData(QVariant::fromValue<qint32>(*color));
    if (at < 0) {
        c->addItem(swatch(*color),
                   QStringLiteral("$%1").arg(quint32(*color), 8, 16, QChar(u'0')).toUpper(),
                   QVariant::fromValue<qint32>(*color));
        at = c->count() - 1;
    }
    c->setCurrentIndex(at);
}

QSpinBox* monitorBox(const QString& name, int max, QWidget* parent) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    // The range starts at 0 because refreshProperties shows 0 when there is no single port or no
    // size to show.
    s->setRange(0, max);
    return s;
}

// The value every monitor shares, nothing when they differ.
template <typename T, typename Get>
std::optional<T> common(const std::vector<SmallScr*>& screens, Get get) {
    // Without this check front() below would be undefined for an empty selection.
    if (screens.empty())
        return std::nullopt;
    const T first = get(*screens.front());
    for (const SmallScr* s : screens) {
        if (!(get(*s) == first))
            return std::nullopt;
    }
    return first;
}

}  // namespace

// --- "独立监视器定制" -------------------------------------------------------------------------

FrmSmallScrCustom::FrmSmallScrCustom(IniFile& ini, const WndMgr& wall, QWidget* parent)
    : CnTranslateForm(parent), ini_(ini) {
    setObjectName(QStringLiteral("frmSmallScrCustom"));
    setWindowTitle(ctrlset::text("SMonCustomCaption"));

    canvas = new WndMgr(this);
    canvas->setObjectName(QStringLiteral("wmMonitors"));
    canvas->setMinimumSize(480, 320);
    canvas->setOwner(wall.owner());
    // The canvas gets the geometry of `wall` by value; the form keeps no reference to `wall` after
    // the constructor.
    WallSetup setup;
    setup.rowCount = wall.rowCount();
    setup.colCount = wall.colCount();
    setup.combWidth = wall.combWidth();
    setup.combHeight = wall.combHeight();
    setup.combSpcW = wall.combSpcW();
    setup.combSpcH = wall.combSpcH();
    setup.subRowCount = wall.subRowCount();
    setup.subColCount = wall.subColCount();
    setup.fullWidth = wall.fullWidth();
    setup.fullHeight = wall.fullHeight();
    setup.fullMode = wall.fullMode();
    setup.bottomMonitor = wall.bottomMonitor();
    setup.bottomMonitorCount = wall.bottomMonitorCount();
    canvas->setupWall(setup);
    canvas->setDesktopColor(wall.desktopColor());
    canvas->setScreenBackColor(wall.screenBackColor());
    // The monitors come from `ini_`, not from `wall`, so choices the first dialog has applied to
    // the ini but not yet to the wall are already visible here.
    canvas->loadSmallScrs(ini_);
    canvas->setSmallScrDesignMode(true);
    canvas->setSmallScrVisible(true);
    // Drops from the list are handled in eventFilter, which needs both the filter and a canvas
    // that accepts drops.
    canvas->installEventFilter(this);
    canvas->setAcceptDrops(true);

    auto* tools = new QToolBar(this);
    auto action = [this, tools](const char* name, const char* text) {
        QAction* a = tools->addAction(ctrlset::text(text));
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(a->text());
        return a;
    };
    actZoomIn = action("actZoomIn", "SMonZoomIn");
    actZoomOut = action("actZoomOut", "SMonZoomOut");
    actFitAll = action("actFitAll", "SMonFitAll");
    tools->addSeparator();
    actDelete = action("actDelete", "SMonDelete");
    actGrow = action("actGrow", "SMonGrow");
    actShrink = action("actShrink", "SMonShrink");
    tools->addSeparator();
    actAlignH = action("actAlignH", "SMonAlignH");
    actAlignV = action("actAlignV", "SMonAlignV");
    actSameSize = action("actSameSize", "SMonSameSize");
    actSpaceH = action("actSpaceH", "SMonSpaceH");
    actSpaceV = action("actSpaceV", "SMonSpaceV");

    lbMonitors = new QListWidget(this);
    lbMonitors->setObjectName(QStringLiteral("lbMonitors"));
    lbMonitors->setViewMode(QListView::IconMode);
    lbMonitors->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbMonitors->setDragEnabled(true);
    lbMonitors->setDragDropMode(QAbstractItemView::DragOnly);
    lbMonitors->setMaximumWidth(220);

    auto* props = new QGroupBox(ctrlset::text("SMonProperties"), this);
    lblSelected = new QLabel(props);
    lblSelected->setObjectName(QStringLiteral("lblSelected"));
    keepOwnText(lblSelected);  // the count of chosen monitors, in the language
    edTitle = new QLineEdit(props);
    edTitle->setObjectName(QStringLiteral("edTitle"));
    seOutPort = monitorBox(QStringLiteral("seOutPort"), kMaxPort, props);
    cbBackColor = colorList(QStringLiteral("cbBackColor"), props);
    cbTitleColor = colorList(QStringLiteral("cbTitleColor"), props);
    cbTextColor = colorList(QStringLiteral("cbTextColor"), props);
    cbMatrix = new QComboBox(props);
    cbMatrix->setObjectName(QStringLiteral("cbMatrix"));
    // The order matters: scrType is the index plus one, so VGA is 1 and SDI is 5. A new entry
    // belongs at the end, and the upper limit in refreshProperties has to grow with it.
    cbMatrix->addItems({QStringLiteral("VGA"), QStringLiteral("DVI"), QStringLiteral("VIDEO"),
                        QStringLiteral("HDMI"), QStringLiteral("SDI")});
    edFilter = new QLineEdit(props);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    seWidth = monitorBox(QStringLiteral("seWidth"), kMaxSide, props);
    seHeight = monitorBox(QStringLiteral("seHeight"), kMaxSide, props);
    auto* pg = new QGridLayout(props);
    int row = 0;
    pg->addWidget(lblSelected, row++, 0, 1, 2);
    const std::pair<const char*, QWidget*> rows[] = {
        {"SMonTitle", edTitle},         {"SMonBackColor", cbBackColor},
        {"SMonTitleColor", cbTitleColor}, {"SMonTextColor", cbTextColor},
        {"SMonMatrix", cbMatrix},       {"SMonOutPort", seOutPort},
        {"SMonFilter", edFilter},       {"SMonWidth", seWidth},
        {"SMonHeight", seHeight}};
    for (const auto& [text, control] : rows) {
        auto* label = new QLabel(ctrlset::text(text), props);
        label->setWordWrap(true);  // long captions ("Port filter (comma-separated):") wrap
        pg->addWidget(label, row, 0);
        pg->addWidget(control, row++, 1);
    }
    pg->setRowStretch(row, 1);
    props->setMaximumWidth(300);

    btnOK = new QPushButton(ctrlset::text("SCtrlOK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(ctrlset::text("SCtrlCancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* middle = new QHBoxLayout;
    middle->addWidget(lbMonitors);
    middle->addWidget(canvas, 1);
    middle->addWidget(props);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tools);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);
    resize(1200, 760);
    setWindowState(windowState() | Qt::WindowMaximized);

    // Zooming changes only how large the canvas draws; no monitor and no group rate is touched, so
    // nothing of it reaches the ini through the scaling functions.
    connect(actZoomIn, &QAction::triggered, this,
            [this] { canvas->setDispRate(canvas->dispRate() * kScaleStep); });
    connect(actZoomOut, &QAction::triggered, this,
            [this] { canvas->setDispRate(canvas->dispRate() / kScaleStep); });
    connect(actFitAll, &QAction::triggered, this, [this] { canvas->fitAll(); });
    connect(actDelete, &QAction::triggered, this, [this] {
        // Monitors of the side groups have no place of their own to give up, so only the numbered
        // ones among the selection are taken.
        const std::vector<SmallScr*> chosen = monitors::numbered(selection());
        if (chosen.empty() || !askYesNo(ctrlset::text("SCtrlDeleteQuery"), true, this))
            return;
        // The selection is emptied before the monitors lose their rectangles, so that no unplaced
        // monitor stays selected. `chosen` is a separate list and survives this.
        canvas->setSelected(nullptr);
        canvas->model().multiSelection.clear();
        monitors::unplace(chosen);
        changed();
    });
    // The whole selection is passed, unlike in the alignment commands, because scale() treats side
    // monitors itself through their group's rate.
    connect(actGrow, &QAction::triggered, this, [this] {
        monitors::scale(canvas->model(), selection(), kScaleStep);
        changed();
    });
    connect(actShrink, &QAction::triggered, this, [this] {
        monitors::scale(canvas->model(), selection(), 1.0 / kScaleStep);
        changed();
    });
    connect(actAlignH, &QAction::triggered, this, [this] {
        monitors::alignCentres(monitors::numbered(selection()), true);
        changed();
    });
    connect(actAlignV, &QAction::triggered, this, [this] {
        monitors::alignCentres(monitors::numbered(selection()), false);
        changed();
    });
    // The first monitor in the selection gives the size, so the order of selecting decides the
    // result.
    connect(actSameSize, &QAction::triggered, this, [this] {
        monitors::sameSize(monitors::numbered(selection()));
        changed();
    });
    connect(actSpaceH, &QAction::triggered, this, [this] {
        monitors::spaceEvenly(monitors::numbered(selection()), true);
        changed();
    });
    connect(actSpaceV, &QAction::triggered, this, [this] {
        monitors::spaceEvenly(monitors::numbered(selection()), false);
        changed();
    });
    connect(canvas, &WndMgr::selectionChange, this, [this] { refresh(); });
    // textEdited here and activated below come only from the user, but valueChanged also fires on
    // setValue; the refreshing_ flag exists for the spin boxes' sake.
    connect(edTitle, &QLineEdit::textEdited, this, [this] { editProperty(edTitle); });
    connect(edFilter, &QLineEdit::textEdited, this, [this] { editProperty(edFilter); });
    for (QSpinBox* s : {seOutPort, seWidth, seHeight})
        connect(s, &QSpinBox::valueChanged, this, [this, s] { editProperty(s); });
    for (QComboBox* c : {cbBackColor, cbTitleColor, cbTextColor, cbMatrix})
        connect(c, &QComboBox::activated, this, [this, c] { editProperty(c); });
    // This is the one place where the editor writes to `ini_`. Cancel leaves it as it was, which
    // the caller relies on when it keeps its own copy after a refusal.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        canvas->saveSmallScrs(ini_);
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // No selection signal has to come before the dialog is first shown, so the list, the actions
    // and the boxes are filled by hand here.
    canvas->fitAll();
    refresh();
    formCreated();
}

FrmSmallScrCustom::~FrmSmallScrCustom() = default;

// Collects the chosen monitors, leaving out canvas objects of other kinds. The multiple selection
// takes precedence; the single selected object counts only when that yields no monitor.
std::vector<SmallScr*> FrmSmallScrCustom::selection() const {
    std::vector<SmallScr*> out;
    for (VXObj* obj : canvas->multiSelection()) {
        if (auto* s = dynamic_cast<SmallScr*>(obj))
            out.push_back(s);
    }
    if (out.empty()) {
        if (auto* s = dynamic_cast<SmallScr*>(canvas->selected()))
            out.push_back(s);
    }
    return out;
}

void FrmSmallScrCustom::refresh() {
    refreshList();
    refreshActions();
    refreshProperties();
}

void FrmSmallScrCustom::refreshList() {
    // Row i of the list widget stands for listed_[i]. dropAt maps rows back to monitors through
    // this, so both have to be rebuilt together and in the same order.
    listed_ = monitors::unplaced(canvas->model());
    lbMonitors->clear();
    for (SmallScr* s : listed_) {
        QString text = s->title.isEmpty() ? s->getName() : s->title;
        QString channel;
        BorderFlags borders{};
        // The owner is handed the caption before it is added, as it is for painting on the wall;
        // the channel and border values are needed only for the call and are dropped.
        if (canvas->owner())
            canvas->owner()->smallScrPaint(canvas, *s, text, channel, borders);
        lbMonitors->addItem(text);
    }
    // Only these two groups can have unplaced monitors, so without an active one the list would
    // stay empty and is hidden.
    lbMonitors->setVisible(canvas->isSmallScrGroupActive(monitors::kCustomGroup) ||
                           canvas->isSmallScrGroupActive(monitors::kOutputGroup));
}

void FrmSmallScrCustom::refreshActions() {
    const std::vector<SmallScr*> chosen = selection();
    // The limits match the early returns of the layout functions: aligning and sizing need two
    // numbered monitors, spacing needs three. Growing and shrinking accept side monitors too and
    // need just a selection.
    const size_t count = monitors::numbered(chosen).size();
    actDelete->setEnabled(count >= 1);
    actGrow->setEnabled(!chosen.empty());
    actShrink->setEnabled(!chosen.empty());
    actAlignH->setEnabled(count >= 2);
    actAlignV->setEnabled(count >= 2);
    actSameSize->setEnabled(count >= 2);
    actSpaceH->setEnabled(count >= 3);
    actSpaceV->setEnabled(count >= 3);
}

void FrmSmallScrCustom::refreshProperties() {
    const std::vector<SmallScr*> chosen = selection();
    const std::vector<SmallScr*> placed = monitors::numbered(chosen);
    // Setting a spin box fires valueChanged, which would run editProperty. Without the flag, going
    // from one selected monitor with port 7 to two would set the box to 0 and write port 0 into
    // both.
    refreshing_ = true;
    // Title and port belong to a single monitor, so they are open only for exactly one; the other
    // properties can be set for several at once.
    const bool one = chosen.size() == 1;
    edTitle->setEnabled(one);
    seOutPort->setEnabled(one);
    edTitle->setText(one ? chosen.front()->title : QString());
    seOutPort->setValue(one ? chosen.front()->outPort : 0);
    const bool any = !chosen.empty();
    for (QWidget* w : std::initializer_list<QWidget*>{cbBackColor, cbTitleColor, cbTextColor,
                                                      cbMatrix, edFilter})
        w->setEnabled(any);
    showColor(cbBackColor, common<TColor>(chosen, [](const SmallScr& s) { return s.backColor; }));
    showColor(cbTitleColor, common<TColor>(chosen, [](const SmallScr& s) { return s.titleColor; }));
    showColor(cbTextColor, common<TColor>(chosen, [](const SmallScr& s) { return s.chlColor; }));
    const std::optional<int> kind =
        common<int>(chosen, [](const SmallScr& s) { return int(s.scrType); });
    // scrType 3 selects index 2, VIDEO. Differing types, or a value outside 1 to 5, leave the box
    // blank.
    cbMatrix->setCurrentIndex(kind && *kind >= 1 && *kind <= 5 ? *kind - 1 : -1);
    // Differing filters show as empty text; they stay in the monitors unless the user types here.
    edFilter->setText(common<QString>(chosen, [](const SmallScr& s) { return s.note; })
                          .value_or(QString()));
    // The number replaces the placeholder within the translated text, so each language can put it
    // where it needs it.
    lblSelected->setText(ctrlset::text("SMonSelectedFmt")
                             .replace(QStringLiteral("%d"), QString::number(chosen.size())));
    seWidth->setEnabled(!placed.empty());
    seHeight->setEnabled(!placed.empty());
    if (!placed.empty()) {
        // Sizes may differ, so the boxes show those of the leftmost monitor; among equal left
        // edges the first one in the selection wins.
        const SmallScr* leftmost = *std::min_element(
            placed.begin(), placed.end(),
            [](const SmallScr* a, const SmallScr* b) { return a->freeRect.left < b->freeRect.left; });
        seWidth->setValue(std::max(0, leftmost->freeRect.width()));
        seHeight->setValue(std::max(0, leftmost->freeRect.height()));
    } else {
        seWidth->setValue(0);
        seHeight->setValue(0);
    }
    refreshing_ = false;
}

// Writes the one control that was edited into every selected monitor. Going by `control` keeps the
// other boxes out of it, as they may show blanks or zeros that stand for differing values.
void FrmSmallScrCustom::editProperty(QObject* control) {
    if (refreshing_)
        return;
    const std::vector<SmallScr*> chosen = selection();
    const auto colorOf = [](const QComboBox* c) { return TColor(c->currentData().toInt()); };
    // Width and height keep the left and top edges: left 40 and width 200 give right 240. Monitors
    // with a null rectangle are skipped, because a size would make them look placed and take them
    // off the list.
    for (SmallScr* s : chosen) {
        if (control == edTitle)
            s->title = edTitle->text();
        else if (control == seOutPort)
            s->outPort = seOutPort->value();
        else if (control == cbBackColor && cbBackColor->currentIndex() >= 0)
            s->backColor = colorOf(cbBackColor);
        else if (control == cbTitleColor && cbTitleColor->currentIndex() >= 0)
            s->titleColor = colorOf(cbTitleColor);
        else if (control == cbTextColor && cbTextColor->currentIndex() >= 0)
            s->chlColor = colorOf(cbTextColor);
        else if (control == cbMatrix && cbMatrix->currentIndex() >= 0)
            s->scrType = quint8(cbMatrix->currentIndex() + 1);
        else if (control == edFilter)
            s->note = edFilter->text().trimmed();
        else if (control == seWidth && s->isNumbered() && !isNullRect(s->freeRect))
            s->freeRect.right = s->freeRect.left + seWidth->value();
        else if (control == seHeight && s->isNumbered() && !isNullRect(s->freeRect))
            s->freeRect.bottom = s->freeRect.top + seHeight->value();
    }
    // refresh() is not called here because it would set the text of the field being typed in: the
    // cursor would jump, and a space just typed after a comma in the filter would vanish, since
    // the stored note is trimmed.
    canvas->updateSmallScrRects();
    canvas->redraw();
    // The list captions are built from the titles, so a title edit has to rebuild them.
    if (control == edTitle)
        refreshList();
}

// Ends each layout command. The layout functions touch only the model, so the canvas is brought up
// to date first; the refresh then moves monitors on or off the list and adjusts the actions to the
// selection.
void FrmSmallScrCustom::changed() {
    canvas->updateSmallScrRects();
    canvas->redraw();
    refresh();
}

void FrmSmallScrCustom::dropAt(QPoint client) {
    std::vector<SmallScr*> dropped;
    // The monitors are collected before anything changes, because changed() at the end clears the
    // list and these items with it.
    for (QListWidgetItem* item : lbMonitors->selectedItems()) {
        const int row = lbMonitors->row(item);
        if (row >= 0 && row < int(listed_.size()))
            dropped.push_back(listed_[size_t(row)]);
    }
    // selectedItems() promises no order, so the monitors are sorted back into list order; the
    // first listed one then lands at the drop point.
    std::sort(dropped.begin(), dropped.end(), [this](SmallScr* a, SmallScr* b) {
        return std::find(listed_.begin(), listed_.end(), a) <
               std::find(listed_.begin(), listed_.end(), b);
    });
    std::vector<QPoint> at;
    // The offset is added in canvas pixels, before the conversion to wall coordinates: the third
    // monitor lands 20 right of and 10 below the drop point, so that monitors dropped together do
    // not hide each other.
    for (size_t i = 0; i < dropped.size(); ++i)
        at.push_back(canvas->clientToWall(client + QPoint(10 * int(i), 5 * int(i))));
    monitors::place(canvas->model(), dropped, at);
    changed();
}

bool FrmSmallScrCustom::eventFilter(QObject* watched, QEvent* event) {
    if (watched == canvas) {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent, so one cast
                // serves both cases.
                auto* e = static_cast<QDropEvent*>(event);
                // Drags from elsewhere are passed on to the canvas; dropAt reads the selection of
                // this list and would place the wrong monitors for them.
                if (e->source() != lbMonitors)
                    return false;
                e->acceptProposedAction();
                return true;
            }
            case QEvent::Drop: {
                auto* e = static_cast<QDropEvent*>(event);
                if (e->source() != lbMonitors)
                    return false;
                e->acceptProposedAction();
                // The event was sent to the canvas, so its position is already in the canvas
                // coordinates that dropAt expects.
                dropAt(e->position().toPoint());
                return true;
            }
            default:
                break;
        }
    }
    return CnTranslateForm::eventFilter(watched, event);
}

// Runs the editor modally. `ini` holds the edited monitors when the result is true and is left
// alone by the form otherwise.
bool showSmallScrCustom(IniFile& ini, const WndMgr& wall, QWidget* parent) {
    FrmSmallScrCustom form(ini, wall, parent);
    return form.exec() == QDialog::Accepted;
}

// --- "监视器配置" -------------------------------------------------------------------------

FrmSmallScr::FrmSmallScr(WndMgr& wall, LinkSettings linkSettings, QWidget* parent)
    : CnTranslateForm(parent), wall_(wall), linkSettings_(std::move(linkSettings)),
      private_(std::make_unique<WndMgr>()) {
    setObjectName(QStringLiteral("frmSmallScr"));
    setWindowTitle(ctrlset::text("SMonCaption"));
    // The wall's current monitors are copied through the ini into a private WndMgr that serves as
    // a working model, so the dialog can be cancelled without touching the wall.
    wall_.saveSmallScrs(ini_);
    private_->loadSmallScrs(ini_);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(ctrlset::text("SMonRowsColumns"), this), 0, 1, 1, 2);
    const char* sideTexts[] = {"SMonLeft", "SMonRight", "SMonTop", "SMonBottom"};
    for (int g = 0; g < monitors::kSideGroups; ++g) {
        Side& s = sides[size_t(g)];
        // Object names count the sides from 1 while the arrays count from 0; the link callback
        // below gets the same number from 1.
        const QString n = QString::number(g + 1);
        s.chkActive = new QCheckBox(ctrlset::text(sideTexts[g]), this);
        s.chkActive->setObjectName(QStringLiteral("chkActive") + n);
        s.seRows = monitorBox(QStringLiteral("seRows") + n, kMaxSmallScrLines, this);
        s.seColumns = monitorBox(QStringLiteral("seColumns") + n, kMaxSmallScrLines, this);
        s.chkConn = new QCheckBox(ctrlset::text("SMonUseConn"), this);
        s.chkConn->setObjectName(QStringLiteral("chkConn") + n);
        s.btnLink = new QPushButton(ctrlset::text("SMonLinkSettings"), this);
        s.btnLink->setObjectName(QStringLiteral("btnLink") + n);
        grid->addWidget(s.chkActive, g + 1, 0);
        grid->addWidget(s.seRows, g + 1, 1);
        grid->addWidget(s.seColumns, g + 1, 2);
        grid->addWidget(s.chkConn, g + 1, 3);
        grid->addWidget(s.btnLink, g + 1, 4);
    }
    chkCustom = new QCheckBox(ctrlset::text("SMonCustom"), this);
    chkCustom->setObjectName(QStringLiteral("chkCustom"));
    seCustomCount = monitorBox(QStringLiteral("seCustomCount"), kMaxSmallScrLines, this);
    chkOutput = new QCheckBox(ctrlset::text("SMonOutput"), this);
    chkOutput->setObjectName(QStringLiteral("chkOutput"));
    seOutputCount = monitorBox(QStringLiteral("seOutputCount"), kMaxSmallScrLines, this);
    // The output group's controls are hidden but still filled and read by applyChoices, so the
    // group's stored state is carried through on OK.
    chkOutput->setVisible(false);
    seOutputCount->setVisible(false);
    grid->addWidget(chkCustom, 5, 0);
    grid->addWidget(seCustomCount, 5, 2);
    grid->addWidget(chkOutput, 6, 0);
    grid->addWidget(seOutputCount, 6, 2);

    btnAdvanced = new QPushButton(ctrlset::text("SMonAdvanced"), this);
    btnAdvanced->setObjectName(QStringLiteral("btnAdvanced"));
    btnOK = new QPushButton(ctrlset::text("SCtrlOK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(ctrlset::text("SCtrlCancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAdvanced);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // The boxes are filled before their signals are connected; the single updateEnabling() at the
    // end of the constructor then sets the state of all of them.
    const std::array<monitors::GroupChoice, 6> choices = monitors::choicesOf(private_->model());
    for (int g = 0; g < monitors::kSideGroups; ++g) {
        const monitors::GroupChoice& c = choices[size_t(g)];
        Side& s = sides[size_t(g)];
        s.chkActive->setChecked(c.active);
        s.seRows->setValue(c.rows);
        s.seColumns->setValue(c.columns);
        s.chkConn->setChecked(c.useConn);
        for (QCheckBox* b : {s.chkActive, s.chkConn})
            connect(b, &QCheckBox::toggled, this, [this] { updateEnabling(); });
        // The callback gets the rows and columns as they stand in the boxes at the click, even if
        // they have not been applied yet. An empty callback makes the button do nothing.
        connect(s.btnLink, &QPushButton::clicked, this, [this, g] {
            const Side& side = sides[size_t(g)];
            if (linkSettings_)
                linkSettings_(g + 1, side.seRows->value(), side.seColumns->value(), this);
        });
    }
    // The freely placed groups show how many monitors they hold; a count left alone keeps the
    // group as it is (older consoles may have stored it in several rows).
    readFree_ = {choices[monitors::kCustomGroup], choices[monitors::kOutputGroup]};
    chkCustom->setChecked(choices[monitors::kCustomGroup].active);
    // The box shows the product: a group stored as 2 rows of 4 reads 8. applyChoices later asks
    // held_ for the count instead of reading the box.
    held_.show(seCustomCount,
               choices[monitors::kCustomGroup].rows * choices[monitors::kCustomGroup].columns);
    chkOutput->setChecked(choices[monitors::kOutputGroup].active);
    held_.show(seOutputCount,
               choices[monitors::kOutputGroup].rows * choices[monitors::kOutputGroup].columns);
    for (QCheckBox* b : {chkCustom, chkOutput})
        connect(b, &QCheckBox::toggled, this, [this] { updateEnabling(); });
    connect(btnAdvanced, &QPushButton::clicked, this, [this] { advanced(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { confirm(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    updateEnabling();
    formCreated();
}

FrmSmallScr::~FrmSmallScr() = default;

// The link button needs both an active side and its connection box. Disabling a box keeps its
// number, and applyChoices still reads it, so a side that is switched off does not lose its size.
void FrmSmallScr::updateEnabling() {
    for (Side& s : sides) {
        const bool on = s.chkActive->isChecked();
        s.seRows->setEnabled(on);
        s.seColumns->setEnabled(on);
        s.chkConn->setEnabled(on);
        s.btnLink->setEnabled(on && s.chkConn->isChecked());
    }
    seCustomCount->setEnabled(chkCustom->isChecked());
    seOutputCount->setEnabled(chkOutput->isChecked());
}

// Gathers the boxes into choices and applies them to the private model and `ini_`; the wall itself
// is not changed here.
void FrmSmallScr::applyChoices() {
    std::array<monitors::GroupChoice, 6> choices;
    for (int g = 0; g < monitors::kSideGroups; ++g) {
        const Side& s = sides[size_t(g)];
        choices[size_t(g)] = {s.chkActive->isChecked(), s.seRows->value(), s.seColumns->value(),
                              s.chkConn->isChecked()};
    }
    const auto freeChoice = [this](QCheckBox* active, QSpinBox* count, const monitors::GroupChoice& read) {
        monitors::GroupChoice c{active->isChecked(), 1, held_.value(count), false};
        // Example: a group read as 2 by 4 keeps that shape while the count is 8, and becomes 1 by
        // 6 when the count is set to 6.
        if (held_.value(count) == read.rows * read.columns) {
            c.rows = read.rows;  // the count left as it was: the group as it was
            c.columns = read.columns;
        }
        return c;
    };
    choices[monitors::kCustomGroup] = freeChoice(chkCustom, seCustomCount, readFree_[0]);
    choices[monitors::kOutputGroup] = freeChoice(chkOutput, seOutputCount, readFree_[1]);
    monitors::apply(private_->model(), choices, ini_);
}

void FrmSmallScr::advanced(std::function<bool(IniFile&, const WndMgr&)> editor) {
    // The choices go in first, so that the editor opens with the groups and counts now chosen in
    // this dialog.
    applyChoices();
    // A given `editor` takes the place of the built-in dialog; it has to report whether it changed
    // the ini.
    const bool edited = editor ? editor(ini_, wall_) : showSmallScrCustom(ini_, wall_, this);
    // After a cancelled editor the private model and the ini still agree, since applyChoices has
    // just saved one into the other.
    if (!edited)
        return;
    // The editor changed only the ini, so the private model is rebuilt from it; the next
    // applyChoices then starts from the edited monitors and not from the old ones.
    private_ = std::make_unique<WndMgr>();
    private_->loadSmallScrs(ini_);
}

bool FrmSmallScr::confirm() {
    applyChoices();
    // This load is the dialog's only change to the wall, and it comes after the choices are in the
    // ini, so edits from the advanced dialog arrive together with them.
    wall_.loadSmallScrs(ini_);
    accept();
    return true;
}

bool showSmallScrForm(WndMgr& wall, QWidget* parent) {
    FrmSmallScr form(
        wall,
        [](int linkKind, int rows, int cols, QWidget* owner) {
            // The link kind is 1 to 4 for left, right, top and bottom. Without a configuration for
            // it the user gets a message and this dialog stays open.
            if (LargeConfig* config = getLargeConfig(linkKind, 0))
                showLargeScrComCfg(*config, rows, cols, owner);
            else
                showError(ctrlset::text("SCtrlNotSupported"), owner);
        },
        parent);
    return form.exec() == QDialog::Accepted;
}

}  // namespace vx
