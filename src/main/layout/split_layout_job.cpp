#include "main/layout/split_layout_job.h"

#include "main/layout/split_layout.h"
#include "wall/wnd_mgr.h"

#include <QTimer>
#include <algorithm>
#include <unordered_set>

namespace vx {

SplitLayoutJob::SplitLayoutJob(WndMgr& canvas, std::vector<Rect> rects, Steps steps,
                               QObject* parent)
    : QObject(parent), canvas_(&canvas), rects_(std::move(rects)), steps_(std::move(steps)) {
    // The next slice comes from a timer, not a posted call: posted calls run before the
    // timers and input that came due meanwhile, so two slices would run back to back.
    nextSlice_.setSingleShot(true);
    nextSlice_.setInterval(0);
    connect(&nextSlice_, &QTimer::timeout, this, &SplitLayoutJob::slice);
}

void SplitLayoutJob::start() {
    if (running_)
        return;
    running_ = true;
    slice();
}

void SplitLayoutJob::slice() {
    if (!canvas_) {
        finish();
        return;
    }
    QElapsedTimer spent;
    spent.start();
    int added = 0;
    const int count = int(rects_.size());
    // The ids taken now (a window may have come between two slices): one pass per slice.
    std::unordered_set<int> taken;
    for (int i = 0; i < canvas_->getWndCount(); ++i)
        taken.insert(canvas_->getWnd(i)->wndId);
    while (next_ < count) {
        // The lowest free id from where the last one was found.
        while (taken.count(nextId_))
            ++nextId_;
        taken.insert(nextId_);
        WndObj* wnd = canvas_->addWnd(nextId_++);
        wnd->wndRect = rects_[size_t(next_)];
        if (steps_.prepare)
            steps_.prepare(*wnd);
        if (steps_.open)
            steps_.open(*wnd);
        ++next_;
        ++added;
        const int percent = splitProgress(next_ - 1, count);
        if (percent != lastPercent_ && steps_.progress) {
            lastPercent_ = percent;
            steps_.progress(percent);
        }
        if ((added >= perSlice_ || spent.elapsed() >= kSliceMs) && next_ < count) {
            // The first window is selected from the start (as it is at the end): a change of
            // the lowest window would make the canvas compose every window above it again.
            if (!canvas_->selected())
                canvas_->setSelected(canvas_->getWnd(0));
            // The canvas draws this slice's windows now, within the slice; the next slice adds
            // as many as fit in kSliceMs by what this one took.
            canvas_->repaint();
            const qint64 took = std::max<qint64>(1, spent.elapsed());
            if (took > kSliceMs)
                perSlice_ = std::max(1, int(perSlice_ * kSliceMs / took));
            else if (took < kSliceMs / 2)
                perSlice_ = std::min(perSlice_ * 2, 4096);
            nextSlice_.start();
            return;
        }
    }
    finish();
}

void SplitLayoutJob::finish() {
    running_ = false;
    if (canvas_) {
        if (canvas_->getWndCount() > 0)
            canvas_->setSelected(canvas_->getWnd(0));
        canvas_->redraw();
    }
    if (steps_.progress)
        steps_.progress(0);
    if (steps_.finished)
        steps_.finished(next_);
}

}  // namespace vx
