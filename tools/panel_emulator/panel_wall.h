#pragma once
// The panels of one emulated display wall and the interpreter of the frames they accept:
// the maker's LCD driver board frames (EC B1 ...), the status queries (02 ID 51 ... 03 and
// 02 ID 53 ... 03), plain text lines typed for custom walls ("WALL ON", "WALL OFF") and the
// other makes of panel_families.h (Hisense frames, Konze lines) and display_families.h
// (Samsung, NEC, WP, ChangRui, Lumens).
// Transport-free: front ends hand it whole frames and send back what it answers.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vx::emu {

struct PanelCell {
    bool power = false;
    int lamp = 0;
    int source = 0x40;  // source byte of the last input switch (DVI at start)
    int tileW = 1, tileH = 1, tileX = 1, tileY = 1;
    int autoAdjusts = 0;
    int autoColours = 0;
    int volume = 0;
    int frames = 0;  // frames addressed to this panel
    // Numbered settings a panel keeps as sent (the Lumens engines' picture values, the NEC
    // op codes other than input and volume).
    std::map<int, int> settings;
};

// Fault switches of the emulator.
struct PanelFaults {
    bool silent = false;        // accept frames, answer nothing
    bool errorReplies = false;  // answer "ERR" instead of a status
    int dropEvery = 0;          // ignore every n-th frame (0: none)
    int replyDelayMs = 0;       // front ends hold answers this long
    bool badCheckReplies = false;  // answers that carry a check byte carry a wrong one
};

// The byte at position i of a frame, as an unsigned number.
inline quint8 frameByte(const QByteArray& frame, qsizetype i) {
    return static_cast<quint8>(frame[i]);
}

// What a frame did, for the log: "panel 3: what", "panel all: what", or "no panel 3" when
// it reached none.
QString panelNote(int id, bool wholeWall, int reached, const QString& what);

class PanelWall {
public:
    PanelWall(int rows, int cols);

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    // Panel id (row by row from 1) of a cell.
    int idOf(int row, int col) const { return (row - 1) * cols_ + col; }
    const PanelCell& cell(int row, int col) const { return cells_[index(row, col)]; }
    PanelCell& cell(int row, int col) { return cells_[index(row, col)]; }
    PanelFaults& faults() { return faults_; }

    // Runs `apply` on the panel with this id, or on every panel when `wholeWall`, counting
    // the frame for each; the number of panels reached.
    int forPanels(int id, bool wholeWall, const std::function<void(PanelCell&)>& apply);
    // The same for the panels of rows top..bottom and columns left..right (clipped to the
    // wall).
    int forPanelsIn(int top, int left, int bottom, int right,
                    const std::function<void(PanelCell&)>& apply);

    // Handles one frame; the answer to send back, if any. `note` says what the frame did.
    std::optional<QByteArray> handle(const QByteArray& frame, QString* note);

    // Cuts whole frames from a byte stream (TCP, serial); keeps the rest in `buffer`.
    static std::vector<QByteArray> splitStream(QByteArray& buffer);

    // The panels' power, input and tiling kept as scene n (the ChangRui boards store scenes)
    // and put back; false when no scene n was saved.
    void saveScene(int n);
    bool loadScene(int n);

    // One line per cell: "r.c power=1 lamp=0 source=40 tile=1x1@1,1 volume=0".
    QStringList describe() const;
    // Takes back the state of lines written by describe(); lines that do not parse and
    // cells outside this wall are skipped. The number of cells restored.
    int restore(const QStringList& lines);

private:
    size_t index(int row, int col) const {
        return static_cast<size_t>((row - 1) * cols_ + (col - 1));
    }
    std::vector<PanelCell*> addressed(int id);
    std::optional<QByteArray> handleMaker(const QByteArray& f, QString* note);
    std::optional<QByteArray> handleStatus(const QByteArray& f, QString* note);

    int rows_;
    int cols_;
    std::vector<PanelCell> cells_;
    PanelFaults faults_;
    int frameCount_ = 0;
    std::map<int, std::vector<PanelCell>> scenes_;
};

}  // namespace vx::emu
