// preview-mosaic: writes a preview mosaic stream file (H.264 with layout NAL units) made with
// the ffmpeg program.
//   preview-mosaic --out FILE [--size WxH] [--frames N] [--fps N] [--inputs 1,2,...]
#include "preview_server/mosaic_stream.h"
#include "tool_options/tool_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

// Turns the command line into a MosaicSpec and leaves the work to makeMosaicFile(). Exit code 0
// means the file was written, 2 that the values were unusable, 1 that making or writing the stream
// failed.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a preview mosaic stream file (H.264 with layout units) made with the ffmpeg program."));
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("out"), QStringLiteral("Stream file to write."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("size"), QStringLiteral("Picture size."),
                      QStringLiteral("WxH"), QStringLiteral("640x360")});
    // With the defaults, 250 pictures at 25 per second give a stream of ten seconds.
    parser.addOption({QStringLiteral("frames"), QStringLiteral("Pictures."), QStringLiteral("n"),
                      QStringLiteral("250")});
    parser.addOption({QStringLiteral("fps"), QStringLiteral("Pictures per second."),
                      QStringLiteral("n"), QStringLiteral("25")});
    parser.addOption({QStringLiteral("inputs"), QStringLiteral("Input number of each grid cell."),
                      QStringLiteral("list"),
                      QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")});
    vx::tools::readToolOptions(parser, app);
    vx::tools::MosaicSpec spec;
    // A value that does not split into two parts at a lower-case x, such as "640", leaves the
    // 640x360 of MosaicSpec in place. A part that is not a number becomes 0 and is refused below.
    const QStringList size = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
    if (size.size() == 2) {
        spec.width = size[0].toInt();
        spec.height = size[1].toInt();
    }
    spec.frames = parser.value(QStringLiteral("frames")).toInt();
    spec.fps = parser.value(QStringLiteral("fps")).toInt();
    // Position in the list is the grid cell, counted from the top left. Text that is not a number
    // gives input 0, and mosaicLayout() uses no more than the first 16 entries.
    for (const QString& s : parser.value(QStringLiteral("inputs")).split(QLatin1Char(',')))
        spec.inputs.append(s.toInt());
    const QString out = parser.value(QStringLiteral("out"));
    // Sixteen pixels a side leave at least 4 for a cell of the 4 x 4 grid.
    if (out.isEmpty() || spec.width < 16 || spec.height < 16 || spec.frames < 1 || spec.fps < 1) {
        std::fprintf(stderr, "preview-mosaic: give --out and a sensible size\n");
        return 2;
    }
    QString error;
    if (!vx::tools::makeMosaicFile(out, spec, &error)) {
        std::fprintf(stderr, "preview-mosaic: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("preview-mosaic wrote %s\n", qPrintable(out));
    return 0;
}
