// wall-demo [output.png]: builds a 3 x 4 wall with windows, monitor groups and a selection,
// and saves the canvas's picture as a PNG file. Needs no display.

#include "foundation/ini/ini_file.h"
#include "tool_options/tool_options.h"
#include "wall/wnd_mgr.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

namespace {

using namespace vx;

// Answers a few of the canvas's questions as a main window would.
class DemoOwner : public WallCanvasOwner {
public:
    void smallScrPaint(QObject*, SmallScr& screen, QString& text, QString& chlName,
                       BorderFlags&) override {
        // Both texts are left as the canvas passed them unless the screen has an input number
        // above 0 or a title.
        if (screen.inputNo > 0)
            chlName = QStringLiteral("输入 %1").arg(screen.inputNo);
        if (!screen.title.isEmpty())
            text = screen.title;
    }
};

// Adds a window and returns it so that the caller can set further fields. The channel is narrowed
// to 8 bits, so it must stay within 0 to 255.
WndObj* addWindow(WndMgr& canvas, const Rect& r, const QString& caption, int channel) {
    WndObj* w = canvas.addWnd();
    w->wndRect = r;
    w->caption = caption;
    w->channel = static_cast<std::uint8_t>(channel);
    w->wndType = SignalType::HDMI;
    return w;
}

// Window rectangles are given as left, top, right, bottom in wall units, gaps included. Four
// columns of 1920 with three gaps of 40 make 7800 across; three rows of 1080 with two gaps make
// 3320 down.
void buildWall(WndMgr& canvas) {
    WallSetup setup;
    setup.rowCount = 3;
    setup.colCount = 4;
    setup.combWidth = 1920;
    setup.combHeight = 1080;
    setup.combSpcW = 40;
    setup.combSpcH = 40;
    canvas.setupWall(setup);

    // Covers two columns and two rows: 2 x 1920 + 40 = 3880 and 2 x 1080 + 40 = 2200. The next
    // window starts one gap further on, at 3920.
    addWindow(canvas, Rect(0, 0, 3880, 2200), QStringLiteral("HDMI-1 大屏全景"), 1);
    WndObj* split = addWindow(canvas, Rect(3920, 0, 7800, 2200), QStringLiteral("监控 4 画面"), 2);
    split->mode = WndMode::wmSub4;
    split->activeSub = 2;
    WndObj* locked = addWindow(canvas, Rect(500, 2300, 2400, 3320), QStringLiteral("锁定窗口"), 3);
    locked->locked = true;
    WndObj* a = addWindow(canvas, Rect(2600, 2300, 4500, 3320), QStringLiteral("组 A"), 4);
    WndObj* b = addWindow(canvas, Rect(4700, 2300, 6600, 3320), QStringLiteral("组 B"), 5);
    // The shared non-zero number is what puts both windows in one group.
    a->wndGroup = b->wndGroup = 1;
    // Overlaps both the split window and window B, so the picture also shows windows lying over
    // one another.
    WndObj* selected =
        addWindow(canvas, Rect(6000, 1500, 7800, 2700), QStringLiteral("DVI-6 会议"), 6);
    selected->color = 0x4080C0;
    canvas.setSelected(selected);

    // The monitor layout is written into an IniFile object and loaded from there, so the demo
    // needs no settings file of its own. Each group gets a section such as "SmallScr.L.", with the
    // dot of the prefix kept.
    IniFile monitors;
    auto group = [&](const char* prefix, int rows, int cols) {
        const QString section = QStringLiteral("SmallScr.") + QLatin1String(prefix);
        monitors.writeBool(section, QStringLiteral("Active"), true);
        monitors.writeInteger(section, QStringLiteral("RowCount"), rows);
        monitors.writeInteger(section, QStringLiteral("ColCount"), cols);
    };
    group("L.", 3, 1);
    group("B.", 1, 5);
    canvas.loadSmallScrs(monitors);
    // The screens are fetched only after loadSmallScrs has read the layout. Numbering starts at
    // 11, so smallScrPaint labels the first one "输入 11".
    for (int i = 0; i < canvas.getSmallScrCount(3); ++i)
        canvas.getSmallScr(3, i)->inputNo = i + 11;
    canvas.getSmallScr(0, 1)->title = QStringLiteral("值班台");
    canvas.setSmallScrVisible(true);
    canvas.fitAll();
}

}  // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed, as that is when Qt loads its platform
    // plugin. A platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Renders a 3 x 4 wall with windows, monitor groups and a selection into a PNG file, as "
        "an operator would see the canvas. Needs no display."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("output"),
                                 QStringLiteral("The picture to write (wall_demo.png)."),
                                 QStringLiteral("[output.png]"));
    vx::tools::readToolOptions(parser, app);
    const QStringList words = parser.positionalArguments();
    // readToolOptions lets any number of words through once the parser names a positional
    // argument, so the upper limit is checked here, with the same exit code 2 for a wrong command
    // line.
    if (words.size() > 1) {
        QTextStream(stderr) << "wall-demo: one picture at most\n"
                            << vx::tools::toolUsageLine(parser) << '\n';
        return 2;
    }
    const QString out = words.isEmpty() ? QStringLiteral("wall_demo.png") : words.front();

    // Declared before the canvas so that it is destroyed after it; the canvas holds a pointer to
    // it.
    DemoOwner owner;
    WndMgr canvas;
    canvas.setOwner(&owner);
    canvas.resize(1280, 720);
    buildWall(canvas);

    const QImage picture = canvas.renderToImage();
    // The format is named outright, so the file is a PNG whatever extension was given. A failed
    // save ends with 1, apart from the 2 of a wrong command line.
    if (!picture.save(out, "PNG")) {
        QTextStream(stderr) << "cannot write " << out << '\n';
        return 1;
    }
    QTextStream(stdout) << out << ' ' << picture.width() << 'x' << picture.height() << '\n';
    return 0;
}
