// The first open of every window the console's actions open, on the running console
// (running_console.h: the main window with every part the program wires into it, shown,
// connected to the controller emulator, an administrator logged in). The actions are taken
// from the console's own action catalogue, in its order, so a dialog nobody listed here is
// measured too; each is triggered from the window's loop as a click does. A window (a dialog,
// a box, a tool window) that shows within two seconds is left open for 400 ms (drawn, its
// first reads answered), then closed (a dialog rejected, any other window closed) before the
// next action. Actions that end the session or hide the window are left out (kLeftOut).
//
// The shared stall probe (a 1 ms timer on the window's thread) gives each window's longest
// stall from the action to its close, counting ticks inside a nested loop (a dialog run
// modally turns its own loop). Reported: "<action>_ms" for each action that opened a window,
// the number of such actions ("windows"), how many stalled over the goal of 100 ms
// ("over_goal", each with "<action>_ran_ms" and "<action>_queued_ms": of its stall, the time
// the window's thread ran and the time it waited for a core), the longest ("longest_ms") and the floor (the idle window's longest gap in
// the same run); the label names the longest with the phases at its two ends.

#include "bench_support.h"
#include "main/shell/action_catalogue.h"
#include "maps/web/map_scheme.h"
#include "running_console.h"
#include "stall_probe.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace vx;

constexpr double kGoalMs = 100;
constexpr int kShowLimitMs = 2000;
constexpr int kOpenMs = 400;

// The embedded browser of the maps is readied before the application is made, as the
// program does.
const bool webEnginePreparedForConsoleDialogs = [] {
    maps::prepareWebEngine();
    return true;
}();

// Actions that end the session or the process, or hide the main window.
const QStringList kLeftOut = {QStringLiteral("actFileExit"), QStringLiteral("actSwitchUser"),
                              QStringLiteral("actBackRun")};

QList<QWidget*> shownWindows() {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->isWindow() && w->windowType() != Qt::ToolTip &&
            w->windowType() != Qt::Popup)
            out.append(w);
    }
    return out;
}

struct Opened {
    bool window = false;
    double stallMs = 0;
    bench::StallProbe::GapUse use;  // what the window's thread did in the stall
    std::string where;
};

// Triggers `action` and, when it opens a window, measures and closes it.
Opened openAndClose(QAction& action, bench::StallProbe& probe) {
    const QList<QWidget*> before = shownWindows();
    const std::string name = action.objectName().toStdString();
    Opened out;
    bool done = false;
    QElapsedTimer clock;
    QElapsedTimer shownFor;
    // Driven by a timer: a dialog run modally turns its own loop until it is closed.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QList<QWidget*> added;
        for (QWidget* w : shownWindows()) {
            if (!before.contains(w))
                added.append(w);
        }
        if (!out.window && !added.isEmpty()) {
            out.window = true;
            shownFor.start();
            probe.setPhase(name + " shown");
        }
        if (out.window && shownFor.elapsed() >= kOpenMs) {
            out.stallMs = probe.longestMs();
            out.use = probe.longestUse();
            out.where = probe.where();
            probe.setPhase(name + " closing");
            for (QWidget* w : added) {
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
                else
                    w->close();
            }
            done = true;
            watch.stop();
        } else if (!out.window && clock.elapsed() >= kShowLimitMs) {
            out.stallMs = probe.longestMs();
            out.where = probe.where();
            done = true;
            watch.stop();
        }
    });
    probe.setPhase(name);
    probe.startTicking();
    clock.start();
    watch.start();
    bool returned = false;
    QTimer::singleShot(0, &action, [&action, &returned] {
        action.trigger();
        returned = true;
    });
    bench::turnUntil([&] { return done && returned; }, 60000);
    probe.stop();
    bench::turnFor(200);  // closed, and what closing it started
    // A window that did not go (one that asks before it closes) goes now.
    for (QWidget* w : shownWindows()) {
        if (!before.contains(w))
            w->hide();
    }
    return out;
}

void BM_ConsoleDialogsFirstOpen(benchmark::State& state) {
    for (auto _ : state) {
        bench::RunningConsole console(4, 4);
        if (const std::string why = console.waitConnected(); !why.empty()) {
            state.SkipWithError(why.c_str());
            return;
        }
        bench::StallProbe idle;
        idle.setPhase("idle");
        idle.startTicking();
        bench::turnFor(500);
        const double floorMs = idle.stop();

        int windows = 0;
        int overGoal = 0;
        double longest = 0;
        std::string worst;
        for (const ActionDef& d : actionCatalogue()) {
            if (kLeftOut.contains(d.name))
                continue;
            QAction* action = console.window().action(d.name);
            if (!action)
                continue;
            bench::StallProbe probe;
            const Opened o = openAndClose(*action, probe);
            if (!o.window)
                continue;
            ++windows;
            state.counters[d.name.toStdString() + "_ms"] = o.stallMs;
            if (o.stallMs > kGoalMs) {
                // Over the goal: how much of it the window's thread ran (its own work) and
                // waited for a core (the machine's load).
                ++overGoal;
                state.counters[d.name.toStdString() + "_ran_ms"] = o.use.ranMs;
                state.counters[d.name.toStdString() + "_queued_ms"] = o.use.queuedMs;
            }
            if (o.stallMs > longest) {
                longest = o.stallMs;
                worst = d.name.toStdString() + ": " + o.where;
            }
        }
        state.counters["windows"] = windows;
        state.counters["over_goal"] = overGoal;
        state.counters["longest_ms"] = longest;
        state.counters["goal_ms"] = kGoalMs;
        state.counters["floor_ms"] = floorMs;
        state.SetLabel(worst);
        if (windows == 0)
            state.SkipWithError("no action opened a window");
    }
}
BENCHMARK(BM_ConsoleDialogsFirstOpen)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
