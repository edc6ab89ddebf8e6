#pragma once
// What a scene keeps besides the controller's window list, in its section "Scene<g>\<id>"
// of the device-data "Config.ini": window attributes the controller does not know (locks,
// window groups 1..4, aspect-ratio modes 0..4, as comma lists of window ids), the matrix
// routes feeding the windows ("Matrix_<kind>": input=output pairs) and the decoder and
// screen-capture sources on decoder inputs ("NET": source=channel+256*sub-channel). Section
// 0 holds the current wall's window attributes. Matrices and sources are reached through
// SceneRouteDevices, which the main window provides.

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace vx {

class EncryptIniFile;
class WndMgr;

// The matrix kinds in the order their keys are written.
enum class SceneMatrixKind { VGA, VGA2, Video, Video2, DVI, DVI2, HDMI, HDMI2, SDI, SDI2 };
inline constexpr std::array<SceneMatrixKind, 10> kSceneMatrixWriteOrder{
    SceneMatrixKind::VGA, SceneMatrixKind::VGA2, SceneMatrixKind::Video, SceneMatrixKind::Video2,
    SceneMatrixKind::DVI, SceneMatrixKind::DVI2, SceneMatrixKind::HDMI,  SceneMatrixKind::HDMI2,
    SceneMatrixKind::SDI, SceneMatrixKind::SDI2};
// Second matrices first, then the first ones.
inline constexpr std::array<SceneMatrixKind, 10> kSceneMatrixRecallOrder{
    SceneMatrixKind::VGA2, SceneMatrixKind::DVI2, SceneMatrixKind::Video2, SceneMatrixKind::HDMI2,
    SceneMatrixKind::SDI2, SceneMatrixKind::VGA,  SceneMatrixKind::DVI,    SceneMatrixKind::Video,
    SceneMatrixKind::HDMI, SceneMatrixKind::SDI};
// "Matrix_VGA", "Matrix_VGA2" ...
QString sceneMatrixKey(SceneMatrixKind kind);

struct SceneRoute {
    int input = 0;
    int output = 0;
    bool operator==(const SceneRoute&) const = default;
};

struct SceneNetSource {
    QString sourceId;  // decoder source id text, or a screen-capture client's name
    int channel = 0;
    int subChannel = 0;
    bool operator==(const SceneNetSource&) const = default;
};

// The main window's matrices, input channels and source switching as scenes use them.
class SceneRouteDevices {
public:
    virtual ~SceneRouteDevices() = default;
    // The custom input source tree is in use (routes and sources are recalled only then).
    virtual bool useCustomInputSrc() const = 0;
    // Routes of a kind that feed windows on the group's wall (empty for a disabled kind).
    virtual std::vector<SceneRoute> routesOnWall(SceneMatrixKind kind, int group) = 0;
    // Decoder and screen-capture inputs on the group's wall with their mapped source.
    virtual std::vector<SceneNetSource> netSourcesOnWall(int group) = 0;
    // A driver exists and the kind is enabled.
    virtual bool matrixReady(SceneMatrixKind kind) const = 0;
    virtual int portStart(SceneMatrixKind kind) const = 0;
    virtual int maxSwitchesPerCommand(SceneMatrixKind kind) const = 0;
    // One route; the driver builds and sends its commands.
    virtual void switchRoute(SceneMatrixKind kind, const SceneRoute& route) = 0;
    // Records a route as the output's status (before a batch goes out).
    virtual void setMatrixStatus(SceneMatrixKind kind, const SceneRoute& route) = 0;
    // One command switching routes[first..last].
    virtual void switchRoutes(SceneMatrixKind kind, const std::vector<SceneRoute>& routes,
                              int first, int last) = 0;
    // Switches a decoder source or screen-capture client onto a decoder input; false when
    // the input is no decoder or screen-capture input or the source is unknown.
    virtual bool switchNetSource(const SceneNetSource& source) = 0;
};

// Stands in while the matrix and codec services are not part of the console: no matrix is
// ready and no source is known, so nothing is stored or switched.
class UnavailableSceneRouteDevices final : public SceneRouteDevices {
public:
    bool useCustomInputSrc() const override { return false; }
    std::vector<SceneRoute> routesOnWall(SceneMatrixKind, int) override { return {}; }
    std::vector<SceneNetSource> netSourcesOnWall(int) override { return {}; }
    bool matrixReady(SceneMatrixKind) const override { return false; }
    int portStart(SceneMatrixKind) const override { return 0; }
    int maxSwitchesPerCommand(SceneMatrixKind) const override { return 1; }
    void switchRoute(SceneMatrixKind, const SceneRoute&) override {}
    void setMatrixStatus(SceneMatrixKind, const SceneRoute&) override {}
    void switchRoutes(SceneMatrixKind, const std::vector<SceneRoute>&, int, int) override {}
    bool switchNetSource(const SceneNetSource&) override { return false; }
};

namespace scene {

void saveWindowAttrs(EncryptIniFile& ini, int group, int id, const WndMgr& canvas);
void loadWindowAttrs(const EncryptIniFile& ini, int group, int id, WndMgr& canvas);

// "a=b,c=d" from routes and back (pairs that are not two numbers are skipped).
QString formatRoutes(const std::vector<SceneRoute>& routes);
std::vector<SceneRoute> parseRoutes(const QString& text);

void saveMatrixRoutes(EncryptIniFile& ini, int group, int id, SceneRouteDevices& devices);
// True when the conditions for recalling routes and sources hold.
bool routesApply(const EncryptIniFile& ini, int id, const SceneRouteDevices& devices);
void recallMatrixRoutes(const EncryptIniFile& ini, int group, int id, SceneRouteDevices& devices);
void saveNetSources(EncryptIniFile& ini, int group, int id, SceneRouteDevices& devices);
void recallNetSources(const EncryptIniFile& ini, int group, int id, SceneRouteDevices& devices);

}  // namespace scene
}  // namespace vx
