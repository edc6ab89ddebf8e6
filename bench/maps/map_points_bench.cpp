// The picture map's points at ten times a large site. A site is taken as 50 points over 200
// plans (in groups of ten); ten times it is 500 points over 2,000 plans. Through the map
// dialog in design mode, as the operator works it: open (the plan tree, the buttons and the
// list), add a point (a plan dropped on the map), delete a point in the middle, and the map
// file's save and load. Each is timed at the site's size (the floor, in the same run) and at
// ten times it;
// "<step>_ratio" is the second over the first. Goal: at most 10 (the sizes' ratio: no step
// grows faster than its rows). The work is checked: every add and delete changes the points
// by one and the loaded file holds every point.
//
// BM_MapPictureChosenShown: "选择地图" in the map dialog shown in design mode: a picture of
// 64 million pixels (8,000 x 8,000) chosen, decoded and shown, then fitted to the view and
// shown at full size, each from the turning loop until the picture shows at that scale;
// against a picture of a tenth of the pixels in the same run. The window's longest stall at
// each size and their ratio (goal: under 100 ms at both).

#include "bench_support.h"
#include "maps/map_form.h"
#include "maps/picture_map.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <functional>
#include <map>
#include <string>

namespace {

using namespace vx;
using namespace vx::maps;
using bench::msOf;

QString planGuid(int i) {
    return QStringLiteral("{%1-0000-0000-0000-000000000000}").arg(i, 8, 10, QLatin1Char('0'));
}

class ManyPlans : public MapPlans {
public:
    explicit ManyPlans(int plans) {
        for (int g = 0; g < plans / 10; ++g) {
            MapPlanNode group{QStringLiteral("{G%1}").arg(g), QStringLiteral("Group %1").arg(g), true,
                              true, {}};
            for (int k = 0; k < 10; ++k) {
                const int i = g * 10 + k;
                group.children.push_back({planGuid(i), QStringLiteral("Plan %1").arg(i), false, true, {}});
            }
            tree_.push_back(std::move(group));
        }
    }
    std::vector<MapPlanNode> planTree() const override { return tree_; }
    MapPlanRun runPlan(const QString&, PlanEnded) override { return MapPlanRun::Ran; }

private:
    std::vector<MapPlanNode> tree_;
};

// The steps at `points` points over four times as many plans; an empty text when the work
// happened.
std::string timeSteps(int points, bench::StepTimes& times) {
    constexpr int kEdits = 5;
    const int plans = 4 * points;
    struct {
        double open = 0, add = 0, remove = 0, save = 0, load = 0;
    } t;
    ManyPlans tree(plans);
    MapMgr map;
    for (int i = 0; i < points; ++i) {
        MapItem& item = map.maps.add();
        item.project = planGuid(i * 7 % plans);
        item.x = 20 + i % 40 * 90;
        item.y = 20 + i / 40 * 40;
        item.width = 80;
        item.height = 30;
    }
    std::unique_ptr<MapForm> form;
    t.open = msOf([&] {
        form = std::make_unique<MapForm>(map, tree, true);
        form->show();
    });
    t.add = t.remove = 0;
    for (int i = 0; i < kEdits; ++i) {
        t.add += msOf([&] { form->dropPlan(planGuid(i), QPoint(50 + i * 10, 60)); });
        if (form->workingMap().maps.count() != points + 1)
            return "a dropped plan did not add one point";
        t.remove += msOf([&] { form->deleteButton(points / 2); });
        if (form->workingMap().maps.count() != points)
            return "a deleted point did not go";
    }
    t.add /= kEdits;
    t.remove /= kEdits;
    QTemporaryDir dir;
    const QString file = mapFileName(dir.path());
    const MapMgr& working = form->workingMap();
    bool saved = false;
    t.save = msOf([&] { saved = working.saveToFile(file); });
    MapMgr loaded;
    bool read = false;
    t.load = msOf([&] { read = loaded.loadFromFile(file); });
    if (!saved || !read || loaded.maps.count() != points)
        return "the map file did not keep every point";
    times = {{"open", t.open}, {"add", t.add}, {"delete", t.remove}, {"save", t.save}, {"load", t.load}};
    return {};
}

// A PNG picture file of about `pixels` pixels (square), made once per size and program.
QString pictureFile(int pixels) {
    static QTemporaryDir dir;
    static std::map<int, QString> made;
    if (const auto it = made.find(pixels); it != made.end())
        return it->second;
    const int side = int(std::lround(std::sqrt(double(pixels))));
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QPainter painter(&image);
    for (int x = 0; x < side; x += 97)
        painter.fillRect(x, 0, 40, side, QColor(x % 256, 120, 200));
    for (int y = 0; y < side; y += 89)
        painter.fillRect(0, y, side, 30, QColor(200, y % 256, 90));
    painter.end();
    const QString file = dir.filePath(QStringLiteral("map-%1.png").arg(pixels));
    return made[pixels] = image.save(file, "PNG") ? file : QString();
}

std::string choosePictureShown(int pixels, bench::StallProbe& probe) {
    const QString file = pictureFile(pixels);
    if (file.isEmpty())
        return "the picture file could not be made";
    ManyPlans tree(40);
    MapMgr map;
    for (int i = 0; i < 10; ++i) {
        MapItem& item = map.maps.add();
        item.project = planGuid(i);
        item.x = 100 + i * 300;
        item.y = 100 + i * 250;
        item.width = 80;
        item.height = 30;
    }
    MapForm form(map, tree, true);
    form.resize(1200, 800);
    form.show();
    bench::turnFor(200);
    const auto* picture = form.findChild<QLabel*>(QStringLiteral("mapPicture"));
    // The picture shows at the form's scale once its scaled copy is there.
    const auto shownAtScale = [&] {
        return !form.pictureLoading() && !form.fullPicture().isNull() &&
               picture->pixmap().size() == form.shownPictureSize();
    };
    // One step from the turning loop, until the picture shows at its scale.
    const auto step = [&](const char* phase, const std::function<void()>& act) {
        probe.setPhase(phase);
        bool done = false;
        QTimer::singleShot(0, [&] {
            act();
            done = true;
        });
        const bool shown = bench::turnUntil([&] { return done && shownAtScale(); }, 120000);
        bench::turnFor(50);
        return shown;
    };
    probe.startTicking();
    if (!step("chosen", [&] { form.choosePicture(file); }))
        return "the chosen picture was not shown";
    const int side = int(std::lround(std::sqrt(double(pixels))));
    if (form.fullPicture().size() != QSize(side, side) || form.workingMap().picture.isEmpty())
        return "the chosen picture is not the map's";
    if (!step("fitted", [&] { form.fitToView(); }) || form.scale() >= 1.0)
        return "the picture was not fitted";
    if (!step("full size", [&] { form.fullSize(); }) || form.shownPictureSize() != QSize(side, side))
        return "the picture was not shown at full size";
    probe.setPhase("done");
    return {};
}

void BM_MapPictureChosenShown(benchmark::State& state) {
    bench::stallAtTenthAndFull(state, 64000000, choosePictureShown);
}
BENCHMARK(BM_MapPictureChosenShown)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MapPointsAtTenTimesASite(benchmark::State& state) {
    bench::surveyAtTenTimes(state, 50, timeSteps);
}
BENCHMARK(BM_MapPointsAtTenTimesASite)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
