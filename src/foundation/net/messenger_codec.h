#pragma once
// Datagrams of the screen-capture messenger. A message is a text of lines "name=value", each
// followed by CR LF, in the system code page; the first line is "__Command__=<command word>",
// then the command's parameters in order. The text is compressed as one zlib stream (level
// 9) and every byte of the stream is replaced through the messenger's substitution table.
//
// Names are matched without regard to letter case. Setting a name that is already in the
// list replaces its value in place; setting an empty value removes the name, so parameters
// with empty values are never sent.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace vx {

inline constexpr const char* kMessengerCommandName = "__Command__";
// The plain text of one message is at most this long (system code page bytes).
inline constexpr qsizetype kMaxMessengerText = 65536;
// A received message whose text inflates beyond this is dropped.
inline constexpr qsizetype kMaxMessengerInflated = 64 * 1024;
// Datagrams longer than this are not read.
inline constexpr qsizetype kMaxMessengerDatagram = 4096;

class NameValueList {
public:
    // The value of `name` (letter case ignored); empty when absent.
    QString value(const QString& name) const;
    bool contains(const QString& name) const;
    // Replaces the value in place, appends a new name, or removes the name for an empty value.
    void set(const QString& name, const QString& value);
    // Appends a line as it came (a name may then appear twice; `value` finds the first).
    void append(const QString& name, const QString& value);

    int count() const { return int(pairs_.size()); }
    const std::vector<std::pair<QString, QString>>& pairs() const { return pairs_; }
    // "name=value" per entry.
    QStringList lines() const;

private:
    int indexOf(const QString& name) const;
    std::vector<std::pair<QString, QString>> pairs_;
};

struct MessengerMessage {
    QString command;
    // The whole list, the "__Command__" line included.
    NameValueList params;
};

// The list of a command: "__Command__" first, then names[i] = values[i] (names without a
// value are left out). Names must not contain "=" nor values line breaks; such a pair, or a
// count mismatch, gives nullopt.
std::optional<NameValueList> messengerList(const QString& command, const QStringList& names,
                                           const QStringList& values);

// The datagram of a list; nullopt when its text exceeds kMaxMessengerText or zlib fails.
std::optional<QByteArray> encodeMessengerDatagram(const NameValueList& list);

// The message of a datagram; nullopt for a datagram larger than kMaxMessengerDatagram, a
// stream that does not inflate, or text beyond kMaxMessengerInflated. Lines split at CR, LF
// or CR LF; lines without "=" are skipped. The command is empty when the list names none.
std::optional<MessengerMessage> decodeMessengerDatagram(QByteArrayView datagram);

}  // namespace vx
