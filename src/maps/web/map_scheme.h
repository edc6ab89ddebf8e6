#pragma once
// The "vxmap" URL scheme the map page is loaded from: "vxmap://map/map.html" is the page the
// console prepared in memory, and "vxmap://map/<images folder>/<file>" a picture of
// "WebGIS/images" (the page names the folder as #images# gave it). Nothing else is served:
// no other path, no sub-folder, no file outside that folder.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace vx::maps {

inline constexpr char kMapScheme[] = "vxmap";

// Prepares the process for the embedded browser; call before the QApplication is made.
// Registers the scheme, shares OpenGL contexts as the browser needs, has the browser draw in
// software (QT_QUICK_BACKEND, unless set: no graphics context per view), and, when the process
// runs as root (containers), turns the browser's sandbox off, which Chromium refuses to run
// with as root (QTWEBENGINE_DISABLE_SANDBOX=1). Without the sandbox the browser starts no
// zygote either (see browserFlagsWithoutZygote). Calling it again does nothing.
void prepareWebEngine();

// The browser's command-line flags (QTWEBENGINE_CHROMIUM_FLAGS) for a process whose sandbox is
// off (`sandboxOff`, or "--no-sandbox" among the flags): "--no-zygote" is added, so the
// engine's start on the window's thread does not wait for its zygote process to come up
// (renderers are then started from the engine's launcher thread). With the sandbox on, the
// flags stay as they are: sandboxed renderers need the zygote, and Chromium refuses
// "--no-zygote" with it. The operator's own flags are kept.
QByteArray browserFlagsWithoutZygote(const QByteArray& flags, bool sandboxOff);

// The address of the prepared page.
QUrl mapPageUrl();

class MapSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    MapSchemeHandler(QString imagesFolder, QObject* parent = nullptr);

    void setPage(const QByteArray& page) { page_ = page; }
    // The folder the pictures are served from from now on.
    void setImagesFolder(QString imagesFolder);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // The file a request path names, or empty when the path names none that may be served.
    QString imageFileOf(const QString& urlPath) const;

private:
    QString imagesFolder_;  // absolute, without a trailing "/"
    QByteArray page_;
};

}  // namespace vx::maps
