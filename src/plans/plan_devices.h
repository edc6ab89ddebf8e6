#pragma once
// What the plan runner needs of the console around it: the clock, the controller's inputs
// as value records, and the operations that switch scenes, sources and devices. The main
// window implements PlanDevices over its wall, input list, source switching, matrix layer
// and device manager; tests implement it with recording fakes. Every operation runs on the
// user-interface thread and never waits there: device commands complete later, and the
// runner stays busy (refusing new plans) until a plan's last step completed.

#include "foundation/device/monotonic_clock.h"
#include "foundation/settings/com_type.h"
#include "foundation/settings/link_settings.h"

#include <QByteArrayList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
#include <optional>
#include <utility>
#include <vector>
#include <vector>

namespace vx::matrix {
class MatrixDriver;
}

namespace vx::plans {

// The clock of the runner: steady milliseconds (dwell times, never wrapping) and the local
// time of day (daily calls, cycling windows).
class PlanClock : public MonotonicClock {
public:
    virtual QTime timeOfDay() const = 0;
    // The local calendar day.
    virtual QDate today() const = 0;
};

// The process's steady clock and the local time.
class SystemPlanClock final : public PlanClock {
public:
    qint64 nowMs() const override { return steadyClock().nowMs(); }
    QTime timeOfDay() const override { return QTime::currentTime(); }
    QDate today() const override { return QDate::currentDate(); }
};

// One entry of the controller's input list as plans see it.
struct PlanChannel {
    int channel = 0;     // controller input channel
    int subChannel = 0;  // 0: the input itself; 1..: a sub-input of a decoder in split mode
    bool decoder = false;         // a decoder kind (DECODER, DECODER2, DECODERII, IPH2, IPH24K)
    bool netDecoderKind = false;  // a network decoder kind (DECODER2, DECODERII, IPH2, IPH24K)
    bool vnc = false;             // a screen-capture kind (VNC, VNC2)
    bool strmMediaMapped = false; // fed by a stream media server
    bool listed = false;          // listed in the input tree
    int mode = 0;                 // decoder display mode code (0..5)
    QString sourceId;             // network source (or capture client name) of the current mode
    quint32 matrixKinds = 0;      // bit k: matrix link k feeds the input
    int matrixPort = 0;           // the matrix output port that feeds it (0: none)
    int matrixInput = 0;          // the matrix input last switched onto that port (0: none)
    QString name;                 // as the input list shows it (the plan dialogs)
};

class PlanDevices {
public:
    virtual ~PlanDevices() = default;

    // --- Scenes -----------------------------------------------------------------------------
    // How a recall of a controller scene ended: recalled; not recalled (refused, another
    // recall runs, the controller lacks the scene); or not answered (it may still take effect
    // once the controller answers).
    enum class SceneRecall { Recalled, NotRecalled, Unanswered };
    // Recalls controller scene 1..255 onto wall group 0..3 without asking the operator;
    // `done` runs once the recall ended (later, or at once when refused).
    virtual void recallControllerScene(int sceneId, int group,
                                       std::function<void(SceneRecall)> done) = 0;
    // Recalls the display-wall controller's scene 1..255 of wall group 0..3.
    // False when nothing could be queued; else `sent` gets later whether the commands went out.
    virtual bool recallLargeScreenScene(int sceneId, int group,
                                        std::function<void(bool sent)> sent) = 0;
    // Whether the current user may operate wall group 0..3 (his group rights).
    virtual bool mayOperateGroup(int group) const {
        (void)group;
        return true;
    }
    // The wall groups the controller has, whoever is logged in (bit g: group g): what a
    // command line for the controller as a whole acts on.
    virtual int wallGroupsPresent() const { return 0xF; }

    // --- Controller inputs --------------------------------------------------------------------
    virtual std::optional<PlanChannel> findChannel(int channel, int subChannel) const = 0;
    // The whole input list, in its order.
    virtual std::vector<PlanChannel> channels() const = 0;
    // The inputs shown by the windows of the current wall, in window order (windows without
    // an input left out).
    virtual std::vector<PlanChannel> wallWindowInputs() const = 0;
    virtual bool hasDecoderInputs() const = 0;
    virtual bool hasVNCInputs() const = 0;

    // --- Network sources (messages off: failures are logged, not shown) -----------------------
    // A source of that id is in the decoder source catalogue's active list.
    virtual bool decoderSourceExists(const QString& id) const = 0;
    // Sets a decoder input's display mode and sends it.
    virtual bool setDecoderWorkMode(int channel, int mode) = 0;
    // The switches are handed over (false: refused at once); `outcome(took)` runs later, once
    // the input took the source or did not (no answer, a refusal), unless the console went.
    // The plan does not wait for it.
    virtual bool switchDecoderSource(const QString& id, int channel, int subChannel,
                                     std::function<void(bool)> outcome) = 0;
    // The source on an input fed by a stream media server (its window index).
    virtual bool switchStreamServerSource(const QString& id, int channel, int windowIndex,
                                          std::function<void(bool)> outcome) = 0;
    // The source a decoder input connects to in advance; an empty id clears it.
    virtual bool setPreConnectSource(int channel, int subChannel, const QString& id) = 0;
    // The id of the screen-capture client of that name (letter case ignored).
    virtual std::optional<QString> findVNCClient(const QString& name) const = 0;
    virtual bool switchVNCSource(const QString& clientId, int channel, int subChannel,
                                 std::function<void(bool)> outcome) = 0;

    // --- Device links -------------------------------------------------------------------------
    virtual bool isDeviceEnabled(ComType kind) const = 0;
    // The driver object of a matrix link; none when it has none.
    virtual matrix::MatrixDriver* matrixDriver(ComType kind) const = 0;
    // The link's settings (its address and first input port are used).
    virtual MatrixSet matrixSettings(ComType kind) const = 0;
    // What a step's device commands came to: all sent (and answered by a device that
    // answers), one not sent at all, or one a device that answers left unanswered.
    enum class DeviceSend { Done, NotSent, Unanswered };
    // That of a device command sequence's completion (its outcome: -1 when one did not go
    // out; whether every command was sent and answered).
    static DeviceSend deviceSendOf(int outcome, bool allSent) {
        return allSent ? DeviceSend::Done
                       : outcome == -1 ? DeviceSend::NotSent : DeviceSend::Unanswered;
    }
    // Sends commands on a device link one after another, each waiting for the device's
    // reply as a queued exchange (the window's thread goes on meanwhile); `done(outcome)`
    // runs once they went out or failed: later, or at once for links that do not wait.
    // Nothing more is sent and `done` does not run once `receiver` is gone.
    virtual void sendDeviceCommands(const QByteArrayList& commands, ComType kind,
                                    QObject* receiver, std::function<void(DeviceSend)> done) = 0;
    // The same for the commands of matrix switches making `routes` (the inputs as the
    // operator numbers them): a matrix that leaves them unanswered and answers later has its
    // routes recorded and told then, as any switch's.
    virtual void sendSwitchCommands(const QByteArrayList& commands, ComType kind,
                                    std::vector<std::pair<int, int>> routes, QObject* receiver,
                                    std::function<void(DeviceSend)> done) {
        (void)routes;
        sendDeviceCommands(commands, kind, receiver, std::move(done));
    }
    // Records a matrix route as the matrix status (the input as the operator numbers it),
    // once its commands went out.
    virtual void recordMatrixRoute(ComType kind, int input, int output) = 0;
    // Sends command lines to the display wall of a display-wall link: whether they were
    // queued, nullopt when that link has no wall controller. Queued, `sent` gets later
    // whether they all went out.
    virtual std::optional<bool> sendDisplayWallLines(ComType kind, const QStringList& lines,
                                                     std::function<void(bool sent)> sent) = 0;

    // --- Operator -------------------------------------------------------------------------------
    // The plan line of the status bar.
    virtual void showStatusText(const QString& text) = 0;
    // Records a plan notice (a refused plan, a skipped timed plan, a failed step) in the
    // operation log.
    virtual void logPlanNotice(const QString& text) = 0;
    // A plan runs (the busy cursor).
    virtual void setBusy(bool busy) { (void)busy; }
};

}  // namespace vx::plans
