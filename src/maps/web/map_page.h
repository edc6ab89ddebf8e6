#pragma once
// The web map page: its template file, the values the console puts into it and the page's
// contract. Everything here works on text and bytes; the browser that shows the page is in
// web_map_view.h.
//
// Files below the data root: "WebGIS/baiduMap.dat" is the page template (scrambled container
// or plain text), "WebGIS/baiduMap.html" an optional plain copy the setup window turns into
// the template each time it loads the page, "WebGIS/images" the pictures the page refers to.
//
// Page contract. Hidden elements whose text the console reads: "jingdutemp"/"weidutemp"
// (coordinates under the pointer), "jingdu"/"weidu" (last click), "dragendjingdu"/
// "dragendweidu" (where the placement marker was dropped), "clickedmarkName" (name of the
// camera marker last clicked). Event elements the page clicks: "clickedmarkName" (a marker
// was clicked, after its name was written), "ondragstart", "ondragging", "ondragend" (the map
// is dragged). Script functions: addMarker(lng, lat, name, "", "", false, false) and
// PointToPixel(lng, lat) giving "x,y" in the view's client coordinates.

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>
#include <optional>

namespace vx::maps {

inline constexpr char kMapTemplateFile[] = "WebGIS/baiduMap.dat";
inline constexpr char kMapTemplatePlainFile[] = "WebGIS/baiduMap.html";
inline constexpr char kMapImagesFolder[] = "WebGIS/images";

// Coordinates are decimal text, longitude first, as the page and the geocoder give them.
struct LngLat {
    QString lng;
    QString lat;
    bool operator==(const LngLat&) const = default;
};

// The centre the map starts at when no city could be looked up.
LngLat defaultMapCentre();

// A marker the live-view page shows.
struct MapMarker {
    QString lng;
    QString lat;
    QString name;
};

// A coordinate text the page may receive as a number literal: an optional sign, digits, an
// optional fraction, nothing else (no exponent, no blanks), at most 32 characters.
bool isCoordinateText(const QString& text);

// `text` as a JavaScript string literal (with its double quotes): quotes, backslashes,
// control characters, line and paragraph separators and "<" escaped, so that no name can end
// the literal or the script element it sits in.
QString jsStringLiteral(const QString& text);

// The marker script of the live-view window: one addMarker statement per marker, each
// followed by a carriage return, the last marker's first, wrapped in a script element.
// Markers whose coordinates are no number (isCoordinateText) are left out and listed in
// `skipped` (their names). No markers give an empty text.
QString markerScript(const QList<MapMarker>& markers, QStringList* skipped = nullptr);

struct MapPageParams {
    LngLat centre;
    bool showSetMarker = false;
    QString imagesPath;    // replaces "#images#" (mapImagesPath())
    QString markerScript;  // inserted before "</body>" when not empty
    QString mapKey;        // replaces "#ak#" (the provider's key, a setting)
};

// The images folder as the page names it: the data root with "\" turned into "/", then
// "/WebGIS/images".
QString mapImagesPath(const QString& dataRootFolder);

// The page from the template's bytes: the text is decoded as its byte-order mark says
// (UTF-8, UTF-16 LE or BE) or else as GBK, the placeholders "#clng#", "#clat#",
// "#ShowSetMarker#", "#images#", "#ak#", "#maptag#" (the offline page's name in the current
// language) and then "</body>" are replaced everywhere, and the
// text is encoded again as it was read (with its byte-order mark). Centre coordinates that
// are no number give the default centre's.
QByteArray prepareMapPage(const QByteArray& templateBytes, const MapPageParams& params);

// The template file's bytes (scrambled container or plain text), or nullopt when the file is
// missing, unreadable or damaged. With `refresh`, a present "WebGIS/baiduMap.html" is first
// stored as the template.
std::optional<QByteArray> readMapTemplate(bool refresh);

// "x,y" as PointToPixel answers it (trimmed), or nullopt when the text is empty, has no ","
// or its parts are no integers.
std::optional<QPoint> parsePixelText(const QString& text);

// The element ids the windows read.
QStringList mapValueElementIds();
// The script that reads the elements of `ids`: its result is an object mapping each id found
// in the document to its text (ids that are missing are absent).
QString readElementsScript(const QStringList& ids);
// The script that calls PointToPixel; its result is the text it returns, or an object
// {"error": message} when the page has no such function or it throws.
QString pointToPixelScript(double lng, double lat);
// The message of a call of a missing page function.
QString noSuchMethodText();

}  // namespace vx::maps
