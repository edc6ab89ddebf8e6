// What the console says about the wall when the controller answers, goes silent, comes back
// or is not there (demo mode): one table over the operator's window actions on the canvas and
// the same through the remote service. Each row checks the frames the controller emulator
// received, the canvas (windows and their marks), the texts told in the log list and the
// status bar, and the remote answers: nothing may claim what did not happen.
//
// The device manager runs on a clock ten times as fast as the wall's, so that three sends
// without an answer and a read that gets nothing pass quickly; the emulator answers at once.

#include "main/connection/controller_connection.h"
#include "main/oplog/log_list_model.h"
#include "main/services/remote_console.h"
#include "main/services/remote_console_window.h"
#include "main/services/scene_service.h"
#include "main/shell/action_set.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_source_panels.h"
#include "main/shell/window_wall_ops.h"
#include "main/sources/controller_input_panel.h"
#include "main/sources/input_source_panels.h"
#include "main/sources/source_tree_widget.h"
#include "main/wallops/wall_operations.h"
#include "main/wallops/wall_ops_fixture.h"
#include "main/wallops/window_command_watch.h"
#include "remote/remote_control.h"
#include "remote/remote_test_support.h"
#include "testsupport/device_drain.h"
#include "testsupport/fast_clock.h"
#include "wall/wnd_mgr.h"

#include <QAction>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>

namespace vx {
namespace {

using remote::test::answerValue;

enum class Act {
    Drop,          // a source of the input list dropped on the second screen
    Move,          // window 1 moved to the second screen
    Resize,        // window 1 made a quarter of its size
    Maximise,      // window 1's maximise button
    Close,         // window 1's close button
    Clear,         // "close all windows"
    SoapCreate,    // CreateWindow on the second screen
    SoapPos,       // SetWindowPos of window 1 onto the second row
    SoapClose,     // CloseWindow 1
    SoapCloseAll,  // CloseAllWindows
};

enum class Ctl {
    Answering,
    Silent,        // from the action on: nothing answers, the read after it neither
    GoneThenBack,  // the action's frame gets no answer, the read after it does
    // Stopped from the action on (it carries out what it gets, answers nothing), then it
    // resumes and speaks (a late answer)
    StoppedThenResumed,
    Demo,  // no controller: demo mode
    // Silent from the action on, then the operator chooses demo mode: nothing can confirm a
    // window any more, so no window stays marked
    SilentThenDemo,
};

struct Row {
    Act act;
    Ctl ctl;
};

const char* actName(Act a) {
    static const char* const names[] = {"Drop", "Move", "Resize", "Maximise", "Close",
                                        "Clear", "SoapCreate", "SoapPos", "SoapClose", "SoapCloseAll"};
    return names[int(a)];
}
const char* ctlName(Ctl c) {
    static const char* const names[] = {"Answering", "Silent", "GoneThenBack",
                                        "StoppedThenResumed", "Demo", "SilentThenDemo"};
    return names[int(c)];
}

bool viaSoap(Act a) {
    return a >= Act::SoapCreate;
}
bool closes(Act a) {
    return a == Act::Close || a == Act::Clear || a == Act::SoapClose || a == Act::SoapCloseAll;
}

// The command word each action sends.
const char* wordOf(Act a) {
    switch (a) {
        case Act::Drop:
        case Act::SoapCreate:
            return "open";
        case Act::Move:
        case Act::SoapPos:
            return "move";
        case Act::Resize:
        case Act::Maximise:
            return "size";
        case Act::Close:
        case Act::SoapClose:
            return "shut";
        case Act::Clear:
        case Act::SoapCloseAll:
            return "sall";
    }
    return "";
}

struct Placed {
    int id = 0;
    Rect rect;
    bool operator==(const Placed&) const = default;
};

void PrintTo(const Placed& p, std::ostream* os) {
    *os << p.id << ":(" << p.rect.left << ',' << p.rect.top << ',' << p.rect.right << ','
        << p.rect.bottom << ')';
}

const Rect kFirstScreen(0, 0, 1920, 1080);
const Rect kSecondScreen(1920, 0, 3840, 1080);

class WindowTruthFixture : public test::EmulatorWindowFixture {
protected:
    struct Console : test::RemoteConsoleWindow {
        explicit Console(WindowTruthFixture& t)
            : RemoteConsoleWindow(*t.magr),
              sources(w, *t.magr, wired, wallOps),
              scenes(w, *t.magr, wired, wallOps.operations()) {
            show(t.log);
            startRemote(scenes, t.magr.get());
            callWaitMs = test::kLinkWaitMs;
        }
        ~Console() { stop(); }

        WindowSourcePanels sources;
        MainScenes scenes;
    };

    void SetUp() override {
        test::EmulatorWindowFixture::SetUp();
        // The same link on the fast clock.
        DeviceMagr::Options mo;
        mo.settings = settings;
        mo.deviceSocketBasePort = 0;
        mo.clock = &clock;
        magr = std::make_unique<DeviceMagr>(std::move(mo));
        // The wall shows window 1 on the first screen when the console starts.
        emu::Window first;
        first.id = 1;
        first.channel = 1;
        first.rect = kFirstScreen;
        emulator->state().walls[0].windows = {first};
        magr->setActive(true);
    }

    static std::vector<Placed> canvasWindows(const WndMgr& canvas, bool marked) {
        std::vector<Placed> out;
        for (int i = 0; i < canvas.getWndCount(); ++i) {
            const WndObj* w = canvas.getWnd(i);
            if (w->unconfirmed == marked)
                out.push_back({w->wndId, w->wndRect});
        }
        std::sort(out.begin(), out.end(), [](const Placed& a, const Placed& b) { return a.id < b.id; });
        return out;
    }
    std::vector<Placed> wallWindows() const {
        std::vector<Placed> out;
        for (const emu::Window& w : emulator->state().walls[0].windows)
            out.push_back({w.id, w.rect});
        std::sort(out.begin(), out.end(), [](const Placed& a, const Placed& b) { return a.id < b.id; });
        return out;
    }

    // The texts of the window command watch told in the log list since `from`.
    static QStringList watchTexts(const LogListModel& list, qsizetype from) {
        std::vector<QRegularExpression> forms;
        for (const RegisteredText& t : windowCommandWatchTexts()) {
            // Each "%s" or "%d" of the text stands for any text or number.
            const QString format = resText(t.name);
            QString pattern = QStringLiteral("^");
            qsizetype done = 0;
            for (const QRegularExpressionMatch& m :
                 QRegularExpression(QStringLiteral("%[sd]")).globalMatch(format)) {
                pattern += QRegularExpression::escape(format.mid(done, m.capturedStart() - done));
                pattern += m.captured() == QLatin1String("%s") ? QStringLiteral(".*")
                                                                : QStringLiteral("-?\\d+");
                done = m.capturedEnd();
            }
            forms.emplace_back(pattern + QRegularExpression::escape(format.mid(done)) +
                               QStringLiteral("$"));
        }
        QStringList out;
        for (qsizetype i = from; i < list.items().size(); ++i) {
            const QString& text = list.items()[i].content;
            if (std::any_of(forms.begin(), forms.end(),
                            [&text](const QRegularExpression& f) { return f.match(text).hasMatch(); }))
                out << text;
        }
        return out;
    }

    // Drops the second input of the input list at a wall point (as the input list describes
    // it: a drop made here carries no drag source of its own).
    void dropSource(Console& c, WndMgr& canvas, QPoint wall) {
        const ChannelData* input = c.w.context().channels().channels().at(1).get();
        panels.dragAnswer = DropSourceInfo();
        panels.dragAnswer.srcType = DropSourceType::stController;
        panels.dragAnswer.channel = input->channel;
        panels.dragAnswer.type = input->signalType;
        panels.dragAnswer.subWinIdx = -1;
        panels.dragAnswer.caption = input->getDisplayName();
        SourcePanels& real = c.wallOps.operations().panels();
        c.wallOps.operations().setSourcePanels(&panels);
        test::dropWallSource(canvas, wall, QStringLiteral("tvCin"));
        c.wallOps.operations().setSourcePanels(&real);
    }

    // Does the row's action; the remote call's answer ("true"/"false"), empty for the canvas.
    QString act(Console& c, Act a) {
        WndMgr& canvas = *c.w.canvas(0);
        WndObj* first = canvas.findWnd(1);
        switch (a) {
            case Act::Drop: {
                dropSource(c, canvas, QPoint(2880, 540));
                return {};
            }
            case Act::Move: {
                const Rect old = first->wndRect;
                first->wndRect = kSecondScreen;
                Q_EMIT canvas.wndMove(first, old, first->wndRect);
                return {};
            }
            case Act::Resize:
                canvas.setWndRect(first, Rect(0, 0, 960, 540), true);
                return {};
            case Act::Maximise:
                canvas.doWndButton(first, kButtonMaximize);
                return {};
            case Act::Close:
                canvas.doWndButton(first, kButtonClose);
                return {};
            case Act::Clear:
                c.w.action(QStringLiteral("actCloseAllWnd"))->trigger();
                return {};
            case Act::SoapCreate:
                return answerValue(
                    c.call(remote::Op::CreateWindow, {"AWndId=0", "AChannel=2", "ALeft=1920",
                                                      "ATop=0", "AWidth=1920", "AHeight=1080"}),
                    "return");
            case Act::SoapPos:
                return answerValue(
                    c.call(remote::Op::SetWindowPos,
                           {"AWndId=1", "ALeft=0", "ATop=1080", "AWidth=1920", "AHeight=1080"}),
                    "return");
            case Act::SoapClose:
                return answerValue(c.call(remote::Op::CloseWindow, {"AWndId=1"}), "return");
            case Act::SoapCloseAll:
                return answerValue(c.call(remote::Op::CloseAllWindows), "return");
        }
        return {};
    }

    // The frames of a command word the emulator received (with or without fields).
    QList<QByteArray> received(const char* word) const {
        QList<QByteArray> out;
        for (const QByteArray& f : emulator->receivedFrames()) {
            if (f == word || f.startsWith(QByteArray(word).append(',')))
                out << f;
        }
        return out;
    }
    // The text telling that the controller did not confirm this received frame.
    static QString notConfirmed(const QByteArray& frame, bool marked) {
        QueuedFrameResult r;
        r.frame = '<' + frame + '>';
        r.sends = 3;
        r.outcome = FrameOutcome::TimedOut;
        return windowCommandFailedText(r, marked);
    }

    test::FastClock clock{10};
    test::FakePanels panels;
};

class WindowCommandTruth : public WindowTruthFixture, public ::testing::WithParamInterface<Row> {};

TEST_P(WindowCommandTruth, TheCanvasTheTextsAndTheRemoteAnswersTellWhatTheWallDid) {
    const Row row = GetParam();
    Console c(*this);
    ASSERT_TRUE(c.control->startService(0).ok);
    ASSERT_TRUE(test::waitWindowIdle(c.w));
    WndMgr& canvas = *c.w.canvas(0);
    ASSERT_EQ(canvasWindows(canvas, false), (std::vector<Placed>{{1, kFirstScreen}}));
    const std::vector<Placed> before = wallWindows();
    const LogListModel& list = c.wired.logList();
    const qsizetype told = list.items().size();

    switch (row.ctl) {
        case Ctl::Answering:
            break;
        case Ctl::Silent:
        case Ctl::SilentThenDemo:
            emulator->faults().setGlobal(emu::FaultRule::silent());
            break;
        case Ctl::GoneThenBack:
            emulator->faults().setFor(QString::fromLatin1(wordOf(row.act)), emu::FaultRule::silent(3));
            break;
        case Ctl::StoppedThenResumed:
            emulator->faults().setGlobal(emu::FaultRule::answerLost());
            break;
        case Ctl::Demo:
            magr->setOfflineMode(true);
            magr->setDemoChosen(true);
            c.wired.offlineModeChanged(true, true);
            break;
    }
    emulator->resetCounters();

    const QString answer = act(c, row.act);
    std::vector<Placed> intent = canvasWindows(canvas, false);
    for (const Placed& p : canvasWindows(canvas, true))
        intent.push_back(p);
    std::sort(intent.begin(), intent.end(), [](const Placed& a, const Placed& b) { return a.id < b.id; });
    const bool unanswered = row.ctl == Ctl::Silent || row.ctl == Ctl::GoneThenBack ||
                            row.ctl == Ctl::StoppedThenResumed || row.ctl == Ctl::SilentThenDemo;
    ASSERT_TRUE(vx::test::drainDevice(*magr, 600000));
    if (unanswered) {  // the read after the failure ended, and its end was told
        const bool two = test::waitOnLink([&] { return watchTexts(list, told).size() == 2; });
        ASSERT_TRUE(two);
    }
    ASSERT_TRUE(test::waitWindowIdle(c.w));
    if (row.ctl == Ctl::StoppedThenResumed) {
        // The controller resumes: the late answer of the action's last send is the first it
        // says, and the walls are read again at once.
        const QList<QByteArray> sent = received(wordOf(row.act));
        emulator->faults().clear();
        const int readsBefore = emulator->totalFrames();
        emulator->sendUnsolicited(QString::fromLatin1(wordOf(row.act)) + QStringLiteral(",OK"));
        const bool three = test::waitOnLink([&] { return watchTexts(list, told).size() == 3; });
        ASSERT_TRUE(three) << watchTexts(list, told).join(u'\n').toStdString();
        ASSERT_TRUE(test::waitWindowIdle(c.w));
        EXPECT_GT(emulator->totalFrames(), readsBefore);
        EXPECT_EQ(received(wordOf(row.act)), sent) << "a command was sent again";
    }

    if (row.ctl == Ctl::SilentThenDemo) {
        magr->setOfflineMode(true);
        magr->setDemoChosen(true);
        c.wired.offlineModeChanged(true, true);
    }

    // The frames the controller received: once when it answers, three times when it does
    // not, none in demo mode.
    const int sends = row.ctl == Ctl::Answering ? 1 : unanswered ? 3 : 0;
    const QList<QByteArray> frames = received(wordOf(row.act));
    ASSERT_EQ(frames.size(), sends);

    // The remote answer is true only for what the controller took.
    if (viaSoap(row.act)) {
        EXPECT_EQ(answer, QLatin1String(unanswered ? "false" : "true"));
    }

    // The canvas and the texts.
    const QStringList texts = watchTexts(list, told);
    const std::vector<Placed> marked = canvasWindows(canvas, true);
    switch (row.ctl) {
        case Ctl::Answering:
            EXPECT_TRUE(texts.isEmpty()) << texts.join(u'\n').toStdString();
            EXPECT_TRUE(marked.empty());
            EXPECT_EQ(canvasWindows(canvas, false), wallWindows());
            EXPECT_NE(wallWindows(), before);
            break;
        case Ctl::Demo:
            EXPECT_TRUE(texts.isEmpty()) << texts.join(u'\n').toStdString();
            EXPECT_TRUE(marked.empty());
            EXPECT_EQ(canvasWindows(canvas, false), intent);
            EXPECT_EQ(wallWindows(), before);
            break;
        case Ctl::SilentThenDemo:
            // Told while the controller was there; in demo mode the canvas is the wall.
            ASSERT_EQ(texts.size(), 2) << texts.join(u'\n').toStdString();
            EXPECT_EQ(texts[0], notConfirmed(frames[0], !closes(row.act)));
            EXPECT_TRUE(marked.empty());
            EXPECT_EQ(canvasWindows(canvas, false), intent);
            EXPECT_EQ(wallWindows(), before);
            break;
        case Ctl::Silent: {
            // Not confirmed, then not read: the canvas keeps what the operator did, the window
            // the controller did not confirm is marked, a close that was not confirmed says
            // the wall may still show the window.
            ASSERT_EQ(texts.size(), 2) << texts.join(u'\n').toStdString();
            EXPECT_EQ(texts[0], notConfirmed(frames[0], !closes(row.act)));
            EXPECT_EQ(texts[1], windowRereadText(0, false));
            EXPECT_EQ(wallWindows(), before);
            std::vector<Placed> all = canvasWindows(canvas, false);
            all.insert(all.end(), marked.begin(), marked.end());
            std::sort(all.begin(), all.end(), [](const Placed& a, const Placed& b) { return a.id < b.id; });
            EXPECT_EQ(all, intent);
            EXPECT_EQ(marked.size(), closes(row.act) ? 0u : 1u);
            break;
        }
        case Ctl::StoppedThenResumed:
            // Not confirmed, not read, then read again once the controller spoke: the canvas
            // shows what the controller carried out, without marks.
            ASSERT_EQ(texts.size(), 3) << texts.join(u'\n').toStdString();
            EXPECT_EQ(texts[0], notConfirmed(frames[0], !closes(row.act)));
            EXPECT_EQ(texts[1], windowRereadText(0, false));
            EXPECT_EQ(texts[2], windowRereadOnAnswerText());
            EXPECT_TRUE(marked.empty());
            EXPECT_EQ(canvasWindows(canvas, false), wallWindows());
            EXPECT_NE(wallWindows(), before);
            break;
        case Ctl::GoneThenBack:
            // Not confirmed, then read again: the canvas shows what the wall shows.
            ASSERT_EQ(texts.size(), 2) << texts.join(u'\n').toStdString();
            EXPECT_EQ(texts[0], notConfirmed(frames[0], !closes(row.act)));
            EXPECT_EQ(texts[1], windowRereadText(0, true));
            EXPECT_TRUE(marked.empty());
            EXPECT_EQ(canvasWindows(canvas, false), before);
            EXPECT_EQ(wallWindows(), before);
            break;
    }
    if (!texts.isEmpty()) {
        EXPECT_EQ(c.w.statusBar()->currentMessage(), texts.last());
    }

    // The remote reads list what the controller took (they are answered from a copy of the
    // console taken a few times a second): a window whose command it did not confirm is
    // listed where the controller held it before, and not at all when it never took it.
    std::vector<Placed> listed = canvasWindows(canvas, false);
    std::vector<int> unlisted;
    for (const Placed& m : marked) {
        const auto held = std::find_if(before.begin(), before.end(),
                                       [&m](const Placed& b) { return b.id == m.id; });
        if (held != before.end())
            listed.push_back(*held);
        else
            unlisted.push_back(m.id);
    }
    const auto lists = [&listed](const QByteArray& all) {
        const QString line = answerValue(all, "AWindows");
        return std::all_of(listed.begin(), listed.end(), [&line](const Placed& w) {
            return line.contains(QStringLiteral("%1,").arg(w.id)) &&
                   line.contains(QStringLiteral("%1,%2,%3,%4")
                                     .arg(w.rect.left)
                                     .arg(w.rect.top)
                                     .arg(w.rect.width())
                                     .arg(w.rect.height()));
        });
    };
    QByteArray all;
    EXPECT_TRUE(test::waitOnLink([&] {
        all = c.call(remote::Op::GetAllWindows);
        return answerValue(all, "return").toInt() == int(listed.size()) && lists(all);
    })) << all.constData();
    EXPECT_EQ(answerValue(c.call(remote::Op::GetWindowCount), "return").toInt(), int(listed.size()));
    for (const int id : unlisted)
        EXPECT_FALSE(answerValue(all, "AWindows").contains(QStringLiteral("%1,").arg(id)));
}

// While the windows are read again after a command the controller did not confirm, the link
// is busy: a drag from the input list does not start and says why; a drop that lands then
// (its drag began before) goes out after the read and is told when it is not confirmed.
TEST_F(WindowTruthFixture, ADragDuringTheReadAfterAFailureIsToldOrGoesOut) {
    Console c(*this);
    ASSERT_TRUE(test::waitWindowIdle(c.w));
    WndMgr& canvas = *c.w.canvas(0);
    const LogListModel& list = c.wired.logList();
    const qsizetype told = list.items().size();
    auto* tree = static_cast<SourceTreeWidget*>(c.sources.panels().controllerPanel().tvCin);
    tree->setCurrentItem(tree->topLevelItem(1));
    ASSERT_TRUE(tree->dragName());  // the link is free: a drag starts

    emulator->faults().setGlobal(emu::FaultRule::silent());
    WndObj* first = canvas.findWnd(1);
    const Rect old = first->wndRect;
    first->wndRect = kSecondScreen;
    Q_EMIT canvas.wndMove(first, old, first->wndRect);
    // The move is not confirmed; the read after it holds the link.
    ASSERT_TRUE(test::waitOnLink([&] { return watchTexts(list, told).size() == 1 && magr->exclusive(); }));
    EXPECT_FALSE(tree->dragName());
    // The controller left the move unanswered: the drag says that it does not answer.
    EXPECT_EQ(c.w.statusBar()->currentMessage(), dragWhileLinkBusyText(true));
    dropSource(c, canvas, QPoint(960, 1620));
    ASSERT_NE(canvas.findWnd(2), nullptr);

    // Not confirmed either: told and marked; every read after a failure is told as not read.
    ASSERT_TRUE(test::waitOnLink([&] { return watchTexts(list, told).size() == 4; }));
    ASSERT_TRUE(vx::test::drainDevice(*magr, 600000));
    ASSERT_TRUE(test::waitWindowIdle(c.w));
    const QStringList texts = watchTexts(list, told);
    ASSERT_EQ(texts.size(), 4) << texts.join(u'\n').toStdString();
    const QList<QByteArray> opens = received("open");
    ASSERT_EQ(opens.size(), 3);
    EXPECT_EQ(texts[0], notConfirmed(received("move").value(0), true));
    EXPECT_TRUE(texts.contains(notConfirmed(opens[0], true)));
    EXPECT_EQ(texts.count(windowRereadText(0, false)), 2);
    EXPECT_EQ(texts.last(), windowRereadText(0, false));
    EXPECT_TRUE(canvas.findWnd(1)->unconfirmed);
    EXPECT_TRUE(canvas.findWnd(2)->unconfirmed);
    EXPECT_EQ(wallWindows(), (std::vector<Placed>{{1, kFirstScreen}}));
}

// The controller stopped while the operator moves a window and refreshes the wall: the move
// and the refresh's reads go unanswered. A second refresh asked while it is still stopped
// waits for its answer when the controller goes on and answers everything at once, the
// earlier reads' answers (the window at its old place) first: those are no answers of the
// second refresh. The first wall read done
// after the return shows the windows the controller holds, and so do the canvas and the
// remote reads at the end, without marks.
TEST_F(WindowTruthFixture, ABacklogAnsweredAtOnceAfterAStopIsNotTakenForTheNewRead) {
    Console c(*this);
    ASSERT_TRUE(c.control->startService(0).ok);
    ASSERT_TRUE(test::waitWindowIdle(c.w));
    WndMgr& canvas = *c.w.canvas(0);
    const LogListModel& list = c.wired.logList();
    const qsizetype told = list.items().size();
    emulator->core().setStopped(true);
    act(c, Act::Move);
    // While its command waits for the answer, the remote reads list the window where the
    // controller last confirmed it (queued is not done).
    const std::vector<remote::WindowEntry> waiting = c.adapter->windows();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(Rect(waiting[0].left, waiting[0].top, waiting[0].left + waiting[0].width,
                   waiting[0].top + waiting[0].height),
              kFirstScreen);
    // Not confirmed, then not read.
    ASSERT_TRUE(test::waitOnLink([&] { return watchTexts(list, told).size() == 2; }));
    ASSERT_TRUE(test::waitWindowIdle(c.w));
    // A refresh while it is stopped: its reads go unanswered. Then a source dropped on the
    // wall opens window 2: the answers to those reads will not list it.
    c.w.action(QStringLiteral("actRefreshScene"))->trigger();
    ASSERT_TRUE(test::waitOnLink([&] { return magr->exclusive(); }));
    ASSERT_TRUE(test::waitOnLink([&] { return !magr->exclusive(); }));
    ASSERT_TRUE(test::waitWindowIdle(c.w));
    const qsizetype beforeDrop = list.items().size();
    dropSource(c, canvas, QPoint(960, 1620));
    ASSERT_TRUE(test::waitOnLink([&] { return watchTexts(list, beforeDrop).size() == 2; }));
    ASSERT_TRUE(test::waitWindowIdle(c.w));
    std::vector<std::vector<Placed>> reads;  // the canvas after each read of the wall
    QObject::connect(&c.wired, &WindowConnection::wallWindowsRead, &c.w,
                     [&] { reads.push_back(canvasWindows(canvas, false)); });
    c.w.action(QStringLiteral("actRefreshScene"))->trigger();
    // The refresh's read holds the link (on this clock, ten times as fast as the wall's, its
    // wait for the answer lasts 300 ms).
    ASSERT_TRUE(test::waitOnLink([&] { return magr->exclusive(); }));
    test::waitOnLink([] { return false; }, 20);
    const qsizetype beforeReturn = list.items().size();
    emulator->core().setStopped(false);
    ASSERT_TRUE(test::waitOnLink([&] { return !reads.empty(); }));
    ASSERT_TRUE(vx::test::drainDevice(*magr, 600000));
    ASSERT_TRUE(test::waitWindowIdle(c.w));
    const std::vector<Placed> held = wallWindows();
    ASSERT_EQ(held.size(), 2u);
    ASSERT_EQ(held.front(), (Placed{1, kSecondScreen}));
    EXPECT_EQ(reads.front(), held);
    EXPECT_EQ(canvasWindows(canvas, false), held);
    EXPECT_TRUE(canvasWindows(canvas, true).empty());
    // The read after the return is told once, as read.
    const QStringList afterReturn = watchTexts(list, beforeReturn);
    EXPECT_EQ(afterReturn.count(windowRereadOnAnswerText()) +
                  afterReturn.count(windowRereadText(0, true)),
              1)
        << afterReturn.join(u'\n').toStdString();
    EXPECT_EQ(afterReturn.count(windowRereadText(0, false)), 0);
    QByteArray all;
    EXPECT_TRUE(test::waitOnLink([&] {
        all = c.call(remote::Op::GetAllWindows);
        return answerValue(all, "return") == QStringLiteral("2") &&
               answerValue(all, "AWindows").contains(QStringLiteral("1920,0,1920,1080"));
    })) << all.constData();
}

std::vector<Row> everyRow() {
    std::vector<Row> rows;
    for (int a = 0; a <= int(Act::SoapCloseAll); ++a) {
        for (int s = 0; s <= int(Ctl::SilentThenDemo); ++s)
            rows.push_back({Act(a), Ctl(s)});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, WindowCommandTruth, ::testing::ValuesIn(everyRow()),
                         [](const ::testing::TestParamInfo<Row>& info) -> std::string {
                             return std::string(actName(info.param.act)) + "_" +
                                    ctlName(info.param.ctl);
                         });

}  // namespace
}  // namespace vx
