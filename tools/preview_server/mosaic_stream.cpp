/*
 * Builds a test stream in two stages. makeMosaicFile() describes a 4 x 4 picture as an ffmpeg
 * filter graph and has ffmpeg encode it to a temporary H.264 file; the bytes are then read back,
 * mosaicLayout() supplies the layout, and insertLayoutNals() splices it in before the result goes
 * to its final path. The encoder options and the splicing depend on each other, because the
 * delimiters requested from x264 mark where the layout goes.
 */
#include "preview_server/mosaic_stream.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace vx::tools {

QColor mosaicCellColour(int index) {
    static const QRgb colours[16] = {0xc02020, 0x20c020, 0x2020c0, 0xc0c020, 0xc020c0, 0x20c0c0,
                                     0x808080, 0xe08040, 0x40e080, 0x8040e0, 0xe04080, 0x80e040,
                                     0x4080e0, 0x602000, 0x006020, 0x200060};
    // The mask keeps the index inside the table, so 16 gives the colour of cell 0 again.
    return QColor(colours[index & 15]);
}

QByteArray mosaicLayout(const MosaicSpec& spec) {
    // Two header bytes plus 16 pairs make 34. The size is fixed and unused pairs stay zero:
    // one-shot inputs 5 and 6 start 01 02 05 00 06 00.
    QByteArray layout(34, '\0');
    layout[0] = char(spec.oneShot ? 1 : 0);
    const int n = int(std::min<qsizetype>(spec.inputs.size(), 16));
    layout[1] = char(n);
    for (int i = 0; i < n; ++i) {
        layout[2 + 2 * i] = char(spec.inputs.at(i));
        layout[3 + 2 * i] = char(i < spec.subValues.size() ? spec.subValues.at(i) : 0);
    }
    return layout;
}

QByteArray insertLayoutNals(const QByteArray& in, const QByteArray& layout) {
    // The length is given because the text holds zero bytes, where a plain C string would end. The
    // low five bits of 0x0d are NAL type 13, and 5 + 34 bytes make the 39-byte unit.
    QByteArray nal("\x00\x00\x00\x01\x0d", 5);
    nal += layout;
    const auto* b = reinterpret_cast<const unsigned char*>(in.constData());
    const qsizetype n = in.size();
    // One delimiter (type 9) anywhere selects the delimiter mode for the whole stream, so a
    // picture does not get a second layout at its first slice.
    bool hasAud = false;
    for (qsizetype i = 0; i + 3 < n; ++i)
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && (b[i + 3] & 0x1f) == 9) {
            hasAud = true;
            break;
        }
    QByteArray out;
    out.reserve(n + n / 100);
    // Input before this offset is already in `out`. Each insertion copies up to its cut and moves
    // the offset there, and the last append adds the rest.
    qsizetype copied = 0;
    for (qsizetype i = 0; i + 3 < n; ++i) {
        if (!(b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1))
            continue;
        const int type = b[i + 3] & 0x1f;
        // A zero before 00 00 01 belongs to the four-byte start code, so the cut goes in front of
        // it.
        qsizetype nalStart = (i > 0 && b[i - 1] == 0) ? i - 1 : i;
        if (hasAud && type == 9) {
            // After the delimiter: find the next start code and insert in front of it.
            qsizetype j = i + 3;
            // Take 00 00 00 01 09 F0 00 00 00 01 67: the delimiter is met at i = 1, the search
            // stops at j = 7, and the zero at 6 moves the cut to 6, right after F0. Without a next
            // start code the layout goes at the end.
            while (j + 2 < n && !(b[j] == 0 && b[j + 1] == 0 && b[j + 2] == 1))
                ++j;
            qsizetype end = j + 2 < n ? ((b[j - 1] == 0) ? j - 1 : j) : n;
            out.append(in.constData() + copied, end - copied);
            out.append(nal);
            copied = end;
            // The loop's increment then lands on the start code just found, so that unit is
            // examined too.
            i = j - 1;
        } else if (!hasAud && (type == 1 || type == 5) && i + 4 < n && (b[i + 4] & 0x80)) {
            // Types 1 and 5 are picture slices. The first bit after the NAL header is set when the
            // slice's first macroblock number is 0, so later slices of the same picture get no
            // layout.
            out.append(in.constData() + copied, nalStart - copied);
            out.append(nal);
            copied = nalStart;
        }
    }
    out.append(in.constData() + copied, n - copied);
    return out;
}

QString ffmpegProgram() {
    // The environment variable wins and is returned without a check that the program exists.
    const QString env = qEnvironmentVariable("VX_FFMPEG");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

bool makeMosaicFile(const QString& path, const MosaicSpec& spec, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString ffmpeg = ffmpegProgram();
    if (ffmpeg.isEmpty())
        return fail(QStringLiteral("the ffmpeg program is not installed"));
    // Cells are whole pixels, so a remainder stays black at the right or bottom. The grid covers
    // at most 1080 lines: at a height of 1088 the cells are 270 high and the last 8 lines stay
    // black.
    const int c = spec.width / 4;
    const int r = std::min(spec.height, 1080) / 4;
    // The cells are filled once; a white square slides across each cell, so a person sees
    // that a tile is live. (drawbox evaluates its position once, so the squares are overlays,
    // whose position follows each frame's time.)
    const int side = std::max(2, std::min(c, r) / 6);
    QStringList graph;
    QStringList boxes;
    for (int i = 0; i < 16; ++i) {
        // Column is i % 4 and row i / 4; at 640x360 cell 6 starts at x = 320, y = 90. The mask
        // drops the alpha byte, and padding to six digits keeps colours such as 006020 whole.
        boxes << QStringLiteral("drawbox=x=%1:y=%2:w=%3:h=%4:color=0x%5:t=fill")
                     .arg(c * (i % 4))
                     .arg(r * (i / 4))
                     .arg(c)
                     .arg(r)
                     .arg(mosaicCellColour(i).rgb() & 0xffffff, 6, 16, QLatin1Char('0'));
    }
    graph << QStringLiteral("[0:v]") + boxes.join(QLatin1Char(',')) + QStringLiteral("[b0]");
    QString squares = QStringLiteral("color=c=white:s=%1x%1:r=%2,split=16").arg(side).arg(spec.fps);
    for (int i = 0; i < 16; ++i)
        squares += QStringLiteral("[s%1]").arg(i);
    // One white source is split into 16 labelled copies, because a filter output can feed just one
    // input.
    graph << squares;
    for (int i = 0; i < 16; ++i) {
        const int x = c * (i % 4);
        const int y = r * (i / 4);
        // The overlays form a chain from b0 to out, each drawing on the result of the one before.
        // At 640x360 a square is 15 wide and moves 80 pixels a second from x = 4 in its cell,
        // jumping back after 137, so it ends at 156 of 160.
        graph << QStringLiteral("[b%1][s%1]overlay=x='%2+mod(t*%3\\,%4)':y=%5:eval=frame[%6]")
                     .arg(i)
                     .arg(x + 4)
                     .arg(std::max(1, c / 2))
                     .arg(std::max(1, c - side - 8))
                     .arg(y + r / 2 - side / 2)
                     .arg(i == 15 ? QStringLiteral("out") : QStringLiteral("b%1").arg(i + 1));
    }
    // The folder and the raw stream in it are removed when this object goes out of scope, on the
    // failing returns too.
    QTemporaryDir dir;
    if (!dir.isValid())
        return fail(QStringLiteral("no temporary folder"));
    const QString raw = dir.filePath(QStringLiteral("raw.h264"));
    // The colour source has no end, so -frames:v is what stops the run. aud=1 asks x264 for the
    // delimiters insertLayoutNals() looks for, no B-frames keeps coding order equal to display
    // order, and -g allows at most one second between keyframes.
    QStringList args{
        QStringLiteral("-hide_banner"),
        QStringLiteral("-loglevel"),
        QStringLiteral("error"),
        QStringLiteral("-y"),
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("color=c=black:s=%1x%2:r=%3").arg(spec.width).arg(spec.height).arg(spec.fps),
        QStringLiteral("-filter_complex"),
        graph.join(QLatin1Char(';')),
        QStringLiteral("-map"),
        QStringLiteral("[out]"),
        QStringLiteral("-frames:v"),
        QString::number(spec.frames),
        QStringLiteral("-c:v"),
        QStringLiteral("libx264"),
        QStringLiteral("-preset"),
        QStringLiteral("ultrafast"),
        QStringLiteral("-threads"),
        QStringLiteral("1"),
        QStringLiteral("-bf"),
        QStringLiteral("0"),
        QStringLiteral("-g"),
        QString::number(spec.fps),
        QStringLiteral("-pix_fmt"),
        QStringLiteral("yuv420p"),
        QStringLiteral("-x264-params"),
        QStringLiteral("aud=1"),
        QStringLiteral("-f"),
        QStringLiteral("h264"),
        raw};
    QProcess p;
    p.start(ffmpeg, args);
    // A program that cannot start or runs past two minutes fails the first test; the exit code has
    // meaning only after a normal exit.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return fail(QStringLiteral("ffmpeg failed: %1")
                        .arg(QString::fromLocal8Bit(p.readAllStandardError())));
    QFile in(raw);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("ffmpeg wrote nothing"));
    const QByteArray stream = insertLayoutNals(in.readAll(), mosaicLayout(spec));
    // The target is opened after encoding has succeeded, so a failed ffmpeg run leaves an existing
    // file untouched.
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(stream) != stream.size())
        return fail(QStringLiteral("cannot write %1").arg(path));
    return true;
}

}  // namespace vx::tools
