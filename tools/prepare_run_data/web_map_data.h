#pragma once
// The web map of the rehearsal: the console's own offline map page as the page template,
// its marker picture, and one camera in Shanghai ("上海"), the map's starting city: the
// rehearsal's camera (an RTSP server at the address and port given) served by the simulated
// "HKNetSDK" plug-in. A geocoder address (the geocoder fake's, http on loopback) becomes
// the city lookup's setting ([WebMap] GeocoderUrl of Config/Setting.ini); the map key is
// left as it is.

#include <QString>

namespace vx::run {

bool writeWebMapData(const QString& cameraAddress, int cameraPort, const QString& geocoderUrl);

}  // namespace vx::run
