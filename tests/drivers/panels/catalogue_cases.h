#pragma once
// Table rows for the panel protocol catalogue: a protocol (by id, from the registry) on a
// wall numbered row by row, one operation, and the commands it must build as hex, parts
// joined by " | ".

#include "drivers/panels/large_scr_registry.h"
#include "panel_fixture.h"

#include <functional>
#include <string>

namespace vx::test {

using LC = LargeChannel;
using Build = std::function<void(BaseLargeScr&, CmdList&)>;

// Where a power or adjustment command goes.
struct Where {
    Rect rect;
    bool all = false;
};
inline const Where kWall{Rect(), true};
// The cell at (row, col), alone.
inline Where cell(int row, int col) {
    return {Rect(col, row, col, row), false};
}
// The cell with this id on a wall of `cols` columns numbered row by row.
inline Where idCell(int id, int cols = 4) {
    return cell((id - 1) / cols + 1, (id - 1) % cols + 1);
}
// Rows top..bottom, columns left..right.
inline Where rows(int top, int bottom, int left, int right) {
    return {Rect(left, top, right, bottom), false};
}

// The cell a channel switch concerns and its tiled region.
struct Switch {
    int row;
    int col;
    Rect region;
    bool regionFlag;
};
inline Switch alone(int row, int col) {
    return {row, col, Rect(col, row, col, row), false};
}
inline Switch aloneId(int id, int cols = 4) {
    return alone((id - 1) / cols + 1, (id - 1) % cols + 1);
}
inline Switch tiled(int row, int col, Where region) {
    return {row, col, region.rect, true};
}

inline Build open(Where w) {
    return [w](BaseLargeScr& s, CmdList& l) { s.addOpenCmds(w.rect, w.all, l); };
}
inline Build close(Where w) {
    return [w](BaseLargeScr& s, CmdList& l) { s.addCloseCmds(w.rect, w.all, l); };
}
inline Build lamp(Where w, int lampId) {
    return [w, lampId](BaseLargeScr& s, CmdList& l) {
        s.addLampCmds(w.rect, w.all, static_cast<std::uint8_t>(lampId), l);
    };
}
inline Build adjust(Where w) {
    return [w](BaseLargeScr& s, CmdList& l) { s.addAutoAdjustCmds(w.rect, w.all, l); };
}
inline Build color(Where w) {
    return [w](BaseLargeScr& s, CmdList& l) { s.addAutoColorCmds(w.rect, w.all, l); };
}
inline Build channel(Switch sw, LC code) {
    return [sw, code](BaseLargeScr& s, CmdList& l) {
        s.addChannelCmds(sw.row, sw.col, sw.region, static_cast<std::uint8_t>(code), sw.regionFlag,
                         l);
    };
}
inline Build saveScene(int scene) {
    return [scene](BaseLargeScr& s, CmdList& l) { s.addSaveSceneCmds(scene, l); };
}
inline Build loadScene(int scene) {
    return [scene](BaseLargeScr& s, CmdList& l) { s.addLoadSceneCmds(scene, l); };
}
inline Build action(int index) {
    return [index](BaseLargeScr& s, CmdList& l) {
        bool send = false;
        const QByteArray cmd = s.getActionCmd(index, send);
        l.add(send ? cmd : QByteArray("not sent"));
    };
}

struct FrameCase {
    const char* name;
    const char* protocol;
    Build build;
    std::string expected;
    int rows = 4;
    int cols = 4;
};

// Text as the hex of its bytes.
inline std::string text(const char* t) {
    return hex(QByteArray(t)).toStdString();
}
// `n` zero bytes as hex.
inline std::string zeros(int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += i ? " 00" : "00";
    return out;
}
// `n` copies of one command.
inline std::string times(int n, const std::string& cmd) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? " | " : "") + cmd;
    return out;
}

class CatalogueFrames : public PanelTest, public ::testing::WithParamInterface<FrameCase> {
protected:
    std::unique_ptr<BaseLargeScr> make(const FrameCase& c) {
        const LargeScrClass* cls = findLargeScrClass(QString::fromLatin1(c.protocol));
        if (!cls)
            return nullptr;
        auto scr = cls->create();
        scr->rows = c.rows;
        scr->cols = c.cols;
        return scr;
    }
};

inline std::string caseName(const ::testing::TestParamInfo<FrameCase>& info) {
    return info.param.name;
}

}  // namespace vx::test
