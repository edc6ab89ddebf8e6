#pragma once
// The panels of one emulated display wall and the interpreter of the frames they accept:
// the maker's LCD driver board frames (EC B1 ...), the status queries (02 ID 51 ... 03 and
// 02 ID 53 ... 03), plain text lines typed for custom walls ("WALL ON", "WALL OFF") and the
// other makes of panel_families.h (Hisense frames, Konze lines).
// Transport-free: front ends hand it whole frames and send back what it answers.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vx::emu {

struct PanelCell {
    bool power = false;
    int lamp = 0;
    int source = 0x40;  // source byte of the last input switch (DVI at start)
    int tileW = 1, tileH = 1, tileX = 1, tileY = 1;
    int autoAdjusts = 0;
    int frames = 0;  // frames addressed to this panel
};

// Fault switches of the emulator.
struct PanelFaults {
    bool silent = false;        // accept frames, answer nothing
    bool errorReplies = false;  // answer "ERR" instead of a status
    int dropEvery = 0;          // ignore every n-th frame (0: none)
    int replyDelayMs = 0;       // front ends hold answers this long
};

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

    // Handles one frame; the answer to send back, if any. `note` says what the frame did.
    std::optional<QByteArray> handle(const QByteArray& frame, QString* note);

    // Cuts whole frames from a byte stream (TCP, serial); keeps the rest in `buffer`.
    static std::vector<QByteArray> splitStream(QByteArray& buffer);

    // One line per cell: "r.c power=1 lamp=0 source=40 tile=1x1@1,1".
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
};

}  // namespace vx::emu
