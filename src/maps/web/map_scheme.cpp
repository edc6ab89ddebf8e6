#include "maps/web/map_scheme.h"

#include "foundation/app/data_file_gate.h"
#include "foundation/app/data_root.h"
#include "foundation/app/file_io.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <unistd.h>

namespace vx::maps {
namespace {

constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;

QByteArray mimeOfImage(const QString& file) {
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == u"png")
        return "image/png";
    if (suffix == u"jpg" || suffix == u"jpeg")
        return "image/jpeg";
    if (suffix == u"gif")
        return "image/gif";
    if (suffix == u"bmp")
        return "image/bmp";
    if (suffix == u"svg")
        return "image/svg+xml";
    if (suffix == u"css")
        return "text/css";
    return {};
}

}  // namespace

void prepareWebEngine() {
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    QWebEngineUrlScheme scheme(kMapScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The map page is drawn in software unless the operator chose otherwise: the toolkit's
    // GPU path makes a graphics context for every map view on the window's thread (loading
    // the GL driver, and without a GPU its software rasteriser), which holds the window for
    // several frames at each open of a map window; a map page needs no GPU.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The engine reads the variable as set or not, whatever its value.
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const QByteArray withoutZygote = browserFlagsWithoutZygote(
        flags, qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"));
    if (withoutZygote != flags)
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", withoutZygote);
}

QByteArray browserFlagsWithoutZygote(const QByteArray& flags, bool sandboxOff) {
    const QList<QByteArray> words = flags.simplified().split(' ');
    if (!sandboxOff && !words.contains(QByteArrayLiteral("--no-sandbox")))
        return flags;
    if (words.contains(QByteArrayLiteral("--no-zygote")))
        return flags;
    const QByteArray kept = flags.trimmed();
    return kept.isEmpty() ? QByteArrayLiteral("--no-zygote") : kept + " --no-zygote";
}

QUrl mapPageUrl() {
    return QUrl(QStringLiteral("%1://map/map.html").arg(QLatin1String(kMapScheme)));
}

MapSchemeHandler::MapSchemeHandler(QString imagesFolder, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent) {
    setImagesFolder(std::move(imagesFolder));
}

void MapSchemeHandler::setImagesFolder(QString imagesFolder) {
    imagesFolder_ = std::move(imagesFolder);
    while (imagesFolder_.endsWith(u'/'))
        imagesFolder_.chop(1);
}

QString MapSchemeHandler::imageFileOf(const QString& urlPath) const {
    const QString prefix = imagesFolder_ + u'/';
    if (imagesFolder_.isEmpty() || !urlPath.startsWith(prefix))
        return {};
    const QString name = urlPath.mid(prefix.size());
    if (!isBareName(name) || mimeOfImage(name).isEmpty())
        return {};
    const QString file = resolveCaseInsensitive(imagesFolder_, name);
    const QFileInfo info(file);
    if (!info.isFile() || info.size() > kMaxImageBytes || dataFileRefusal(file))
        return {};
    return file;
}

void MapSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    if (url.host() != u"map" || job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QString path = url.path(QUrl::FullyDecoded);
    if (path == u"/map.html") {
        auto* buffer = new QBuffer(job);
        buffer->setData(page_);
        // A page without a byte-order mark is GBK text.
        const bool bom = page_.startsWith("\xEF\xBB\xBF") || page_.startsWith("\xFF\xFE") ||
                         page_.startsWith("\xFE\xFF");
        job->reply(bom ? QByteArray("text/html") : QByteArray("text/html;charset=GBK"), buffer);
        return;
    }
    const QString file = imageFileOf(path);
    // Read through the data root's gate: nothing outside the root reaches the page.
    const std::optional<QByteArray> bytes =
        file.isEmpty() ? std::nullopt : readWholeFile(file, kMaxImageBytes);
    if (!bytes) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* buffer = new QBuffer(job);
    buffer->setData(*bytes);
    job->reply(mimeOfImage(file), buffer);
}

}  // namespace vx::maps
