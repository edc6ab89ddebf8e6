#pragma once
// Signal kinds of the wall controller's inputs, with the names shown beside channels and in
// pick lists. Several kinds share a name ("mVIDEO", "DP", "CVBS").

#include <QString>
#include <array>
#include <cstdint>

namespace vx {

enum class SignalType : std::uint8_t {
    NoType,
    VGA,
    DVI,
    VIDEO,
    HDMI,
    SDI,
    NETGround,
    sVideo4,
    sVideo8,
    DECODER,
    DECODER2,
    VNC,
    VNC2,
    VIDEO8,
    DECODERII,
    DP,
    HDMI4K,
    SDI4K,
    DDVI,
    HDBT,
    HDBT4K,
    DPII,
    DP4K,
    YCBCR,
    CVBS,
    CVBS8,
    CVBS16,
    FIBER,
    MEDIA,
    AUDIO,
    IP,
    IPH2,
    IPH24K,
    AVCN,
    IPCVBS16,
};

inline constexpr int kSignalTypeCount = 35;

// Display names indexed by ordinal.
extern const std::array<const char*, kSignalTypeCount> signalTypeNames;

// The display name; "" for a value outside the enumeration.
QString signalTypeName(SignalType type);

}  // namespace vx
