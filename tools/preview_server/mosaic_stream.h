#pragma once
// Preview mosaic streams made with the ffmpeg program: a width x height H.264 stream whose
// 4 x 4 grid cells are filled with distinct colours (each with a small moving square so the
// pictures visibly live), with the 39-byte layout NAL unit (type 13) in front of every
// picture. Used by the tests and by scripts/run.sh.

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>

namespace vx::tools {

struct MosaicSpec {
    int width = 640;
    int height = 360;
    int frames = 25;
    int fps = 25;
    bool oneShot = true;
    QList<int> inputs;     // input number of each grid cell (at most 16), sub value 0
    QList<int> subValues;  // optional sub value of each cell
};

// The colour grid cell i is filled with.
QColor mosaicCellColour(int index);

// The 34 layout bytes: one-shot flag, tile count, 16 pairs (input, sub value).
QByteArray mosaicLayout(const MosaicSpec& spec);

// Puts the layout NAL unit after every access unit delimiter (or in front of every first
// slice of a picture when the stream has no delimiters).
QByteArray insertLayoutNals(const QByteArray& annexB, const QByteArray& layout);

// Runs ffmpeg and writes the stream with layout NAL units to `path`; false with the reason.
bool makeMosaicFile(const QString& path, const MosaicSpec& spec, QString* error = nullptr);

// The ffmpeg program (VX_FFMPEG or "ffmpeg" on the path); empty when there is none.
QString ffmpegProgram();

}  // namespace vx::tools
