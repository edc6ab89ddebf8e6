#pragma once
// A window on a wall of the controller emulator, as tests put it there or expect it.

#include "controller_emulator/controller_state.h"

namespace vx::test {

inline emu::Window window(int id, int channel, const Rect& rect, int subChannel = 0) {
    emu::Window w;
    w.id = id;
    w.channel = channel;
    w.rect = rect;
    w.subChannel = subChannel;
    return w;
}

}  // namespace vx::test
