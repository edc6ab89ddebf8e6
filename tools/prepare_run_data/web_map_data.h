#pragma once
// The web map of the rehearsal: the console's own offline map page as the page template,
// its marker picture, and one camera placed near the map's default centre: the
// rehearsal's camera (an RTSP server at the address and port given) served by the simulated
// "HKNetSDK" plug-in.

#include <QString>

namespace vx::run {

bool writeWebMapData(const QString& cameraAddress, int cameraPort);

}  // namespace vx::run
