#pragma once
// Texts across the plug-in interfaces (zero-terminated UTF-16).

#include <QString>
#include <string>

namespace vx::alarms {

inline std::u16string toWide(const QString& s) {
    return s.toStdU16String();
}
// Texts a plug-in hands over are read up to their end or kMaxWideText units, whichever comes
// first: a plug-in that forgets the terminator or sends a huge message cannot make the
// console read or keep without bound.
inline constexpr qsizetype kMaxWideText = 4096;
inline QString fromWide(const char16_t* text, qsizetype maxUnits = kMaxWideText) {
    if (!text)
        return QString();
    qsizetype n = 0;
    while (n < maxUnits && text[n] != 0)
        ++n;
    return QString::fromUtf16(text, n);
}

}  // namespace vx::alarms
