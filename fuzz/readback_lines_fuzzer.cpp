// Feeds arbitrary bytes, line by line, to the readers of what the controller lists back: the
// window lines of a wall's scene (its current windows and stored scenes) put onto a wall
// canvas as the console puts them there, each then placed on the screen and hit by the
// mouse as the canvas does when it paints and is clicked, and the lines of the controller's
// scene list and of the scene list view. Any crash, address fault or signed
// integer overflow ends the run.

#include "foundation/device/window_lines.h"
#include "fuzz_support.h"
#include "scenes/scene_list.h"
#include "scenes/scene_store.h"
#include "wall/read_back_windows.h"
#include "wall/wall_geometry.h"
#include "wall/wnd_mgr.h"

#include <cstdint>

namespace {

constexpr int kMaxLines = 64;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    vx::fuzz::startWidgetApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace vx;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = text.split(u'\n');

    WndMgr canvas;
    canvas.resize(320, 180);
    for (qsizetype n = 0; n < lines.size() && n < kMaxLines; ++n) {
        const QString& line = lines[n];
        scene::sceneEntryOfListLine(line);
        sceneIdOfLine(line);
        const std::optional<ReadBackWindow> w = parseWindowLine(line);
        if (!w || canvas.findWnd(w->wndId))
            continue;
        addReadBackWindow(canvas, *w);
    }
    const WallGeometry geometry = canvas.geometry();
    for (int i = 0; i < canvas.getWndCount(); ++i) {
        const Rect shown = geometry.mapToClient(canvas.getWnd(i)->wndRect);
        canvas.hitTest(shown.left + shown.width() / 2, shown.top + shown.height() / 2, false);
    }
    return 0;
}
