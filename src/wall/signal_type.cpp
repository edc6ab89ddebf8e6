/*
 * Maps a signal type to its display name through a table indexed by ordinal, so the names must
 * stay in the enumeration's order.
 */
#include "wall/signal_type.h"

namespace vx {

const std::array<const char*, kSignalTypeCount> signalTypeNames{{
    "NoType",    "VGA",    "DVI",     "VIDEO",    "HDMI",   "SDI",  "NETGround",
    "mVIDEO",    "mVIDEO", "DECODER", "DECODER2", "VNC",    "VNC2", "mVIDEO",
    "DECODERII", "DP",     "HDMI4K",  "SDI4K",    "DDVI",   "HDBT", "HDBT4K",
    "DP",        "DP4K",   "YCBCR",   "CVBS",     "CVBS",   "CVBS", "FIBER",
    "MEDIA",     "AUDIO",  "IP",      "IPH2",     "IPH24K", "AVCN", "IPCVBS",
}};

QString signalTypeName(SignalType type) {
    // The cast is unsigned, so one upper bound is enough: ordinal 35 gives a null string.
    const auto index = static_cast<std::size_t>(type);
    return index < signalTypeNames.size() ? QString::fromLatin1(signalTypeNames[index]) : QString();
}

}  // namespace vx
