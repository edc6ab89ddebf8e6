#pragma once
// A map page of the console's own that meets the page contract (map_page.h) without any map
// provider: a plain grid in a linear projection around the centre, camera markers with their
// names, a draggable placement marker, pointer and click coordinates, map dragging and
// PointToPixel. Installations without a provider's page, the tests and the rehearsal use it;
// it loads nothing from the network. Its marker picture is "#images#/marker.png" when
// that file is there.

#include <QByteArray>

namespace vx::maps {

// The page template (UTF-8 with its byte-order mark), placeholders unreplaced.
QByteArray stubMapPageTemplate();
// A small marker picture (PNG) for "WebGIS/images/marker.png".
QByteArray stubMarkerPicture();

}  // namespace vx::maps
