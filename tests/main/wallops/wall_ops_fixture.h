#pragma once
// The wall operations against the controller emulator: a main context with four canvases
// (shown, 1000 x 800 pixels, a 2 x 2 wall of 800 x 600 screens at half scale), a device
// manager linked to the emulator over loopback UDP, the operation-log records, recorded
// prompts, and fakes of the source panels, the source switching, the scene panel and the
// window dialogs that record what they were asked and answer as scripted.

#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"
#include "main/channels/channel_fixtures.h"
#include "main/connection/controller_info.h"
#include "main/context/main_context.h"
#include "main/context/operation_log_writer.h"
#include "main/services/scene_panel_services.h"
#include "main/services/source_switching.h"
#include "main/services/window_dialogs.h"
#include "main/support/process_state.h"
#include "main/support/prompt_recorder.h"
#include "main/wallops/source_panels.h"
#include "main/wallops/wall_operations.h"
#include "settings/window_dialog_forms.h"
#include "testsupport/device_drain.h"
#include "testsupport/temp_data_root.h"
#include "wall/drop_source.h"
#include "wall/wnd_mgr.h"
#include "testsupport/loopback_links.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QStringList>
#include <QTest>

#include <array>
#include <memory>
#include <ostream>
#include <vector>

// GoogleTest finds this overload by argument-dependent lookup, so it has to stand in the global
// namespace beside QString. With it a failed comparison prints readable text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace vx::test {

// Drags a source of the named list onto a canvas at a wall point and drops it.
inline void dropWallSource(WndMgr& canvas, QPoint wall, const QString& list,
                           Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The drag events keep only a plain pointer to the mime data, so this owner has to outlive all
    // three of them.
    std::unique_ptr<QMimeData> mime(newWallSourceMimeData(list));
    const QPoint p = canvas.wallToClient(wall);
    // sendEvent returns after the canvas has handled the event, so enter, drop and leave arrive
    // strictly in this order. The drop is sent whether or not the enter was accepted.
    QDragEnterEvent enter(p, Qt::CopyAction, mime.get(), Qt::LeftButton, mods);
    QCoreApplication::sendEvent(&canvas, &enter);
    QDropEvent drop(QPointF(p), Qt::CopyAction, mime.get(), Qt::LeftButton, mods);
    QCoreApplication::sendEvent(&canvas, &drop);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&canvas, &leave);
}

// Keeps each record as one "action|content" string in the order of arrival, so a test can compare
// the whole list at once.
class RecordedLog : public OperationLogWriter {
public:
    void addOperationLog(const QString& action, const QString& content) override {
        entries << action + u'|' + content;
    }
    QStringList entries;
};

// Answers from public fields that a test may change at any moment, since each call reads them
// anew. Node selections are kept in order, while invalidations are merely counted.
class FakePanels : public SourcePanels {
public:
    bool custom = false;
    std::optional<CustomSourceLeaf> leaf;
    DropSourceInfo leafDescription;
    std::optional<SelectedChannelInfo> selection;
    DropSourceInfo dragAnswer;
    std::vector<int> selectedNodes;
    int invalidations = 0;

    bool useCustomInputSrc() const override { return custom; }
    std::optional<CustomSourceLeaf> selectedCustomSource() const override { return leaf; }
    DropSourceInfo describeSelectedCustomSource() const override { return leafDescription; }
    std::optional<SelectedChannelInfo> selectedChannelInfo() const override { return selection; }
    void selectChannelNode(int channel) override { selectedNodes.push_back(channel); }
    // The source reference is ignored: whatever is dragged, the whole of `info` is overwritten
    // with `dragAnswer`, including anything the caller had filled in before.
    void describeDragSource(const DragSourceRef&, DropSourceInfo& info) override {
        info = dragAnswer;
    }
    void invalidateSourceLists() override { ++invalidations; }
};

// A plain VNC client as the switching lists it.
inline ScreenCaptureClient vncClient(const QString& id, const QString& displayName, bool online) {
    ScreenCaptureClient c;
    c.idStr = id;
    c.kind = VNCType::vtVNC;
    c.displayName = displayName;
    c.online = online;
    return c;
}

// Records every switch as a line ("route 1 5->3", "dec 2 on 7.0", ...) and answers with
// `succeed`.
class FakeSwitching : public SourceSwitching {
public:
    std::vector<DecSourceInfo> decSources;
    QStringList meetingIds;
    std::vector<ScreenCaptureClient> clients;
    bool succeed = true;
    QStringList calls;

    // Positions count from 1 in all the lookups by position: 1 gives the first entry, while 0 or a
    // position past the end gives nullopt.
    std::optional<DecSourceInfo> decSourceAt(int p) const override { return at(decSources, p); }
    std::optional<QString> meetingSourceIdAt(int p) const override {
        if (p < 1 || p > meetingIds.size())
            return std::nullopt;
        return meetingIds[p - 1];
    }
    std::optional<ScreenCaptureClient> vncClientAt(int p) const override { return at(clients, p); }
    std::optional<ScreenCaptureClient> findVNCClient(const QString& id) const override {
        for (const ScreenCaptureClient& c : clients)
            if (c.idStr == id)
                return c;
        return std::nullopt;
    }
    // This call has no result, so `succeed` plays no part in it and the recorded line is its only
    // trace.
    void doSwitchMatrixInput(ComType kind, int input) override {
        calls << QStringLiteral("target %1 %2").arg(int(kind)).arg(input);
    }
    bool routeMatrixInput(ComType kind, int input, int port) override {
        calls << QStringLiteral("route %1 %2->%3").arg(int(kind)).arg(input).arg(port);
        return succeed;
    }
    // With `answerLater` the card's answer waits in `pending` until the test gives it. A
    // switch asked to show its errors tells a failure itself, as the console's switching does
    // ("视频源切换失败!" standing for its reason): the caller adds no box of its own.
    void switchDecSourceLater(const QString& id, int channel, bool showErrors, int sub,
                              std::function<void(bool)> done) override {
        // Wraps the caller's callback so that the message box comes before `done(false)`.
        // Immediate and deferred answers both go through the wrapper, so they show the same box in
        // the same order.
        auto told = [showErrors, done = std::move(done)](bool ok) {
            if (!ok && showErrors)
                showInformation(resText("sDecSourceSwitchFail"));
            done(ok);
        };
        if (!answerLater) {
            // The line is recorded before the answer is given, so calls made from within `done`
            // are listed after it.
            calls << QStringLiteral("dec %1 on %2.%3").arg(id).arg(channel).arg(sub);
            told(succeed);
            return;
        }
        calls << QStringLiteral("dec %1 on %2.%3 later").arg(id).arg(channel).arg(sub);
        // `succeed` is not consulted on this path; the result is the one the test later passes to
        // `answer`. The line in `calls` ends in "later" to tell the two paths apart.
        pending.push_back(std::move(told));
    }
    // Gives the oldest pending answer.
    void answer(bool ok) {
        // A failed assertion returns from `answer` here, before `front()` is reached on an empty
        // vector.
        ASSERT_FALSE(pending.empty());
        // The callback is taken out and erased before it runs, because it may start another switch
        // that appends to `pending`. Calling it in place could have the vector reallocate under
        // the running function.
        std::function<void(bool)> done = std::move(pending.front());
        pending.erase(pending.begin());
        done(ok);
    }
    bool answerLater = false;
    std::vector<std::function<void(bool)>> pending;
    // A position below 1 fails even when `succeed` is set, but the attempt is still recorded. The
    // unnamed flag is left out of the line.
    bool switchRDVSourceByIndex(int p, int channel, bool, int sub) override {
        calls << QStringLiteral("rdv #%1 on %2.%3").arg(p).arg(channel).arg(sub);
        return succeed && p > 0;
    }
    // With `answerLater` the answer waits in `pending` as for decoder sources.
    void switchVNCSourceLater(const QString& id, int channel, int sub,
                              std::function<void(bool)> done) override {
        if (!answerLater) {
            calls << QStringLiteral("vnc %1 on %2.%3").arg(id).arg(channel).arg(sub);
            done(succeed);
            return;
        }
        calls << QStringLiteral("vnc %1 on %2.%3 later").arg(id).arg(channel).arg(sub);
        pending.push_back(std::move(done));
    }

private:
    template <typename T>
    static std::optional<T> at(const std::vector<T>& list, int p) {
        // The range check comes first because `p - 1` is cast to an unsigned type: a position of 0
        // would otherwise become a huge index.
        if (p < 1 || p > int(list.size()))
            return std::nullopt;
        return list[size_t(p - 1)];
    }
};

class FakeScenePanel : public ScenePanel {
public:
    // Each save is kept as "scene/group", so scene 3 of group 1 reads "3/1".
    void saveSceneWindowAttrs(int scene, int group) override {
        saves << QStringLiteral("%1/%2").arg(scene).arg(group);
    }
    QStringList saves;
};

// The property dialog answers with `edit` applied (none: cancelled); the chooser with
// `pick`.
class FakeDialogs : public WindowDialogs {
public:
    std::function<void(WindowPropertyValues&)> edit;
    int pick = -1;
    QString pickTitle;
    QStringList pickCaptions;
    QStringList pickPorts;  // "channel" or "channel.sub" of each row
    std::vector<WindowPropertyValues> edited;

    bool editWindowProperty(WindowPropertyValues& v, QWidget*) override {
        // The values are copied before `edit` changes them, so `edited` shows what the dialog was
        // opened with, also when it is cancelled.
        edited.push_back(v);
        if (!edit)
            return false;
        edit(v);
        return true;
    }
    int selectInputChannel(const QString& title, const QList<InputPortRow>& ports,
                           QWidget*) override {
        // Title, captions and ports describe the latest call alone, whereas `edited` and
        // `cropPreviews` grow with each call.
        pickTitle = title;
        pickCaptions.clear();
        pickPorts.clear();
        for (const InputPortRow& p : ports) {
            pickCaptions << p.caption;
            pickPorts << channelIdText(p.channel, p.subChannel);
        }
        // `pick` is returned as it stands, without a check against the number of rows, so a test
        // has to choose a value that suits its ports.
        return pick;
    }
    // The crop dialog answers with `crop` applied (none: cancelled); the previews it was
    // given are kept.
    std::function<void(SourceCropValues&)> crop;
    std::vector<std::optional<CropPreview>> cropPreviews;
    bool editSourceCrop(SourceCropValues& v, std::optional<CropPreview> preview,
                        QWidget*) override {
        cropPreviews.push_back(std::move(preview));
        if (!crop)
            return false;
        crop(v);
        return true;
    }
};

// Each test gets a new fixture, so the fields below start from their defaults. Derived fixtures
// adjust the edition through `editEdition`; a test that needs other options calls `makeOps` again.
class WallOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        freeProcessState();
        // The edition is written before the emulator, manager and context are created, so whatever
        // they read of it is already the test's own. The virtual hook reaches a derived class
        // because SetUp runs after construction.
        writeEdition(root, [this](OEMConfig& e) { editEdition(e); });
        startEmulator(emu::defaultState());
        MainServices s;
        auto sw = std::make_unique<FakeSwitching>();
        // The raw pointer is taken before the move, which empties the unique_ptr. It stays valid
        // as long as the context that receives the services; the fakes below follow the same
        // pattern.
        switching = sw.get();
        s.sourceSwitching = std::move(sw);
        auto sp = std::make_unique<FakeScenePanel>();
        scenes = sp.get();
        s.scenePanel = std::move(sp);
        auto d = std::make_unique<FakeDialogs>();
        dialogs = d.get();
        s.windowDialogs = std::move(d);
        auto m = std::make_unique<FakeMatrices>();
        matrices = m.get();
        s.matrixPanels = std::move(m);
        auto dec = std::make_unique<FakeDecoderSources>();
        decoders = dec.get();
        s.decoderSources = std::move(dec);
        context = std::make_unique<MainContext>(std::move(s));
        context->setOperationLog(log);
        // At a rate of 0.5 the 1600 x 1200 wall takes 800 x 600 pixels, which leaves room around
        // it inside the 1000 x 800 canvas. The size and rate are set before the view is centred,
        // as centring depends on them.
        for (int g = 0; g < 4; ++g) {
            auto& canvas = canvases[size_t(g)];
            canvas = std::make_unique<WndMgr>();
            canvas->setGroup(g);
            canvas->resize(1000, 800);
            canvas->setDispRate(0.5);
            canvas->centerView();
            context->setCanvas(g, canvas.get());
        }
        makeOps();
    }

    void TearDown() override {
        // The operations go first, while the context and manager they were given still exist. The
        // context goes before the canvases, which are destroyed later as members, and the manager
        // before the emulator it is linked to.
        ops.reset();
        context.reset();
        magr.reset();
        emulator.reset();
        freeProcessState();
    }

    // The edition of the test (before SetUp writes it).
    virtual void editEdition(OEMConfig&) {}

    // Replaces any running emulator and manager. Operations made earlier were given the old
    // manager, so a test that restarts the emulator has to call `makeOps` before using `ops`
    // again.
    void startEmulator(emu::ControllerState state) {
        magr.reset();
        emulator = std::make_unique<emu::ControllerEmulator>(std::move(state));
        emu::EmulatorOptions o;
        // Port 0 leaves the choice of a free port to the system, so test runs side by side do not
        // collide. The actual ports are read back once the emulator has started.
        o.udpPort = 0;
        o.tcpPort = 0;
        o.forwardPort = 0;
        QString error;
        ASSERT_TRUE(emulator->start(o, &error)) << error.toStdString();
        settings->ctl.netSelect = true;
        test::linkControllerOnLoopback(*settings, emulator->udpPort(), emulator->forwardPort());
        DeviceMagr::Options mo;
        mo.settings = settings;
        mo.deviceSocketBasePort = 0;
        magr = std::make_unique<DeviceMagr>(std::move(mo));
        magr->setActive(true);
        // Connected before `connectNet`, so frames finished while connecting are recorded too. The
        // lambda writes to `frames` through `this`; TearDown destroys the manager while that list
        // still exists. Latin-1 turns each byte into exactly one character.
        QObject::connect(
            magr.get(), &DeviceMagr::frameFinished,
            [this](const QueuedFrameResult& r) { frames << QString::fromLatin1(r.frame); });
        ASSERT_TRUE(magr->connectNet(0, emulator->udpPort(), emulator->forwardPort(),
                                     QStringLiteral("127.0.0.1"), false));
    }

    void makeOps(WallOpsOptions options = {}) {
        // The old operations are destroyed before new ones attach, so two sets never serve the
        // same canvases.
        ops.reset();
        WallOperations::Environment env;
        // These lambdas read the fixture's fields on each call, so a test can change `rights`,
        // `ctrl` or `randomValue` at any time. `inputSrcSelForm` is instead taken once here, so
        // assigning it later needs another `makeOps`.
        env.rights = [this] { return rights; };
        env.ctrlHeld = [this] { return ctrl; };
        env.random = [this] { return randomValue; };
        env.inputSrcSelForm = inputSrcSelForm;
        env.saveLayout = [this] { ++layoutSaves; };
        ops = std::make_unique<WallOperations>(*context, *magr, info, panels, options,
                                               std::move(env));
        ops->attachCanvases();
    }

    WndMgr& canvas(int g = 0) { return *canvases[size_t(g)]; }
    ChannelList& channels() { return context->channels(); }
    emu::ControllerState& state() { return emulator->state(); }
    // This refers to the emulator's live state and not to a copy, so commands still in the queue
    // do not show until `drain` has run.
    const std::vector<emu::Window>& wallWindows(int wall = 0) {
        return state().walls[size_t(wall)].windows;
    }
    // Lets the device manager's queue reach the emulator.
    void drain() { ASSERT_TRUE(vx::test::drainDevice(*magr, 10000)); }
    // Draws a window with the mouse on the first canvas from one wall point to another.
    void draw(QPoint fromWall, QPoint toWall) {
        WndMgr& c = canvas();
        c.show();
        const QPoint a = c.wallToClient(fromWall);
        const QPoint b = c.wallToClient(toWall);
        // A move without a button goes first, so the canvas sees the cursor at the starting point
        // before the press, as with a real mouse.
        QMouseEvent move(QEvent::MouseMove, QPointF(a), c.mapToGlobal(QPointF(a)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
        QCoreApplication::sendEvent(&c, &move);
        QTest::mousePress(&c, Qt::LeftButton, Qt::NoModifier, a);
        // The way is split in two: a draw across 800 x 600 wall units is 400 x 300 pixels, so the
        // first step covers 200 x 150.
        QTest::mouseMove(&c, a + (b - a) / 2);
        QTest::mouseMove(&c, b);
        QTest::mouseRelease(&c, Qt::LeftButton, Qt::NoModifier, b);
    }

    // A window on a canvas without any command.
    WndObj* addWindow(int g, int id, int channel, const Rect& r, int sub = 0) {
        WndObj* w = canvas(g).addWnd();
        w->wndId = id;
        // Channel and subchannel are narrowed to 8 bits, so values above 255 wrap: 256 would
        // become 0.
        w->channel = std::uint8_t(channel);
        w->subChannel = std::uint8_t(sub);
        w->wndRect = r;
        return w;
    }

    // Drags the panels' drag answer onto canvas g at a wall point and drops it.
    void dropAt(int g, QPoint wall, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        WndMgr& c = canvas(g);
        c.show();
        dropWallSource(c, wall, QStringLiteral("tvCin"), mods);
    }

    void dragSource(DropSourceType type, int channel, int sub, SignalType signal,
                    const QString& caption, int matrix = 0) {
        // Starting from a fresh value keeps fields of an earlier drag from leaking into this one.
        panels.dragAnswer = DropSourceInfo();
        panels.dragAnswer.srcType = type;
        panels.dragAnswer.channel = channel;
        panels.dragAnswer.subChannel = sub;
        panels.dragAnswer.type = signal;
        panels.dragAnswer.caption = caption;
        panels.dragAnswer.matrix = matrix;
        panels.dragAnswer.subWinIdx = -1;
    }

    TempDataRoot root;
    PromptRecorder prompts;
    std::shared_ptr<StaticLinkSettings> settings = std::make_shared<StaticLinkSettings>();
    std::unique_ptr<emu::ControllerEmulator> emulator;
    std::unique_ptr<DeviceMagr> magr;
    std::unique_ptr<MainContext> context;
    std::array<std::unique_ptr<WndMgr>, 4> canvases;
    std::shared_ptr<RecordedLog> log = std::make_shared<RecordedLog>();
    FakePanels panels;
    // These five point into services owned by `context` and are invalid once it is reset.
    FakeSwitching* switching = nullptr;
    FakeScenePanel* scenes = nullptr;
    FakeDialogs* dialogs = nullptr;
    FakeMatrices* matrices = nullptr;
    FakeDecoderSources* decoders = nullptr;
    ControllerInfo info;
    WallRightsFacts rights;
    bool ctrl = false;
    unsigned randomValue = 0;
    int layoutSaves = 0;
    QStringList frames;  // every frame the queue finished, in order
    InputSrcSelForm inputSrcSelForm;
    std::unique_ptr<WallOperations> ops;
};

}  // namespace vx::test
