#pragma once
// The pointer shows the window busy while work it waits for runs elsewhere (a worker, another
// program), and the window stays usable: at most one override of the application's pointer,
// taken back by show(false) or when the holder goes. Without a widget application (tests of
// logic) nothing is shown.

#include <Qt>

namespace vx {

class BusyCursor {
public:
    explicit BusyCursor(Qt::CursorShape shape) : shape_(shape) {}
    ~BusyCursor() { show(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    void show(bool busy);

private:
    Qt::CursorShape shape_;
    bool shown_ = false;
};

}  // namespace vx
