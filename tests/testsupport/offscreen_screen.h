#pragma once
// Runs a window test on an offscreen screen of a given size. The offscreen platform's screen
// is chosen when the program starts, so a test that finds another screen runs itself again in
// a child process of the same test program started on the screen it asks for.

#include <QSize>

namespace vx::test {

// True when the primary screen has `size`: the caller goes on with its checks. Otherwise runs
// the current test in a child on such a screen, adds a failure when the child fails (with its
// output) and returns false: the caller returns at once.
bool onOffscreenScreen(QSize size);

}  // namespace vx::test
