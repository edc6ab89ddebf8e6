#pragma once
// Texts in fixed-size fields of binary files: system code page (GBK) bytes or UTF-16LE code
// units, terminated by a NUL inside the field. A text longer than its field is cut at a whole
// character, never in the middle of one.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace vx {

// The GBK bytes of the text, at most maxBytes long, cut before a character that does not fit.
QByteArray gbkFieldBytes(QStringView text, qsizetype maxBytes);
// The text of a GBK field: its bytes up to the first NUL (or the whole field).
QString gbkFieldText(QByteArrayView field);
// The text of a GBK field that holds at most maxBytes of text (a field keeping room for its
// terminator has maxBytes = its size - 1): its bytes up to the first NUL, no more than
// maxBytes of them, cut at a whole character as gbkFieldBytes cuts. A field read so and
// written back with gbkFieldBytes(text, maxBytes) keeps its text, even one that filled the
// field to its last byte.
QString gbkFieldText(QByteArrayView field, qsizetype maxBytes);

// The UTF-16LE bytes of at most maxUnits code units of the text, a surrogate pair never cut.
QByteArray utf16FieldBytes(QStringView text, qsizetype maxUnits);
// The text of a UTF-16LE field up to its first NUL unit.
QString utf16FieldText(QByteArrayView field);

}  // namespace vx
