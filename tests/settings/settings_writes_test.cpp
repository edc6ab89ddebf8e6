// Every dialog that writes controller settings writes only what it read or what the operator
// changed: a failed read is told and nothing is written over the controller's values; a value
// the dialog cannot show is told and written back as the controller holds it; a refusal is
// told as such and the dialog stays; a write the controller never answered is told as one
// that may still take effect (it is sent once) and the dialog shows what the controller holds
// once it answers again. One table over the writers and those four faults, against the
// controller emulator; below it the write's single deadline (a stopped controller is told
// within it, however many frames the write holds, and nothing of the write goes out late).

#include "settings/comb_setup.h"
#include "settings/comb_setup_form.h"
#include "settings/controller_status_forms.h"
#include "settings/ctrl_link.h"
#include "settings/ctrl_write_wait.h"
#include "settings/input_adjust_forms.h"
#include "settings/led_setup.h"
#include "settings/led_setup_form.h"
#include "settings/output_map_form.h"
#include "settings/settings_fixture.h"
#include "testsupport/event_wait.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <functional>
#include <memory>

namespace vx {
namespace {

enum class Fault { FailedRead, OutOfRange, Refused, UnansweredThenAnswered };

const char* faultName(Fault f) {
    switch (f) {
        case Fault::FailedRead: return "FailedRead";
        case Fault::OutOfRange: return "OutOfRange";
        case Fault::Refused: return "Refused";
        case Fault::UnansweredThenAnswered: return "UnansweredThenAnswered";
    }
    return "";
}

// One dialog as the table drives it.
struct Dialog {
    std::function<bool()> ready;           // the opening read ended (or failed and was told)
    std::function<QString()> note;         // what the dialog itself shows of its values
    std::function<void()> edit;            // an operator's change of one value
    std::function<int()> shown;            // that value as the dialog shows it
    std::function<void()> confirm;         // OK
    std::function<bool()> accepted;        // closed with OK
    std::function<bool()> mayHaveChanged;  // what the console is told when it closes
    std::unique_ptr<QObject> owner;        // the dialog and what it works on
};

struct Writer {
    const char* name;
    QString readWord;   // the dialog's first read
    QString writeWord;  // the frame that carries the edited value
    std::function<void(emu::ControllerState&)> prepare;
    // Values the dialog cannot show; nothing for a dialog that shows whatever it reads.
    std::function<void(emu::ControllerState&)> outOfRange;
    QString outOfRangeShown;  // the held value the note names
    std::function<Dialog(DeviceMagr&, CtrlLink&)> open;
    // The edited value as the controller holds it, as the dialog would show it.
    std::function<int(const emu::ControllerState&)> held;
    // After OK of the dialog with the values it could not show: the controller holds them.
    std::function<void(const emu::ControllerState&)> keptOutOfRange;
    // The dialog sends the edited value as the operator moves it, before OK sends it.
    bool live = false;
};

// --- The wall dialogs ------------------------------------------------------------------------

Dialog ledDialog(DeviceMagr&, CtrlLink& link) {
    struct Holder : QObject {
        LedSetup setup{getIniSetting()};
        std::unique_ptr<FrmYxCombSet> form;
    };
    auto h = std::make_unique<Holder>();
    h->form = std::make_unique<FrmYxCombSet>(h->setup, link);
    FrmYxCombSet* f = h->form.get();
    Dialog d;
    d.ready = [f] { return f->ready(); };
    d.note = [f] {
        QString text;
        for (QLabel* l : {f->page(0).lblUnwritable, f->page(0).lblOutside}) {
            if (!l->isHidden())
                text += l->text();
        }
        return text;
    };
    d.edit = [f] { f->page(0).seSubColumns->setValue(f->page(0).seSubColumns->value() + 3); };
    d.shown = [f] { return f->page(0).seSubColumns->value(); };
    d.confirm = [f] { f->confirm(); };
    d.accepted = [f] { return f->result() == QDialog::Accepted; };
    d.mayHaveChanged = [f] { return f->mayHaveChanged(); };
    d.owner = std::move(h);
    return d;
}

Dialog combDialog(DeviceMagr&, CtrlLink& link) {
    struct Holder : QObject {
        CombSetup setup{getIniSetting(), 2, 64};
        std::unique_ptr<FrmCombSet> form;
    };
    auto h = std::make_unique<Holder>();
    h->form = std::make_unique<FrmCombSet>(h->setup, link);
    FrmCombSet* f = h->form.get();
    Dialog d;
    d.ready = [f] { return f->ready(); };
    d.note = [f] {
        auto* l = f->page(0).lblNote;
        return l->isHidden() ? QString() : l->text();
    };
    d.edit = [f] { f->cbRotation->setCurrentIndex(1); };
    d.shown = [f] { return f->cbRotation->currentIndex(); };
    d.confirm = [f] { f->confirm(true); };
    d.accepted = [f] { return f->result() == QDialog::Accepted; };
    d.mayHaveChanged = [f] { return f->mayHaveChanged(); };
    d.owner = std::move(h);
    return d;
}

Dialog outputMapDialog(DeviceMagr&, CtrlLink& link) {
    struct Holder : QObject {
        std::unique_ptr<OutChlCfgForm> form;
    };
    auto h = std::make_unique<Holder>();
    OutChlCfgForm::Walls walls;
    walls.rows = {2, 0, 0, 0};
    walls.columns = {2, 0, 0, 0};
    h->form = std::make_unique<OutChlCfgForm>(walls, link);
    OutChlCfgForm* f = h->form.get();
    Dialog d;
    d.ready = [f, &link] { return (f->ready() || f->result() == QDialog::Rejected) && !link.busy(); };
    d.note = [f] { return f->lblOutside->isHidden() ? QString() : f->lblOutside->text(); };
    d.edit = [f] { f->model()->assign(0, 1, 1, 7); };
    d.shown = [f] { return f->model() ? f->model()->outputAt(0, 1, 1) : -1; };
    d.confirm = [f] { f->confirm(); };
    d.accepted = [f] { return f->result() == QDialog::Accepted; };
    d.mayHaveChanged = [f] { return f->mayHaveChanged(); };
    d.owner = std::move(h);
    return d;
}

// The no-signal colour of input 3, as a number (red in the low byte).
constexpr int kColourInput = 3;

int rgbOf(const emu::ControllerState& s) {
    const auto it = s.backgroundColors.find(kColourInput);
    if (it == s.backgroundColors.end())
        return 0;
    return it->second[0] | (it->second[1] << 8) | (it->second[2] << 16);
}

Dialog colourDialog(DeviceMagr& magr, CtrlLink&) {
    struct Holder : QObject {
        std::unique_ptr<FrmSetupBackground> form;
    };
    auto h = std::make_unique<Holder>();
    h->form = std::make_unique<FrmSetupBackground>(magr, kColourInput);
    FrmSetupBackground* f = h->form.get();
    f->readCurrent();
    Dialog d;
    d.ready = [f] { return !f->reading(); };
    d.note = [] { return QString(); };
    d.edit = [f] { f->setChosenColor(TColor(0x0000FF)); };  // red (the low byte)
    d.shown = [f] { return int(f->chosenColor()); };
    d.confirm = [f] { f->confirm(); };
    d.accepted = [f] { return f->result() == QDialog::Accepted; };
    d.mayHaveChanged = [f] { return f->mayHaveChanged(); };
    d.owner = std::move(h);
    return d;
}

// --- The input adjustment dialogs ------------------------------------------------------------

// An input adjustment dialog as editInputAdjust opens it (window-modal, reading at once).
Dialog adjustDialog(DeviceMagr& magr, int signalType, int sub, int vgaCardKind) {
    struct Holder : QObject {
        QPointer<AdjustForm> form;
        std::optional<bool> accepted;
        ~Holder() override {
            if (form) {
                form->setAttribute(Qt::WA_DeleteOnClose, false);
                delete form.data();
            }
        }
    };
    auto h = std::make_unique<Holder>();
    Holder* hp = h.get();
    editInputAdjust(magr, signalType, 2, sub, vgaCardKind, false, nullptr,
                    [hp](bool a) { hp->accepted = a; });
    hp->form = qobject_cast<AdjustForm*>(QApplication::activeModalWidget());
    const auto contrast = [hp]() -> QSlider* {
        return hp->form ? hp->form->findChild<QSlider*>(QStringLiteral("tbContrast")) : nullptr;
    };
    Dialog d;
    d.ready = [hp] { return !hp->form || !hp->form->reading(); };
    d.note = [hp] {
        return hp->form && !hp->form->lblOutside->isHidden() ? hp->form->lblOutside->text()
                                                               : QString();
    };
    d.edit = [contrast] {
        QSlider* s = contrast();
        s->setValue(s->value() == s->minimum() ? s->minimum() + 7 : s->minimum() + 3);
        Q_EMIT s->sliderReleased();
    };
    d.shown = [contrast] { return contrast() ? contrast()->value() : -1; };
    d.confirm = [hp] {
        if (hp->form)
            hp->form->btnOK->click();
    };
    d.accepted = [hp] { return hp->accepted.value_or(false); };
    d.mayHaveChanged = [hp] { return hp->form && hp->form->mayHaveChanged(); };
    d.owner = std::move(h);
    return d;
}

int inverted(int v) {
    return 255 - v;
}

const std::vector<int>& record(const emu::ControllerState& s, const char* key) {
    static const std::vector<int> none;
    const auto it = s.params.find(QString::fromLatin1(key));
    return it == s.params.end() ? none : it->second;
}

int at(const std::vector<int>& v, size_t i) {
    return i < v.size() ? v[i] : -1;
}

// --- The table ---------------------------------------------------------------------------------

const Writer kWriters[] = {
    {"Led", QStringLiteral("ryx1"), QStringLiteral("syx1"),
     [](emu::ControllerState& s) {
         s.groups = true;
         s.wallCount = 2;
         emu::makeLedWall(s.walls[0]);
     },
     // Sub-screens the boxes (1..20) cannot show.
     [](emu::ControllerState& s) {
         s.walls[0].irregular->v1 = 30;
         s.walls[0].irregular->v2 = 25;
     },
     QStringLiteral("30×25"), ledDialog,
     [](const emu::ControllerState& s) { return s.walls[0].irregular->v2; },
     [](const emu::ControllerState& s) {
         EXPECT_EQ(s.walls[0].irregular->v1, 30);
         EXPECT_EQ(s.walls[0].irregular->v2, 25);
     }},
    {"Grid", QStringLiteral("rcn2"), QStringLiteral("wrot"),
     [](emu::ControllerState& s) { s.rotation = 0; },
     // Edges, sub-screens and screens across beyond the boxes, a rotation the list lacks.
     [](emu::ControllerState& s) {
         emu::Combination& c = s.walls[0].combination;
         c.edgeX = -3000;
         c.edgeY = 2500;
         c.scrSubLine = 30;
         c.scrSubColumn = 25;
         c.scrLine = 150;
         s.rotation = 5;
     },
     QStringLiteral("-3000"), combDialog,
     [](const emu::ControllerState& s) { return s.rotation; },
     [](const emu::ControllerState& s) {
         const emu::Combination& c = s.walls[0].combination;
         EXPECT_EQ(c.edgeX, -3000);
         EXPECT_EQ(c.edgeY, 2500);
         EXPECT_EQ(c.scrSubLine, 30);
         EXPECT_EQ(c.scrSubColumn, 25);
         EXPECT_EQ(c.scrLine, 150);
         EXPECT_EQ(s.rotation, 5);
     }},
    {"OutputMap", QStringLiteral("rotm"), QStringLiteral("wotm"),
     [](emu::ControllerState& s) { s.outputMap = {1, 2, 3, 4}; },
     // An entry that names no output the dialog offers.
     [](emu::ControllerState& s) { s.outputMap = {1, 2, 200, 4}; }, QStringLiteral("200"),
     outputMapDialog, [](const emu::ControllerState& s) { return s.outputMap.at(3); },
     [](const emu::ControllerState& s) {
         EXPECT_EQ(s.outputMap, (std::vector<int>{1, 2, 200, 4}));
     }},
    {"BackgroundColour", QStringLiteral("RCOR"), QStringLiteral("SCOR"),
     [](emu::ControllerState& s) { s.backgroundColors[kColourInput] = {0, 0, 80}; },
     nullptr, {}, colourDialog,
     // TColor keeps red in the low byte, as the emulator's numbers here do.
     [](const emu::ControllerState& s) { return rgbOf(s); }, nullptr},
    {"Vga", QStringLiteral("rpm1"), QStringLiteral("wpm1"), nullptr,
     // Contrast (kept inverted) beyond the slider's 0..255.
     [](emu::ControllerState& s) { s.params["RPM1:2"] = {300, 128, 1344, 16, 0, 1024, 0, 768}; },
     QStringLiteral("300"),
     [](DeviceMagr& m, CtrlLink&) { return adjustDialog(m, 1, 0, 0); },
     [](const emu::ControllerState& s) { return inverted(at(record(s, "RPM1:2"), 0)); },
     [](const emu::ControllerState& s) { EXPECT_EQ(at(record(s, "RPM1:2"), 0), 300); },
     true},
    {"VgaSecondBoard", QStringLiteral("rev1"), QStringLiteral("wrv1"), nullptr,
     [](emu::ControllerState& s) { s.params["REV1:2"] = {50, 150, 16}; }, QStringLiteral("150"),
     [](DeviceMagr& m, CtrlLink&) { return adjustDialog(m, 1, 0, 1); },
     [](const emu::ControllerState& s) { return at(record(s, "REV1:2"), 1); },
     [](const emu::ControllerState& s) { EXPECT_EQ(at(record(s, "REV1:2"), 1), 150); },
     true},
    {"Video", QStringLiteral("rpm2"), QStringLiteral("wpm2"), nullptr,
     [](emu::ControllerState& s) { s.params["RPM2:2"] = {50, 150}; }, QStringLiteral("150"),
     [](DeviceMagr& m, CtrlLink&) { return adjustDialog(m, 3, 0, 0); },
     [](const emu::ControllerState& s) { return at(record(s, "RPM2:2"), 1); },
     [](const emu::ControllerState& s) { EXPECT_EQ(at(record(s, "RPM2:2"), 1), 150); },
     true},
    {"MonitorVideo", QStringLiteral("rpm3"), QStringLiteral("wpm3"), nullptr,
     [](emu::ControllerState& s) { s.params["RPM3:2:1"] = {300, 128, 0, 720, 0, 576, 0, 0}; },
     QStringLiteral("300"),
     [](DeviceMagr& m, CtrlLink&) { return adjustDialog(m, 7, 1, 0); },
     [](const emu::ControllerState& s) { return inverted(at(record(s, "RPM3:2:1"), 0)); },
     [](const emu::ControllerState& s) { EXPECT_EQ(at(record(s, "RPM3:2:1"), 0), 300); },
     true},
    {"SplitVideo", QStringLiteral("rpm5"), QStringLiteral("wpm5"), nullptr,
     [](emu::ControllerState& s) { s.params["RPM5:2:1"] = {300, 128, 0, 720, 0, 576, 0}; },
     QStringLiteral("300"),
     [](DeviceMagr& m, CtrlLink&) { return adjustDialog(m, 8, 1, 0); },
     [](const emu::ControllerState& s) { return at(record(s, "RPM5:2:1"), 0); },
     [](const emu::ControllerState& s) { EXPECT_EQ(at(record(s, "RPM5:2:1"), 0), 300); },
     true},
    {"MonitorVideo3", QStringLiteral("rpm7"), QStringLiteral("wpm7"), nullptr,
     [](emu::ControllerState& s) {
         s.params["RPM7:2:1"] = {1, 128, 300, 0, 720, 0, 576, 0, 100, 600, 800, 0, 100, 500, 600};
     },
     QStringLiteral("300"),
     [](DeviceMagr& m, CtrlLink&) { return adjustDialog(m, 13, 1, 0); },
     [](const emu::ControllerState& s) { return at(record(s, "RPM7:2:1"), 2); },
     [](const emu::ControllerState& s) { EXPECT_EQ(at(record(s, "RPM7:2:1"), 2), 300); },
     true},
};

struct Case {
    const Writer* writer;
    Fault fault;
};

class SettingsWrites : public test::SettingsTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        test::freeSettingsState();
        emu::ControllerState s = emu::defaultState();
        const Writer& w = *GetParam().writer;
        if (w.prepare)
            w.prepare(s);
        if (GetParam().fault == Fault::OutOfRange)
            w.outOfRange(s);
        startEmulator(s);
        link_ = std::make_unique<CtrlLink>(*magr, magr.get());
    }
    void TearDown() override {
        dialog_.owner.reset();
        link_.reset();
        test::SettingsTest::TearDown();
    }
    int sent(const QString& word) const {
        int n = 0;
        for (const QByteArray& f : emulator->receivedFrames().mid(before_))
            n += f.startsWith(QByteArray(word.toLatin1() + ',')) ? 1 : 0;
        return n;
    }
    // The box that tells what the write met, once one came.
    QString told(int timeoutMs = 40000) {
        EXPECT_TRUE(test::eventually([&] { return !prompts.shown.isEmpty(); }, timeoutMs));
        return prompts.shown.value(0);
    }
    std::unique_ptr<CtrlLink> link_;
    Dialog dialog_;
    qsizetype before_ = 0;
};

bool tellsNoAnswer(const QString& text) {
    return text.contains(QStringLiteral("did not answer")) ||
           text.contains(QStringLiteral("没有回答"));
}

bool tellsRefusal(const QString& text) {
    return text.contains(QStringLiteral("did not accept")) ||
           text.contains(QStringLiteral("没有接受"));
}

TEST_P(SettingsWrites, WritesOnlyWhatWasReadOrChangedAndTellsWhatTheControllerDid) {
    const Writer& w = *GetParam().writer;
    const Fault fault = GetParam().fault;
    if (fault == Fault::FailedRead)
        emulator->faults().setFor(w.readWord, emu::FaultRule::silent());  // stopped as it opens
    dialog_ = w.open(*magr, *link_);
    Dialog& d = dialog_;
    ASSERT_TRUE(test::eventually([&] { return d.ready(); }, 30000));
    emulator->faults().clear();  // it answers again: whatever OK sends is carried out
    before_ = emulator->receivedFrames().size();

    switch (fault) {
        case Fault::FailedRead: {
            // Told, in a box or on the dialog, and nothing written over the controller's values.
            EXPECT_TRUE(!prompts.shown.isEmpty() || !d.note().isEmpty());
            prompts.shown.clear();
            if (!d.accepted())
                d.confirm();
            test::pumpUntil([] { return false; }, 500);
            EXPECT_EQ(sent(w.writeWord), 0);
            EXPECT_FALSE(d.accepted());
            break;
        }
        case Fault::OutOfRange: {
            const QString note = d.note();
            EXPECT_TRUE(note.contains(w.outOfRangeShown)) << note.toStdString();
            d.confirm();  // nothing changed: every value goes back as read
            ASSERT_TRUE(test::eventually([&] { return d.accepted(); }, 30000))
                << prompts.shown.join(u'|').toStdString();
            w.keptOutOfRange(state());
            break;
        }
        case Fault::Refused: {
            const int held = w.held(state());
            emulator->faults().setFor(w.writeWord, emu::FaultRule::refused());
            d.edit();
            ASSERT_NE(d.shown(), held);
            d.confirm();
            const QString text = told();
            EXPECT_TRUE(text.startsWith(QStringLiteral("E:"))) << text.toStdString();
            EXPECT_TRUE(text.contains(w.writeWord)) << text.toStdString();
            EXPECT_TRUE(tellsRefusal(text)) << text.toStdString();
            EXPECT_FALSE(tellsNoAnswer(text)) << text.toStdString();
            test::pumpUntil([] { return false; }, 300);
            EXPECT_FALSE(d.accepted());
            EXPECT_FALSE(d.mayHaveChanged());  // refused: the controller keeps its own
            EXPECT_EQ(w.held(state()), held);
            break;
        }
        case Fault::UnansweredThenAnswered: {
            const int held = w.held(state());
            // Carried out, but the answers are lost (a controller stopped and going on).
            emulator->faults().setFor(w.writeWord, emu::FaultRule::answerLost());
            d.edit();
            const int edited = d.shown();
            ASSERT_NE(edited, held);
            d.confirm();
            const QString text = told();
            EXPECT_TRUE(text.contains(w.writeWord)) << text.toStdString();
            EXPECT_TRUE(tellsNoAnswer(text)) << text.toStdString();
            EXPECT_FALSE(tellsRefusal(text)) << text.toStdString();
            EXPECT_FALSE(d.accepted());
            EXPECT_TRUE(d.mayHaveChanged());  // the console reads the wall again
            emulator->faults().clear();
            // The dialog shows what the controller holds once it answers again: the write
            // was carried out.
            ASSERT_NE(w.held(state()), held);
            EXPECT_TRUE(test::eventually([&] { return d.shown() == w.held(state()); }, 30000))
                << d.shown() << " shown, the controller holds " << w.held(state());
            // OK's frame went out once: a controller that was only stopped would carry out
            // every copy.
            EXPECT_GE(sent(w.writeWord), 1);
            EXPECT_LE(sent(w.writeWord), w.live ? 2 : 1);  // the live change and OK's
            break;
        }
    }
}

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const Writer& w : kWriters) {
        for (Fault f : {Fault::FailedRead, Fault::OutOfRange, Fault::Refused,
                        Fault::UnansweredThenAnswered}) {
            if (f == Fault::OutOfRange && !w.outOfRange)
                continue;  // every value it reads shows (a colour)
            cases.push_back({&w, f});
        }
    }
    return cases;
}

using SettingsWritesLed = test::SettingsTest;

INSTANTIATE_TEST_SUITE_P(Writers, SettingsWrites, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.writer->name) +
                                    faultName(info.param.fault);
                         });

// An LED wall holding more screens than the count byte of a write carries: the page says so,
// OK refuses with that reason and nothing is written over the controller's screens.
TEST_F(SettingsWritesLed, ACountAWriteCannotCarryIsToldAndNothingIsWritten) {
    emu::ControllerState s = emu::defaultState();
    s.groups = true;
    s.wallCount = 2;
    emu::makeLedWall(s.walls[0]);
    s.walls[0].irregular->v3 = 256;
    startEmulator(s);
    CtrlLink link(*magr, magr.get());
    Dialog d = ledDialog(*magr, link);
    ASSERT_TRUE(test::eventually([&] { return d.ready() && !link.busy(); }, 20000));
    const qsizetype before = emulator->receivedFrames().size();
    EXPECT_TRUE(d.note().contains(QStringLiteral("256"))) << d.note().toStdString();
    d.confirm();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].startsWith(QStringLiteral("E:")));
    EXPECT_TRUE(prompts.shown[0].contains(QStringLiteral("256")));
    test::pumpUntil([] { return false; }, 300);
    EXPECT_EQ(emulator->receivedFrames().size(), before);
    EXPECT_EQ(state().walls[0].irregular->v3, 256);
    EXPECT_FALSE(d.accepted());
}

// OK of an LED wall of 255 screens to a controller that stopped answering: one deadline for
// the whole write, not one per frame. The write is told as unanswered (it may still take
// effect) while almost all of its frames have not left, those are never sent, and once the
// controller answers again the page shows what it holds.
TEST_F(SettingsWritesLed, AStoppedControllerIsToldWithinTheWritesDeadlineAndNothingGoesLate) {
    emu::ControllerState s = emu::defaultState();
    s.groups = true;
    s.wallCount = 2;
    s.walls[0].combination.scrLine = 15;
    s.walls[0].combination.scrColumn = 17;
    emu::makeLedWall(s.walls[0]);
    ASSERT_EQ(s.walls[0].irregular->v3, 255);
    startEmulator(s);
    CtrlLink link(*magr, magr.get());
    Dialog d = ledDialog(*magr, link);
    ASSERT_TRUE(test::eventually([&] { return d.ready() && !link.busy(); }, 20000));
    const int held = state().walls[0].irregular->v2;
    const qsizetype before = emulator->receivedFrames().size();
    const auto screenFrames = [&] {
        int n = 0;
        for (const QByteArray& f : emulator->receivedFrames().mid(before))
            n += f.startsWith("syx2,") ? 1 : 0;
        return n;
    };
    emulator->faults().setGlobal(emu::FaultRule::silent());  // stopped
    d.edit();
    d.confirm();
    ASSERT_TRUE(test::eventually([&] { return !prompts.shown.isEmpty(); }, 60000));
    const QString told = prompts.shown[0];
    EXPECT_TRUE(tellsNoAnswer(told)) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("syx1"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("syx2 (2"))) << told.toStdString();  // not sent
    const int sentWhenTold = screenFrames();
    EXPECT_LT(sentWhenTold, 10) << "each frame waited out on its own";
    EXPECT_FALSE(d.accepted());
    EXPECT_TRUE(d.mayHaveChanged());
    // It answers again: nothing more of the write goes out, and the page is read again.
    emulator->faults().clear();
    const int readsBefore = emulator->frameCount(QStringLiteral("ryx1"));
    ASSERT_TRUE(test::eventually(
        [&] { return emulator->frameCount(QStringLiteral("ryx1")) > readsBefore && !link.busy(); },
        30000));
    EXPECT_TRUE(test::eventually([&] { return d.shown() == std::min(held, 20); }, 10000));
    EXPECT_EQ(screenFrames(), sentWhenTold);
}

}  // namespace
}  // namespace vx
