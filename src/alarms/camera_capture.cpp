#include "alarms/camera_capture.h"

#include "foundation/plugins/player_use.h"
#include "foundation/plugins/plugin_interfaces.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

namespace vx::alarms {
namespace {

struct FoundPlayer {
    IxDevice* player = nullptr;
    QString file;
};

FoundPlayer findCapturePlayer(IxPluginsSrv* plugins, const QString& cameraIp,
                              const QString& folder, int mode) {
    if (!plugins || cameraIp.isEmpty())
        return {};
    for (int p = 0; p < plugins->count(); ++p) {
        IxPlugin* plugin = plugins->getPlugin(p);
        if (!plugin)
            continue;
        for (int i = 0; i < plugin->playerCount(); ++i) {
            IxDevice* player = plugin->getPlayer(i);
            if (!player || player->getLoginHandle() < 0 || !player->getIP() ||
                QString::fromUtf16(player->getIP()) != cameraIp)
                continue;
            QString safeIp = cameraIp;
            safeIp.replace(QRegularExpression(QStringLiteral("[^0-9A-Za-z.]")), QStringLiteral("_"));
            const QString file = QDir(folder).filePath(
                safeIp + u'_' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")) +
                (mode == 0 ? QStringLiteral(".bmp") : QStringLiteral(".jpg")));
            return {player, file};
        }
    }
    return {};
}

QString writeCapture(IxDevice* player, const QString& file, int mode) {
    player->setCaptureMode(mode == 0 ? 0 : 1);
    return player->capture(file.toStdU16String().c_str()) ? file : QString();
}

}  // namespace

QString captureCameraByIp(IxPluginsSrv* plugins, const QString& cameraIp, const QString& folder,
                          int mode) {
    const FoundPlayer found = findCapturePlayer(plugins, cameraIp, folder, mode);
    return found.player ? writeCapture(found.player, found.file, mode) : QString();
}

CameraCapture::CameraCapture(IxPluginsSrv* plugins, QObject* parent)
    : QObject(parent), plugins_(plugins) {
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(10000);
}

CameraCapture::~CameraCapture() {
    pool_.clear();
    pool_.waitForDone();
}

void CameraCapture::captureLater(const QString& cameraIp, const QString& folder, int mode,
                                 std::function<void(QString)> done) {
    const FoundPlayer found = findCapturePlayer(plugins_, cameraIp, folder, mode);
    if (!found.player) {
        done(QString());
        return;
    }
    holdPlayer(found.player);
    ++pending_;
    // The hold ends on the window's thread in every case: when the answer arrives, or when a
    // picture not begun is dropped (the dropped task is freed by the dropping thread). The
    // worker hands its share on with the answer, and the answer ends it itself: the posted
    // call may be freed by the worker after it ran, so its end cannot be left to the call's
    // destruction. This object is alive while a task runs (its end waits for the worker).
    struct Hold {
        IxDevice* player = nullptr;
        std::function<void(QString)> done;
        ~Hold() { releasePlayer(player); }
    };
    auto hold = std::make_shared<Hold>();
    hold->player = found.player;
    hold->done = std::move(done);
    pool_.start([this, hold = std::move(hold), file = found.file,
                 mode]() mutable {
        QString written = writeCapture(hold->player, file, mode);
        QMetaObject::invokeMethod(
            this,
            [this, hold = std::move(hold), written = std::move(written)]() mutable {
                --pending_;
                auto done = std::move(hold->done);
                hold.reset();  // the player is free before it is told
                if (done)
                    done(written);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace vx::alarms
