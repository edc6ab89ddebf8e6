#pragma once
// A whole-wall split layout laid out on a canvas without holding the window's thread: the
// windows are added, prepared and opened in slices, the event loop turning between them, so a
// wall of thousands of windows keeps the window live. The canvas draws each slice's windows at
// the slice's end (it keeps their pictures, so no later paint draws them again), and drawing a
// window costs more than adding it: a slice therefore adds as many windows as the last slice,
// its paint included, showed to fit in about kSliceMs. Each window's cost is its own (ids,
// captions, sends and progress do not grow with the windows already laid out); the progress
// is told only when its percentage changes. The window's timers, input and paints run between
// two slices.

#include "foundation/delphi/rect.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

namespace vx {

class WndMgr;
class WndObj;

class SplitLayoutJob : public QObject {
    Q_OBJECT
public:
    struct Steps {
        std::function<void(WndObj& wnd)> prepare;      // source, caption and type
        std::function<void(const WndObj& wnd)> open;   // the window command
        std::function<void(int percent)> progress;     // 1..100 while it runs, 0 at the end
        std::function<void(int windows)> finished;
    };
    static constexpr int kSliceMs = 20;
    static constexpr int kFirstSliceWindows = 32;

    // Lays the rectangles out on `canvas` (its windows already cleared); runs from start().
    SplitLayoutJob(WndMgr& canvas, std::vector<Rect> rects, Steps steps,
                   QObject* parent = nullptr);

    void start();
    bool running() const { return running_; }
    int laidOut() const { return next_; }

private:
    void slice();
    void finish();

    QPointer<WndMgr> canvas_;
    std::vector<Rect> rects_;
    Steps steps_;
    int next_ = 0;
    int nextId_ = 1;
    int lastPercent_ = -1;
    int perSlice_ = kFirstSliceWindows;  // windows the next slice adds at most
    QTimer nextSlice_;
    bool running_ = false;
};

}  // namespace vx
