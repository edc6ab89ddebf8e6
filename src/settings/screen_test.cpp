/*
 * Drives the test pictures of a wall group: full-screen colours at a chosen brightness, and grids
 * of several cell sizes. ScreenTestModel does the arithmetic, and FrmSTest turns clicks into a
 * mode frame followed by a colour or grid frame. These frames go through send(), which uses the
 * waiting writer when the channel is a DeviceMagr and the bare channel otherwise. Closing the
 * dialog by any route passes through done(), which sends mode 0 once; confirm() also stores the
 * grid counts with the matching output timing.
 */
#include "settings/screen_test.h"

#include "foundation/delphi/format_text.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/wall_appearance_commands.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/settings/resolution.h"
#include "foundation/ui/prompt.h"
#include "settings/ctrl_link.h"
#include "settings/ctrl_write_wait.h"
#include "settings/ctrlset_texts.h"
#include "settings/live_adjust.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vx {

// Multiplying before dividing matters in integer arithmetic: 50 * 255 / 100 gives 127, while 50 /
// 100 first would give 0. Fractions are cut off.
std::array<int, 3> ScreenTestModel::scaledColor() const {
    return {brightness * color[0] / 100, brightness * color[1] / 100,
            brightness * color[2] / 100};
}

// Cycles through halves, quarters, the first pair of counts and the second pair, one step per
// call. The result is the cell size less one: for 1920x1080 with counts 16, 10, 32, 20 the steps
// give 959x539, 479x269, 119x107 and 59x53. The counts are raised to at least 1 so that a zero
// cannot divide.
std::pair<int, int> ScreenTestModel::nextGrid(const std::array<int, 4>& c) {
    const int step = gridCounter % 4;
    gridCounter = (gridCounter + 1) % 4;
    switch (step) {
        case 0:
            return {width / 2 - 1, height / 2 - 1};
        case 1:
            return {width / 4 - 1, height / 4 - 1};
        case 2:
            return {width / std::max(1, c[0]) - 1, height / std::max(1, c[1]) - 1};
        default:
            return {width / std::max(1, c[2]) - 1, height / std::max(1, c[3]) - 1};
    }
}

// Returns the first size and count that do not fit, for the error message: a width of 1366 with 16
// columns leaves 6 over and gives {1366, 16}. Zero and negative counts are caught before the
// remainder is taken, which would otherwise divide by zero.
std::optional<std::pair<int, int>> ScreenTestModel::indivisible(
    const std::array<int, 4>& c) const {
    const std::array<int, 4> sizes{width, height, width, height};
    for (size_t i = 0; i < 4; ++i) {
        if (c[i] <= 0 || sizes[i] % c[i] != 0)
            return std::pair{sizes[i], c[i]};
    }
    return std::nullopt;
}

namespace {

struct TestColour {
    const char* name;
    std::array<int, 3> rgb;
};
// The order is that of the buttons, and clickColor() uses a button's position as the index into
// this table.
constexpr TestColour kTestColours[] = {
    {"btnRed", {255, 0, 0}},      {"btnLime", {0, 255, 0}},    {"btnBlue", {0, 0, 255}},
    {"btnYellow", {255, 255, 0}}, {"btnFuchsia", {255, 0, 255}}, {"btnTeal", {0, 255, 255}},
    {"btnWhite", {255, 255, 255}},
};

// The range is set before the value, and later values are bounded by it too: a stored count of 1
// shows as 2.
QSpinBox* gridBox(const char* name, int design, QWidget* parent) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(2, 256);
    s->setValue(design);
    return s;
}

}  // namespace

FrmSTest::FrmSTest(ControllerChannel& channel, int groupNumber, int width, int height,
                   const QString& refresh, int wallGroup, ResolutionFiles* files, QWidget* parent)
    : CnTranslateForm(parent), ch_(channel), group_(groupNumber), wallGroup_(wallGroup),
      refresh_(refresh), files_(files) {
    setObjectName(QStringLiteral("FrmSTest"));
    setWindowTitle(ctrlset::text("STestCaption"));
    // Other kinds of channel get neither a link nor a waiting writer; send() then writes straight
    // to the channel and ignores the result.
    if (auto* magr = dynamic_cast<DeviceMagr*>(&channel)) {
        link_ = new CtrlLink(channel, magr, this);
        // The pattern buttons stay usable while frames are out; a frame the controller
        // refused or never answered is told.
        writes_ = new CtrlWriteWait(*link_, this, [](bool) {}, [] {});
    }
    model_.width = width;
    model_.height = height;
    auto* colours = new QGroupBox(ctrlset::text("STestColors"), this);
    auto* cg = new QHBoxLayout(colours);
    for (const TestColour& c : kTestColours) {
        auto* b = new QPushButton(colours);
        b->setObjectName(QString::fromLatin1(c.name));
        b->setFixedSize(32, 32);
        b->setStyleSheet(QStringLiteral("background: rgb(%1,%2,%3);")
                             .arg(c.rgb[0])
                             .arg(c.rgb[1])
                             .arg(c.rgb[2]));
        // Taken before the button is appended, so it equals the button's place in both
        // colorButtons and kTestColours.
        const int index = int(colorButtons.size());
        connect(b, &QPushButton::clicked, this, [this, index] { clickColor(index); });
        colorButtons.append(b);
        cg->addWidget(b);
    }
    tbBrightness = new QSlider(Qt::Vertical, this);
    tbBrightness->setObjectName(QStringLiteral("tbBrightness"));
    tbBrightness->setRange(0, 100);
    tbBrightness->setTickInterval(4);
    tbBrightness->setTickPosition(QSlider::TicksBothSides);
    // The slider position counts down from full brightness: 0 means 100 % and, with the appearance
    // inverted, sits at the top. A new slider starts at 0, which agrees with the label's initial
    // "100 %".
    tbBrightness->setInvertedAppearance(true);
    lblPercent = new QLabel(QStringLiteral("100 %"), this);
    lblPercent->setObjectName(QStringLiteral("lblPercent"));
    auto* grid = new QGroupBox(ctrlset::text("STestGrid"), this);
    btnGrid = new QPushButton(ctrlset::text("STestGridBtn"), grid);
    btnGrid->setObjectName(QStringLiteral("btnGrid"));
    (new QHBoxLayout(grid))->addWidget(btnGrid);
    btnAdvanced = new QPushButton(ctrlset::text("STestAdvanced"), this);
    btnAdvanced->setObjectName(QStringLiteral("btnAdvanced"));
    gbGrid = new QGroupBox(ctrlset::text("STestGridCount"), this);
    gbGrid->setObjectName(QStringLiteral("gbGrid"));
    edX1 = gridBox("edX1", 16, gbGrid);
    edY1 = gridBox("edY1", 10, gbGrid);
    edX2 = gridBox("edX2", 32, gbGrid);
    edY2 = gridBox("edY2", 20, gbGrid);
    auto* gg = new QGridLayout(gbGrid);
    gg->addWidget(new QLabel(ctrlset::text("STestX1"), gbGrid), 0, 0);
    gg->addWidget(edX1, 0, 1);
    gg->addWidget(new QLabel(ctrlset::text("STestY1"), gbGrid), 0, 2);
    gg->addWidget(edY1, 0, 3);
    gg->addWidget(new QLabel(ctrlset::text("STestX2"), gbGrid), 1, 0);
    gg->addWidget(edX2, 1, 1);
    gg->addWidget(new QLabel(ctrlset::text("STestY2"), gbGrid), 1, 2);
    gg->addWidget(edY2, 1, 3);
    gbGrid->hide();
    btnOK = new QPushButton(ctrlset::text("SCtrlOK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(ctrlset::text("SCtrlCancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* left = new QVBoxLayout;
    left->addWidget(colours);
    left->addWidget(grid);
    left->addWidget(btnAdvanced);
    left->addWidget(gbGrid);
    auto* right = new QVBoxLayout;
    right->addWidget(tbBrightness, 1);
    right->addWidget(lblPercent);
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);

    // Counts stored with the timing of this size and refresh rate replace the design values. A
    // stored 0 means no count was kept, and the design value stays.
    if (files_) {
        Resulation entry;
        const QString name = QStringLiteral("%1*%2").arg(width).arg(height);
        if (files_->findResolution(wallGroup_, name, refresh_, false, false, entry)) {
            const std::array<std::pair<QSpinBox*, int>, 4> stored{
                {{edX1, entry.testGrideX1},
                 {edY1, entry.testGrideY1},
                 {edX2, entry.testGrideX2},
                 {edY2, entry.testGrideY2}}};
            for (const auto& [box, value] : stored) {
                if (value != 0)
                    box->setValue(value);
            }
        }
    }

    adjust_ = new LiveAdjust([this] { sendColor(); }, this);
    connect(tbBrightness, &QSlider::valueChanged, this, [this](int pos) {
        model_.brightness = 100 - pos;
        lblPercent->setText(QStringLiteral("%1 %").arg(model_.brightness));
        adjust_->changed();
    });
    connect(tbBrightness, &QSlider::sliderReleased, adjust_, &LiveAdjust::released);
    connect(btnGrid, &QPushButton::clicked, this, [this] { clickGrid(); });
    connect(btnAdvanced, &QPushButton::clicked, this,
            [this] {
                // isHidden() reflects the group's own hide and show calls; isVisible() would also
                // be false while the dialog itself is not on screen.
                const bool show = gbGrid->isHidden();
                gbGrid->setVisible(show);
                btnAdvanced->setText(ctrlset::text(show ? "STestAdvancedLess" : "STestAdvanced"));
            });
    connect(btnOK, &QPushButton::clicked, this, [this] { confirm(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    formCreated();
}

// Covers a form destroyed without having been closed through done(), so the wall does not stay in
// test mode.
FrmSTest::~FrmSTest() {
    if (!closed_)
        WallAppearanceCommands(ch_).testMode(group_, 0);
}

// The order X1, Y1, X2, Y2 is what nextGrid() and indivisible() expect: even positions divide the
// width, odd ones the height.
std::array<int, 4> FrmSTest::counts() const {
    return {edX1->value(), edY1->value(), edX2->value(), edY2->value()};
}

void FrmSTest::clickColor(int index) {
    if (index < 0 || index >= int(std::size(kTestColours)))
        return;
    model_.color = kTestColours[index].rgb;
    // A brightness change still waiting can be dropped, because sendColor() below sends the new
    // colour at the current brightness.
    adjust_->cancel();
    send([this](WallAppearanceCommands& c) { return c.testMode(group_, 16); },
         QStringLiteral("tmod"));
    sendColor();
}

// Sends one frame, which the caller supplies as a function over the command set, so the same
// function works on the link or on the bare channel. word names the frame for the writer.
void FrmSTest::send(const std::function<int(WallAppearanceCommands&)>& frame,
                    const QString& word) {
    if (!writes_) {
        WallAppearanceCommands cmds(ch_);
        frame(cmds);
        return;
    }
    writes_->write(
        [&] {
            WallAppearanceCommands cmds(*link_);
            // A negative result from the command counts as a failed write.
            return frame(cmds) >= 0;
        },
        word);
}

void FrmSTest::sendColor() {
    const std::array<int, 3> c = model_.scaledColor();
    send([this, c](WallAppearanceCommands& w) { return w.testColor(group_, c[0], c[1], c[2]); },
         QStringLiteral("tcol"));
}

void FrmSTest::clickGrid() {
    // The cycle moves on with the click itself, whether or not the frames get through. The counts
    // are read afresh, so edited boxes take effect at the next click.
    const auto [h, v] = model_.nextGrid(counts());
    send([this](WallAppearanceCommands& c) { return c.testMode(group_, 1); },
         QStringLiteral("tmod"));
    send([this, h, v](WallAppearanceCommands& c) { return c.testGrid(group_, h, v); },
         QStringLiteral("tgrd"));
}

bool FrmSTest::confirm() {
    // The counts are checked just while their group is shown. A count that does not divide its
    // size keeps the dialog open, with nothing stored.
    if (!gbGrid->isHidden()) {
        if (const auto bad = model_.indivisible(counts())) {
            showError(delphiFormat(ctrlset::text("STestNotDivisibleFmt"), {bad->first, bad->second}),
                      this);
            return false;
        }
    }
    // accept() runs done() before it returns, so the test has already ended when the counts are
    // written. The form still exists at this point and its boxes can be read.
    accept();
    // The grid counts are kept with the output timing, only where that timing is stored.
    if (files_) {
        // The stored timing is loaded first and just its four counts are replaced, so
        // updateResolution() gets the other fields back as they were.
        Resulation entry;
        const QString name = QStringLiteral("%1*%2").arg(model_.width).arg(model_.height);
        if (files_->findResolution(wallGroup_, name, refresh_, false, false, entry)) {
            const std::array<int, 4> c = counts();
            entry.testGrideX1 = quint8(c[0]);
            entry.testGrideY1 = quint8(c[1]);
            entry.testGrideX2 = quint8(c[2]);
            entry.testGrideY2 = quint8(c[3]);
            files_->updateResolution(wallGroup_, entry);
        }
    }
    return true;
}

void FrmSTest::done(int result) {
    if (!closed_) {
        // Set before anything is sent, so neither a repeated done() nor the destructor ends the
        // test a second time.
        closed_ = true;
        // A waiting brightness change has to go out before mode 0, not after the test has ended.
        adjust_->flush();
        WallAppearanceCommands(ch_).testMode(group_, 0);
    }
    CnTranslateForm::done(result);
}

// Takes the height before the width, while FrmSTest takes the width first; both are int, so the
// compiler does not notice a swap. The controller's group number is the zero-based group plus one,
// or 0 when there are no groups, whereas the settings are looked up with the zero-based one.
void showScreenTest(bool hasGroups, int height, int width, const QString& refresh, int group,
                    QWidget* parent) {
    DeviceMagr& magr = getDeviceMagr();
    FrmSTest form(magr, hasGroups ? group + 1 : 0, width, height, refresh, group,
                  &getIniSetting().resolutions(), parent);
    form.exec();
}

}  // namespace vx
