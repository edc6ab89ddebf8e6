/*
 * Turns the bytes of a template into a finished map page, and writes the scripts the browser runs
 * in that page. readMapTemplate gets the bytes; prepareMapPage finds their encoding, decodes them,
 * fills the placeholders and encodes the result the same way. Coordinates pass isCoordinateText
 * and names pass jsStringLiteral before they become script text. parsePixelText reads back the
 * text that the script of pointToPixelScript returns. The functions share no changing state, so
 * only this flow of data sets their order.
 */
#include "maps/web/map_page.h"

#include "foundation/app/data_root.h"
#include "foundation/ini/scrambled_stream.h"
#include "foundation/text/gbk_codec.h"
#include "maps/web/web_map_texts.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

namespace vx::maps {
namespace {

// Each value but Gbk stands for a byte-order mark that decodePage cuts off and encodePage puts
// back. Gbk also covers everything without a mark, empty input included.
enum class PageEncoding { Gbk, Utf8Bom, Utf16LeBom, Utf16BeBom };

PageEncoding pageEncodingOf(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return PageEncoding::Utf8Bom;
    if (bytes.startsWith("\xFF\xFE"))
        return PageEncoding::Utf16LeBom;
    if (bytes.startsWith("\xFE\xFF"))
        return PageEncoding::Utf16BeBom;
    return PageEncoding::Gbk;
}

QString decodePage(const QByteArray& bytes, PageEncoding e) {
    switch (e) {
        case PageEncoding::Utf8Bom:
            // The mark is three bytes in UTF-8 and two in UTF-16, hence mid(3) here and mid(2)
            // below.
            return QString::fromUtf8(bytes.mid(3));
        case PageEncoding::Utf16LeBom: {
            QStringDecoder d(QStringConverter::Utf16LE);
            return d(bytes.mid(2));
        }
        case PageEncoding::Utf16BeBom: {
            QStringDecoder d(QStringConverter::Utf16BE);
            return d(bytes.mid(2));
        }
        case PageEncoding::Gbk:
            break;
    }
    return gbk::decode(bytes);
}

QByteArray encodePage(const QString& text, PageEncoding e) {
    switch (e) {
        case PageEncoding::Utf8Bom:
            return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        case PageEncoding::Utf16LeBom: {
            QStringEncoder enc(QStringConverter::Utf16LE);
            // The encoder writes no mark unless told to, so it is put in front by hand. Its result
            // is a lazy object and has to become a QByteArray before it can be joined.
            return QByteArray("\xFF\xFE") + QByteArray(enc(text));
        }
        case PageEncoding::Utf16BeBom: {
            QStringEncoder enc(QStringConverter::Utf16BE);
            return QByteArray("\xFE\xFF") + QByteArray(enc(text));
        }
        case PageEncoding::Gbk:
            break;
    }
    return gbk::encode(text);
}

// Line breaks as CR LF, as the page text is handed on.
QString crlfLines(QString text) {
    // The order matters: all breaks become a single LF first, then each LF becomes CR LF. Were
    // this step left out, a CR LF would turn into two breaks. "a\r\nb\rc" ends as "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

}  // namespace

LngLat defaultMapCentre() {
    return {QStringLiteral("116.39564503789"), QStringLiteral("39.92998577809")};
}

bool isCoordinateText(const QString& text) {
    // The two alternatives demand a digit on at least one side of the point: "5.", ".5" and
    // "-3.25" match, while "." and "1e3" do not.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    return text.size() <= 32 && number.match(text).hasMatch();
}

QString jsStringLiteral(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
            case u'"':
                out += QStringLiteral("\\\"");
                break;
            case u'\\':
                out += QStringLiteral("\\\\");
                break;
            case u'\n':
                out += QStringLiteral("\\n");
                break;
            case u'\r':
                out += QStringLiteral("\\r");
                break;
            case u'\t':
                out += QStringLiteral("\\t");
                break;
            default:
                if (u < 0x20 || u == 0x2028 || u == 0x2029 || u == u'<' || u == u'>' ||
                    u == u'&' || u == u'\'')
                    out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
                else
                    out += c;
        }
    }
    out += u'"';
    return out;
}

QString markerScript(const QList<MapMarker>& markers, QStringList* skipped) {
    QString body;
    for (qsizetype i = markers.size() - 1; i >= 0; --i) {
        const MapMarker& m = markers[i];
        if (!isCoordinateText(m.lng) || !isCoordinateText(m.lat)) {
            // The loop runs backwards, so prepending restores the list's own order: if A and C of
            // A, B, C are bad, `skipped` gets C, then A in front of it.
            if (skipped)
                skipped->prepend(m.name);
            continue;
        }
        // One arg() call fills all three places at once, so a "%1" inside a marker's name is not
        // taken for a placeholder.
        body += QStringLiteral("addMarker(%1, %2, %3, \"\",\"\", false ,false) ;\r")
                    .arg(m.lng, m.lat, jsStringLiteral(m.name));
    }
    // Also reached when every marker was skipped; prepareMapPage then inserts nothing.
    if (body.isEmpty())
        return {};
    return QStringLiteral("<script>") + body + QStringLiteral("</script>");
}

QString mapImagesPath(const QString& dataRootFolder) {
    QString folder = dataRootFolder;
    folder.replace(u'\\', u'/');
    // "C:\data" and "C:\data\" both give "C:/data/WebGIS/images".
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + QLatin1String(kMapImagesFolder);
}

QByteArray prepareMapPage(const QByteArray& templateBytes, const MapPageParams& params) {
    const PageEncoding encoding = pageEncodingOf(templateBytes);
    QString text = crlfLines(decodePage(templateBytes, encoding));
    const LngLat fallback = defaultMapCentre();
    // Longitude and latitude are checked separately, so one bad value falls back to the default
    // while the other is kept.
    const QString lng = isCoordinateText(params.centre.lng) ? params.centre.lng : fallback.lng;
    const QString lat = isCoordinateText(params.centre.lat) ? params.centre.lat : fallback.lat;
    // The key goes into a script string or URL of the template: only letters and digits.
    QString key = params.mapKey;
    // isLetterOrNumber() also accepts letters outside ASCII, hence the second test: "AB-1é2"
    // becomes "AB12".
    key.removeIf([](QChar c) { return !(c.isLetterOrNumber() && c.unicode() < 128); });
    text.replace(QStringLiteral("#clng#"), lng);
    text.replace(QStringLiteral("#clat#"), lat);
    text.replace(QStringLiteral("#ShowSetMarker#"),
                 params.showSetMarker ? QStringLiteral("true") : QStringLiteral("false"));
    text.replace(QStringLiteral("#images#"), params.imagesPath);
    text.replace(QStringLiteral("#ak#"), key);
    // The console's own offline page names itself in the operator's language.
    text.replace(QStringLiteral("#maptag#"), webText("SWebMapOfflineTag").toHtmlEscaped());
    // Inserted after the placeholders are filled, so a marker named "#ak#" keeps its name. The
    // search is case-sensitive: a template without a lower-case "</body>" gets no markers.
    if (!params.markerScript.isEmpty())
        text.replace(QStringLiteral("</body>"), params.markerScript + QStringLiteral("</body>"));
    return encodePage(text, encoding);
}

std::optional<QByteArray> readMapTemplate(bool refresh) {
    const QString dat = appFile(QLatin1String(kMapTemplateFile));
    if (refresh) {
        // Read through the data root's gate: a pipe in its place is never waited on.
        if (const std::optional<QByteArray> plain =
                readWholeFile(appFile(QLatin1String(kMapTemplatePlainFile)), kMaxSettingsFileBytes))
            encryptStreamToFile(*plain, dat);
    }
    // Checked after the refresh, so a template just stored from the plain copy is found too. If
    // the plain copy could not be read, the template already there is used.
    if (!QFile::exists(dat))
        return std::nullopt;
    return decryptFileToStream(dat, true);
}

std::optional<QPoint> parsePixelText(const QString& text) {
    const QString t = text.trimmed();
    const qsizetype comma = t.indexOf(u',');
    if (t.isEmpty() || comma < 0)
        return std::nullopt;
    bool okX = false, okY = false;
    // "120, -45" gives (120, -45). Only the first comma splits, so "1,2,3" fails on "2,3", and
    // "1.5,2" fails because toInt takes no fraction.
    const int x = t.left(comma).trimmed().toInt(&okX);
    const int y = t.mid(comma + 1).trimmed().toInt(&okY);
    if (!okX || !okY)
        return std::nullopt;
    return QPoint(x, y);
}

QStringList mapValueElementIds() {
    // pointerStatusText and clickStatusText look up the first four by these same spellings; change
    // them together.
    return {QStringLiteral("jingdutemp"),    QStringLiteral("weidutemp"),
            QStringLiteral("jingdu"),        QStringLiteral("weidu"),
            QStringLiteral("dragendjingdu"), QStringLiteral("dragendweidu"),
            QStringLiteral("clickedmarkName")};
}

QString readElementsScript(const QStringList& ids) {
    QStringList literals;
    for (const QString& id : ids)
        literals << jsStringLiteral(id);
    // An element that exists but is empty gives '' and not a missing entry, a difference
    // pointerStatusText relies on.
    return QStringLiteral("(function(){var r={};[%1].forEach(function(i){var e=document.getElementById(i);"
                          "if(e)r[i]=e.innerText||e.textContent||'';});return r;})()")
        .arg(literals.join(u','));
}

QString pointToPixelScript(double lng, double lat) {
    // 17 significant digits carry a double into the script without loss. The typeof test comes
    // first so that a missing function gives our fixed message rather than the engine's own.
    return QStringLiteral("(function(){if(typeof PointToPixel!=='function')return {error:%3};"
                          "try{return String(PointToPixel(%1,%2));}catch(e){return {error:String(e)};}})()")
        .arg(QString::number(lng, 'g', 17), QString::number(lat, 'g', 17),
             jsStringLiteral(noSuchMethodText()));
}

QString noSuchMethodText() {
    return QStringLiteral("This object does not support this method");
}

}  // namespace vx::maps
