#pragma once
// Bytes a peer sent, shown in a log line or a message (defined beside escapeLogText).

#include <QByteArrayView>
#include <QString>

namespace vx {

// The first `maxBytes` of the bytes as one printable line: UTF-8 read as its characters and
// every byte that is no part of a valid UTF-8 character as "\xNN", all escaped as
// escapeLogText does; "..." follows when bytes were cut off.
QString escapeLogBytes(QByteArrayView bytes, qsizetype maxBytes);

}  // namespace vx
