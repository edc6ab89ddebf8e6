// Window commands: open, move, resize, layer and close windows on a wall, and the batch
// brackets whose window changes show together at the end.

#include "controller_emulator/command_table.h"
#include "controller_emulator/reply_text.h"

#include <algorithm>

namespace vx::emu {

namespace {

// Decides what an unknown window id means: Open adds the window, Change refuses the command.
enum class Place { Open, Change };

// A window from "id, channel, sub-channel, left, top, right, bottom[, crop l, t, r, b]".
Window windowFrom(const std::vector<int>& v, bool withCrop) {
    // The fields are read by position, so the list must already hold 7 values, or 11 with a crop;
    // placeWindow asks wallWithValues for just that count before it calls here.
    Window w;
    w.id = v[0];
    w.channel = v[1];
    w.subChannel = v[2];
    w.rect = Rect(v[3], v[4], v[5], v[6]);
    if (withCrop) {
        w.cropped = true;
        w.crop = Rect(v[7], v[8], v[9], v[10]);
    }
    return w;
}

// Builds the handler for one kind of placement. Both choices are captured by value, so the handler
// stays valid after this call returns and one body serves the open, move and size commands.
CommandTable::Handler placeWindow(Place place, bool withCrop) {
    return [place, withCrop](ControllerState& state, const Request& r) -> Reply {
        auto in = wallWithValues(state, r.fields, withCrop ? 11 : 7);
        if (!in)
            return refuse();
        const Window w = windowFrom(in->values, withCrop);
        auto& windows = state.editableWindows(in->wall);
        auto it = std::find_if(windows.begin(), windows.end(),
                               [&](const Window& x) { return x.id == w.id; });
        // The whole window is overwritten, not only its rectangle: channel, sub-channel and crop
        // all come from this request, and nothing of the earlier window is kept but its place in
        // the list.
        if (it != windows.end())
            *it = w;  // a window keeps its layer when it is opened again or changed
        else if (place == Place::Open)
            windows.push_back(w);  // a new window opens on top
        else
            return refuse();
        return done(r);
    };
}

Reply setLayer(ControllerState& state, const Request& r) {
    auto in = wallWithValues(state, r.fields, 2);
    if (!in)
        return refuse();
    auto& windows = state.editableWindows(in->wall);
    auto it = std::find_if(windows.begin(), windows.end(),
                           [&](const Window& x) { return x.id == in->values[0]; });
    if (it == windows.end())
        return refuse();
    // A copy, because erase invalidates the iterator and the window must go back in afterwards.
    const Window w = *it;
    windows.erase(it);
    // Layers count from 1 at the bottom. The range is taken after the erase: with 4 windows, 3
    // remain, so a request for layer 9 becomes 4 and inserts at the end, on top; a request for 0
    // becomes 1.
    const int layer = std::clamp(in->values[1], 1, int(windows.size()) + 1);
    windows.insert(windows.begin() + (layer - 1), w);
    return done(r);
}

Reply closeWindow(ControllerState& state, const Request& r) {
    auto in = wallWithValues(state, r.fields, 1);
    if (!in)
        return refuse();
    auto& windows = state.editableWindows(in->wall);
    // The size tells whether anything was erased; an id that is not on the wall is refused.
    const auto before = windows.size();
    std::erase_if(windows, [&](const Window& x) { return x.id == in->values[0]; });
    return windows.size() == before ? refuse() : done(r);
}

Reply closeAll(ControllerState& state, const Request& r) {
    auto in = wallWithValues(state, r.fields, 0);
    if (!in)
        return refuse();
    // An empty wall is no error here: the answer is the same as when windows were closed.
    state.editableWindows(in->wall).clear();
    return done(r);
}

Reply beginBatch(ControllerState& state, const Request& r) {
    // The batch starts from the windows of every wall as they are now, so commands can change or
    // close windows that were there before it. A second begin replaces the batch with a fresh
    // copy.
    std::array<std::vector<Window>, kMaxWalls> copy;
    for (int i = 0; i < kMaxWalls; ++i)
        copy[size_t(i)] = state.walls[size_t(i)].windows;
    state.batch = std::move(copy);
    return done(r);
}

Reply endBatch(ControllerState& state, const Request& r) {
    // An end without a begin changes nothing and is still answered as done.
    if (state.batch) {
        for (int i = 0; i < kMaxWalls; ++i)
            state.walls[size_t(i)].windows = std::move((*state.batch)[size_t(i)]);
        state.batch.reset();
    }
    return done(r);
}

}  // namespace

// Several names share one behaviour: move and size both carry the full rectangle, so the same
// handler does either.
void addWindowCommands(CommandTable& table) {
    table.add(QStringLiteral("open"), placeWindow(Place::Open, false));
    table.add(QStringLiteral("xjck"), placeWindow(Place::Open, false));
    table.add(QStringLiteral("ope2"), placeWindow(Place::Open, true));
    table.add(QStringLiteral("move"), placeWindow(Place::Change, false));
    table.add(QStringLiteral("xhqh"), placeWindow(Place::Change, false));
    table.add(QStringLiteral("mov2"), placeWindow(Place::Change, true));
    table.add(QStringLiteral("size"), placeWindow(Place::Change, false));
    table.add(QStringLiteral("siz2"), placeWindow(Place::Change, true));
    table.add(QStringLiteral("movz"), setLayer);
    table.add(QStringLiteral("shut"), closeWindow);
    table.add(QStringLiteral("sall"), closeAll);
    table.add(QStringLiteral("PRSW"), beginBatch);
    table.add(QStringLiteral("ENSW"), endBatch);
}

}  // namespace vx::emu
