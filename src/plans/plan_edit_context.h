#pragma once
// What the plan dialogs need of the console around them: the edition's flags, the controller
// inputs in the order of the main window's input list, the decoder source catalogue's active
// list, the screen-capture clients, which device links are enabled and which matrix links are
// ready, the matrix drivers, the matrix input names, whether a display wall can recall panel
// scenes, the user accounts and the pictures of the image lists. The main window implements it
// (the inputs, links and drivers as it does for the runner's PlanDevices, with the same
// signatures, so one object can serve both); tests give a fake.

#include "foundation/settings/com_type.h"
#include "plans/plan_devices.h"

#include <QIcon>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QWidget;

namespace vx {
class UserMgr;
}

namespace vx::plans {

// A decoder video source of the catalogue's active list.
struct PlanDecoderSource {
    QString id;    // its identifier text, as command lines store it
    QString name;  // as lists show it
};

// A screen-capture client.
struct PlanCaptureClient {
    QString name;         // as command lines store it
    QString displayName;  // as lists show it
};

// What the dialogs read of an input record:
// switched by network sources (a network decoder kind, or fed by a stream media server);
bool isNetSwitched(const PlanChannel& input);
// a decoder, or fed by a stream media server;
bool isDecoderOrStreamMedia(const PlanChannel& input);
// the matrix link that feeds it: the first link of its matrixKinds; none when none does.
std::optional<ComType> feedingMatrix(const PlanChannel& input);

class PlanEditContext {
public:
    virtual ~PlanEditContext() = default;

    // --- Edition ---------------------------------------------------------------------------
    // The channel-only edition (no wall controller steps).
    virtual bool channelVersion() const = 0;
    virtual bool supportDecoder() const = 0;
    virtual bool supportVNC() const = 0;

    // --- Inputs and sources ----------------------------------------------------------------
    // The main window's input list, in its order, with the names it shows.
    virtual std::vector<PlanChannel> channels() const = 0;
    // The main window has decoder inputs / screen-capture inputs. By default: an input of the
    // list switched by network sources / of a capture kind.
    virtual bool hasDecoderInputs() const;
    virtual bool hasVNCInputs() const;
    virtual std::vector<PlanDecoderSource> decoderSources() const = 0;
    virtual std::vector<PlanCaptureClient> captureClients() const = 0;

    // --- Device links ----------------------------------------------------------------------
    // The link is configured and in use (offered in the step editor's device list).
    virtual bool isDeviceEnabled(ComType link) const = 0;
    // The matrix link is enabled and its driver is there (offered to matrix cycling).
    virtual bool isMatrixReady(ComType link) const = 0;
    // The driver object of a matrix link; none when the link has none.
    virtual matrix::MatrixDriver* matrixDriver(ComType link) const = 0;
    // The input names of a matrix link, item k - 1 naming matrix input k.
    virtual QStringList matrixInputNames(ComType link) const = 0;
    // A main display wall of one of the wall groups 0..3 has a controller whose protocol
    // recalls panel scenes.
    virtual bool canRecallPanelScenes() const = 0;

    // --- Users -----------------------------------------------------------------------------
    // The accounts and the current user (the rights column and the rights rule).
    virtual const UserMgr& users() const = 0;

    // --- Pictures --------------------------------------------------------------------------
    // An image of the main window's input image list (19 a group, 34 a plan) and of its
    // button image list (the plans' quick button pictures). Empty by default.
    virtual QIcon inputImage(int index) const;
    virtual QIcon buttonImage(int index) const;

    // --- Other editors ---------------------------------------------------------------------
    // The manual matrix scene editor on routing lines ("input=output"); true on OK, with the
    // lines replaced. By default the matrix library's editor.
    virtual bool editMatrixSceneLines(QStringList& lines, QWidget* parent) const;
};

}  // namespace vx::plans
