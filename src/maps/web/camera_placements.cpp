/*
 * Turns the list of placed cameras into a scrambled XML file and back, carrying every value as
 * text. Reading goes from the unscrambled file through a bounded XML visitor that fills the rows,
 * and a last pass notes the IPs that repeat. Writing runs the other way: rows become XML, each
 * password is scrambled by itself, and the whole text is then scrambled into the file. Each kind
 * of read failure fills a field of its own in the result, and a missing file counts as an empty
 * list, not as a failure.
 */
#include "maps/web/camera_placements.h"
#include "maps/web/web_map_texts.h"

#include "foundation/app/data_root.h"
#include "foundation/formats/bounded_xml.h"
#include "foundation/ini/scrambled_stream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace vx::maps {
namespace {

// Tells a scrambled password from a plain one. Both directions share it, so with another value
// here the passwords already stored would be taken as plain text.
constexpr char kPasswordPrefix[] = "vxs1:";

}  // namespace

QString cameraPlacementPath() {
    return appFile(QLatin1String(kCameraPlacementFile));
}

QString scramblePlacementPassword(const QString& password) {
    // An empty password stays an empty attribute; having no prefix, it reads back as empty.
    if (password.isEmpty())
        return {};
    const std::optional<QByteArray> packed = encryptStream(password.toUtf8());
    if (!packed)
        return {};
    return QLatin1String(kPasswordPrefix) + QString::fromLatin1(packed->toBase64());
}

QString unscramblePlacementPassword(const QString& stored) {
    // A plain value passes through here, and the next save scrambles it, since the writer
    // scrambles the password of each row.
    if (!stored.startsWith(QLatin1String(kPasswordPrefix)))
        return stored;
    const QByteArray packed =
        QByteArray::fromBase64(stored.mid(int(qstrlen(kPasswordPrefix))).toLatin1());
    const std::optional<QByteArray> plain = decryptStream(packed, false, 4096);
    return plain ? QString::fromUtf8(*plain) : QString();
}

namespace {

// Bounds of the stored placements file: one "IPC" element per camera below "Data".
constexpr qint64 kPlacementFileBytes = 32 << 20;
constexpr qint64 kPlacementElements = 100000;

// Takes each element of the second level as one camera.
class PlacementReader : public XmlVisitor {
public:
    // Keeps a reference to the caller's list, which must outlive the reader.
    explicit PlacementReader(QList<CameraPlacement>& rows) : rows_(rows) {}
    bool start(const QXmlStreamReader& reader, int depth) override {
        // The root and anything nested inside a camera element are passed over without ending the
        // read.
        if (depth != 2)
            return true;
        const QXmlStreamAttributes a = reader.attributes();
        const auto v = [&a](const char* name) { return a.value(QLatin1String(name)).toString(); };
        // Filled by position, so the order must follow the fields of CameraPlacement. All are
        // strings, so a swapped pair would still compile. IPC_Addr lands in name.
        rows_.append({v("IPC_IP"), v("IPC_Addr"), v("IPC_lng"), v("IPC_lat"), v("IPC_Factory"),
                      v("IPC_Port"), v("IPC_UserName"),
                      unscramblePlacementPassword(v("IPC_Password")), v("WebGis_Engine"),
                      v("city")});
        return true;
    }

private:
    QList<CameraPlacement>& rows_;
};

}  // namespace

PlacementsRead parseCameraPlacements(const QByteArray& xml) {
    PlacementsRead r;
    r.exists = true;
    XmlBounds bounds;
    bounds.maxBytes = kPlacementFileBytes;
    bounds.maxElements = kPlacementElements;
    PlacementReader reader(r.rows);
    const XmlReadResult read = readBoundedXml(xml, bounds, reader);
    if (!read.ok()) {
        r.xmlError = read.reason;
        r.errorLine = int(read.line);
        r.errorColumn = int(read.column);
        // The visitor may have added rows before the reader stopped; dropping them keeps a broken
        // file from passing as a shorter list.
        r.rows.clear();
        return r;
    }
    // An IP found in rows 0, 2 and 5 gives the pairs (0,2) and (0,5) but is named once in
    // repeatedIps.
    for (const auto& [first, later] : repeatedIpRows(r.rows)) {
        if (!r.repeatedIps.contains(r.rows[later].ip))
            r.repeatedIps << r.rows[later].ip;
    }
    return r;
}

PlacementsRead readCameraPlacements(const QString& path) {
    if (!QFile::exists(path))
        return {};
    const ScrambledFileRead file = readScrambledFile(path, true);
    if (!file.content) {
        PlacementsRead r;
        r.exists = true;
        r.unreadable = file.status == SettingsFileRead::Status::Unreadable;
        // Falls back to the original path when no copy was kept: valid() tells damage by this text
        // being non-empty.
        if (!r.unreadable)
            r.damagedKeptAs = file.keptAs.isEmpty() ? path : file.keptAs;
        return r;
    }
    return parseCameraPlacements(*file.content);
}

QString placementFileProblemText(const PlacementsRead& read, const QString& path) {
    // Meant for a read that is unreadable or damaged. An XML error sets neither field and carries
    // its own message and position.
    if (read.unreadable)
        return webTextf("SWebGisUnreadableFile", {path});
    return webTextf("SWebGisDamagedFile", {read.damagedKeptAs});
}

QList<std::pair<int, int>> repeatedIpRows(const QList<CameraPlacement>& rows) {
    QList<std::pair<int, int>> out;
    QHash<QString, int> first;
    // The hash keeps the first index of an IP and never replaces it, so later repeats all pair
    // with that row: the IPs a, b, a, a give (0,2) and (0,3).
    for (int i = 0; i < rows.size(); ++i) {
        const auto it = first.constFind(rows[i].ip);
        if (it != first.constEnd())
            out.append({it.value(), i});
        else
            first.insert(rows[i].ip, i);
    }
    return out;
}

QByteArray cameraPlacementsXml(const QList<CameraPlacement>& rows) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("Data"));
    QSet<QString> written;
    for (const CameraPlacement& p : rows) {
        // Compares the IP as exact text, the same rule as repeatedIpRows, so the rows left out
        // here are the later ones of its pairs. Empty IPs count as equal too.
        if (written.contains(p.ip))
            continue;
        written.insert(p.ip);
        w.writeEmptyElement(QStringLiteral("IPC"));
        w.writeAttribute(QStringLiteral("IPC_IP"), p.ip);
        w.writeAttribute(QStringLiteral("IPC_Addr"), p.name);
        w.writeAttribute(QStringLiteral("IPC_lng"), p.lng);
        w.writeAttribute(QStringLiteral("IPC_lat"), p.lat);
        w.writeAttribute(QStringLiteral("IPC_Factory"), p.factory);
        w.writeAttribute(QStringLiteral("IPC_Port"), p.port);
        w.writeAttribute(QStringLiteral("IPC_UserName"), p.userName);
        w.writeAttribute(QStringLiteral("IPC_Password"), scramblePlacementPassword(p.password));
        w.writeAttribute(QStringLiteral("WebGis_Engine"), p.engine);
        w.writeAttribute(QStringLiteral("city"), p.city);
    }
    w.writeEndElement();
    w.writeEndDocument();
    // The declaration names its encoding, as readers of older consoles expect.
    out.replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    // Only the declaration can match the replaced text, because the writer escapes angle brackets
    // and quotes in attribute values.
    return out;
}

bool writeCameraPlacements(const QList<CameraPlacement>& rows, QString* error,
                           const QString& path) {
    // The result is not looked at: without the folder the write below fails and reports it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (encryptStreamToFile(cameraPlacementsXml(rows), path))
        return true;
    // The caller gets the path that could not be written, not a reason.
    if (error)
        *error = path;
    return false;
}

}  // namespace vx::maps
