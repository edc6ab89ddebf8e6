#pragma once
// Silent pictures of a camera that a plug-in player has logged in (the alarm pop-up's, a
// pane's of the local video window): the first logged-in player of any plug-in whose address
// is the camera's writes the picture into the folder.

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>

namespace vx {
class IxPluginsSrv;
}

namespace vx::alarms {

// The file written ("<address>_<yyyyMMddHHmmsszzz>.jpg" or ".bmp" for mode 0), or empty
// when no logged-in player of that camera exists or the picture failed.
QString captureCameraByIp(IxPluginsSrv* plugins, const QString& cameraIp, const QString& folder,
                          int mode);

// The same with the plug-in's picture written on a worker: the player is found on the
// calling (window's) thread and held there (a removal asked meanwhile waits for the
// picture), the plug-in writes the picture on the worker, one picture after another, and
// `done(file or empty)` runs later on the window's thread, once, while this object exists.
class CameraCapture : public QObject {
public:
    explicit CameraCapture(IxPluginsSrv* plugins, QObject* parent = nullptr);
    // Pictures not begun are dropped; one being written is let end (the plug-in's own
    // bound) so its player is free before the plug-ins go. No completion runs after this.
    ~CameraCapture() override;

    void captureLater(const QString& cameraIp, const QString& folder, int mode,
                      std::function<void(QString file)> done);
    // Pictures asked and not yet told.
    int pending() const { return pending_; }

private:
    IxPluginsSrv* plugins_;
    int pending_ = 0;
    QThreadPool pool_;
};

}  // namespace vx::alarms
