#pragma once
// Texts across the plug-in interfaces (zero-terminated UTF-16).

#include <QString>
#include <string>

namespace vx::alarms {

inline std::u16string toWide(const QString& s) {
    return s.toStdU16String();
}
inline QString fromWide(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

}  // namespace vx::alarms
