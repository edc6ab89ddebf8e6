#pragma once
// What an input's EDID may be: 128 or 256 bytes (one or two blocks), written as hexadecimal
// text without anything else. The controller gets nothing else.

#include <QString>

namespace vx {

inline constexpr int kEdidBlockBytes = 128;

bool isEdidHex(const QString& hex);
// The message for a file that fails the check ("EDID 文件无效……").
QString edidRefusedText();

}  // namespace vx
