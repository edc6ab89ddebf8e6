// The wall setup dialogs (grid combination, LED wall) write only what they read: a failed read
// or a value the dialog cannot carry is told and never written over the controller's, and a
// write the controller never answered is told as such (it may still be carried out, so it
// is sent once) and the dialog shows what the controller holds once it answers again.

#include "settings/comb_setup.h"
#include "settings/comb_setup_form.h"
#include "settings/ctrl_link.h"
#include "settings/led_setup.h"
#include "settings/led_setup_form.h"
#include "settings/settings_fixture.h"
#include "testsupport/event_wait.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <functional>
#include <memory>

namespace vx {
namespace {

enum class Fault { FailedRead, OutOfRangeRead, UnansweredWrite };

// One dialog as the table drives it.
struct Dialog {
    std::function<bool()> ready;
    std::function<QString()> note;            // the page's own line telling what is wrong
    std::function<bool()> confirm;            // OK
    std::function<bool()> accepted;
    std::function<bool()> mayHaveChanged;     // what the console is told when it closes
    std::function<void()> edit;               // an operator's change of one value
    std::function<int()> editedValue;         // that value as the page shows it
    std::unique_ptr<QObject> owner;           // the dialog and its setup
};

struct Kind {
    const char* name;
    QString writeWord;                        // the frame of the wall's values
    QString unansweredWord;                   // the frame left unanswered
    std::function<void(emu::ControllerState&)> prepare;
    std::function<void(emu::ControllerState&)> outOfRange;
    // The dialog over `link`; `held` is what the controller holds for the edited value.
    std::function<Dialog(CtrlLink& link)> open;
    std::function<int(const emu::ControllerState&)> held;
    // After an accepted write of the out-of-range wall: what the controller holds is intact.
    std::function<void(const emu::ControllerState&)> keptOutOfRange;
};

Dialog ledDialog(CtrlLink& link) {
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
        auto* l = f->page(0).lblUnwritable;
        return l->isHidden() ? QString() : l->text();
    };
    d.confirm = [f] { return f->confirm(); };
    d.accepted = [f] { return f->result() == QDialog::Accepted; };
    d.mayHaveChanged = [f] { return f->mayHaveChanged(); };
    d.edit = [f] { f->page(0).seSubColumns->setValue(f->page(0).seSubColumns->value() + 3); };
    d.editedValue = [f] { return f->page(0).seSubColumns->value(); };
    d.owner = std::move(h);
    return d;
}

Dialog combDialog(CtrlLink& link) {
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
    d.confirm = [f] { return f->confirm(true); };
    d.accepted = [f] { return f->result() == QDialog::Accepted; };
    d.mayHaveChanged = [f] { return f->mayHaveChanged(); };
    d.edit = [f] { f->cbRotation->setCurrentIndex(1); };
    d.editedValue = [f] { return f->cbRotation->currentIndex(); };
    d.owner = std::move(h);
    return d;
}

const Kind kKinds[] = {
    {"LED wall", QStringLiteral("syx1"), QStringLiteral("syx1"),
     [](emu::ControllerState& s) {
         s.groups = true;
         s.wallCount = 2;
         emu::makeLedWall(s.walls[0]);
     },
     // One screen more than a count byte carries.
     [](emu::ControllerState& s) { s.walls[0].irregular->v3 = 256; },
     ledDialog, [](const emu::ControllerState& s) { return s.walls[0].irregular->v2; },
     [](const emu::ControllerState& s) { EXPECT_EQ(s.walls[0].irregular->v3, 256); }},
    {"grid wall", QStringLiteral("scn2"), QStringLiteral("wrot"),
     [](emu::ControllerState& s) { s.rotation = 0; },
     [](emu::ControllerState& s) {
         emu::Combination& c = s.walls[0].combination;
         c.edgeX = -3000;
         c.edgeY = 2500;
         c.scrSubLine = 30;
         c.scrSubColumn = 25;
     },
     combDialog, [](const emu::ControllerState& s) { return s.rotation; },
     [](const emu::ControllerState& s) {
         const emu::Combination& c = s.walls[0].combination;
         EXPECT_EQ(c.edgeX, -3000);
         EXPECT_EQ(c.edgeY, 2500);
         EXPECT_EQ(c.scrSubLine, 30);
         EXPECT_EQ(c.scrSubColumn, 25);
     }},
};

struct Case {
    const Kind* kind;
    Fault fault;
};

class WallSetupWrites : public test::SettingsTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        test::freeSettingsState();
        emu::ControllerState s = emu::defaultState();
        GetParam().kind->prepare(s);
        if (GetParam().fault == Fault::OutOfRangeRead)
            GetParam().kind->outOfRange(s);
        startEmulator(s);
    }
    void TearDown() override {
        link_.reset();
        test::SettingsTest::TearDown();
    }
    CtrlLink& link() {
        if (!link_)
            link_ = std::make_unique<CtrlLink>(*magr, magr.get());
        return *link_;
    }
    std::unique_ptr<CtrlLink> link_;
};

TEST_P(WallSetupWrites, WritesOnlyWhatWasReadAndTellsAnUnansweredWrite) {
    const Kind& kind = *GetParam().kind;
    const Fault fault = GetParam().fault;
    if (fault == Fault::FailedRead)
        emulator->faults().setGlobal(emu::FaultRule::silent());  // stopped while it opens
    Dialog d = kind.open(link());
    ASSERT_TRUE(test::eventually([&] { return d.ready() && !link().busy(); }, 20000));
    emulator->faults().clear();  // it answers again: whatever OK sends is carried out
    const qsizetype before = emulator->receivedFrames().size();
    const auto sent = [&](const QString& word) {
        int n = 0;
        for (const QByteArray& f : emulator->receivedFrames().mid(before))
            n += f.startsWith(QByteArray(word.toLatin1() + ',')) ? 1 : 0;
        return n;
    };

    switch (fault) {
        case Fault::FailedRead: {
            EXPECT_FALSE(d.note().isEmpty());  // the page tells it was not read
            EXPECT_FALSE(d.confirm());
            ASSERT_EQ(prompts.shown.size(), 1);
            EXPECT_TRUE(prompts.shown[0].startsWith(QStringLiteral("E:")));
            test::pumpUntil([] { return false; }, 300);
            EXPECT_EQ(sent(kind.writeWord), 0);
            EXPECT_FALSE(d.accepted());
            break;
        }
        case Fault::OutOfRangeRead: {
            EXPECT_FALSE(d.note().isEmpty());  // what the dialog cannot show or write is told
            if (kind.writeWord == QStringLiteral("syx1")) {
                // The count cannot be carried: refused with its reason, nothing sent.
                EXPECT_TRUE(d.note().contains(QStringLiteral("256"))) << d.note().toStdString();
                EXPECT_FALSE(d.confirm());
                ASSERT_EQ(prompts.shown.size(), 1);
                EXPECT_TRUE(prompts.shown[0].contains(QStringLiteral("256")));
                test::pumpUntil([] { return false; }, 300);
                EXPECT_EQ(sent(kind.writeWord), 0);
            } else {
                // Values left unchanged go back as the controller holds them.
                EXPECT_TRUE(d.note().contains(QStringLiteral("-3000"))) << d.note().toStdString();
                ASSERT_TRUE(d.confirm());
                ASSERT_TRUE(test::eventually([&] { return d.accepted(); }, 20000))
                    << prompts.shown.join(u'|').toStdString();
                EXPECT_EQ(sent(kind.writeWord), 1);
            }
            kind.keptOutOfRange(state());
            break;
        }
        case Fault::UnansweredWrite: {
            const int held = kind.held(state());
            emulator->faults().setFor(kind.unansweredWord, emu::FaultRule::silent(3));
            d.edit();
            ASSERT_NE(d.editedValue(), held);
            ASSERT_TRUE(d.confirm());
            ASSERT_TRUE(test::eventually([&] { return !prompts.shown.isEmpty(); }, 40000));
            const QString told = prompts.shown[0];
            EXPECT_TRUE(told.contains(kind.unansweredWord)) << told.toStdString();
            EXPECT_TRUE(told.contains(QStringLiteral("did not answer")) ||
                        told.contains(QStringLiteral("没有回答")))
                << told.toStdString();
            EXPECT_FALSE(told.contains(QStringLiteral("did not accept")) ||
                         told.contains(QStringLiteral("没有接受")))
                << told.toStdString();
            EXPECT_FALSE(d.accepted());
            EXPECT_TRUE(d.mayHaveChanged());  // the console reads the wall again
            // Once the controller answers, the page shows what it holds.
            EXPECT_TRUE(test::eventually([&] { return d.editedValue() == held; }, 20000))
                << d.editedValue() << " shown, the controller holds " << held;
            // Sent once: a controller that was only stopped would carry out every copy.
            EXPECT_EQ(sent(kind.unansweredWord), 1);
            break;
        }
    }
}

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const Kind& k : kKinds) {
        for (Fault f : {Fault::FailedRead, Fault::OutOfRangeRead, Fault::UnansweredWrite})
            cases.push_back({&k, f});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, WallSetupWrites, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             const char* fault = info.param.fault == Fault::FailedRead
                                                     ? "FailedRead"
                                                 : info.param.fault == Fault::OutOfRangeRead
                                                     ? "OutOfRangeRead"
                                                     : "UnansweredWrite";
                             return std::string(info.param.kind->writeWord == QStringLiteral(
                                                                                  "syx1")
                                                    ? "Led"
                                                    : "Grid") +
                                    fault;
                         });

}  // namespace
}  // namespace vx
