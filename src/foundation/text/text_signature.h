#pragma once
// Text files that start with a Unicode signature (BOM): UTF-8, UTF-16 LE or UTF-16 BE.

#include <QByteArray>
#include <QString>
#include <optional>

namespace vx {

// The text after the signature, decoded by it; nullopt when the bytes carry none.
std::optional<QString> decodeSignedText(const QByteArray& bytes);

}  // namespace vx
