#pragma once
// The percent coding of scene names on the controller link: every UTF-8 byte of the name
// becomes "%" and two lower-case hexadecimal digits; nothing stays plain.

#include <QString>
#include <QStringView>
#include <optional>

namespace vx {

QString urlEncodeUTF8(QStringView text);

// Cuts the text at every "%" (empty pieces skipped), reads each piece as one hexadecimal
// byte and decodes the bytes as UTF-8. A piece that is not one or two hexadecimal digits
// gives nullopt.
std::optional<QString> urlDecodeUTF8(QStringView text);

}  // namespace vx
