#pragma once
// Values the controller holds, shown in controls whose range may not take them (a spin box or
// a slider clamps what it is given). Each control remembers what it was given and what it
// then showed: while it still shows that, the value it stands for is the one the controller
// holds, so a value the operator left alone is written back as read, never as the nearest
// value the control could show. The dialog tells the values its controls cannot show.

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace vx {

class HeldValues {
public:
    // Puts `held` into `control` (a spin box or slider: anything with an int "value"; its
    // change signals as any set value) and keeps it.
    void show(QWidget* control, int held);
    // The value `control` stands for: what it was given while it still shows what it showed
    // then, else what it shows now (the operator's value). A control never given a value
    // stands for what it shows.
    int value(const QWidget* control) const;
    // The control shows another value than the one it was given (its range clamped it) and
    // the operator has not changed it since.
    bool outside(const QWidget* control) const;
    // The value `control` was given, whatever it shows.
    int held(const QWidget* control) const;
    void forget(const QWidget* control) { kept_.remove(control); }
    void clear() { kept_.clear(); }

private:
    static int shownValue(const QWidget* control);
    struct Kept {
        int held = 0;
        int shown = 0;
    };
    QHash<const QWidget*, Kept> kept_;
};

}  // namespace vx
