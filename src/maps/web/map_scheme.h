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
// with as root (QTWEBENGINE_DISABLE_SANDBOX=1). Calling it again does nothing.
void prepareWebEngine();

// The address of the prepared page.
QUrl mapPageUrl();

class MapSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    MapSchemeHandler(QString imagesFolder, QObject* parent = nullptr);

    void setPage(const QByteArray& page) { page_ = page; }
    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // The file a request path names, or empty when the path names none that may be served.
    QString imageFileOf(const QString& urlPath) const;

private:
    QString imagesFolder_;  // absolute, without a trailing "/"
    QByteArray page_;
};

}  // namespace vx::maps
