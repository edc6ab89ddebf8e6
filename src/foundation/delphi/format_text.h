#pragma once
// Format with the directives stored language files use, for translatable texts that carry them ("%s输入%d"):
// "%" [index ":"] ["-"] [width] ["." precision] type, with the types d (decimal), u
// (unsigned), x (hexadecimal, upper case), s (text) and "%%" for a percent sign. Arguments
// are taken in order unless an index names one. A directive without a matching argument,
// or of another type, stays in the text as written, so a damaged translation shows its
// fault instead of throwing.

#include <QString>
#include <QVariant>
#include <initializer_list>

namespace vx {

QString delphiFormat(const QString& format, std::initializer_list<QVariant> args);

}  // namespace vx
