#pragma once
// Which peers a listener takes from, as an operator writes them: entries separated by commas,
// semicolons or blanks, each one of
//
//   192.168.1.20, ::1, [fe80::1]      one address (an IPv4-mapped IPv6 sender counts as its
//                                     IPv4 address)
//   192.168.1.0/24, fd00::/8          a network by its prefix length
//   192.168.1.0/255.255.255.0         a network by its mask
//   192.168.1.10-192.168.1.19         a range (also "..", and blanks around either)
//   192.168.1.10-19                   a range within the last part of the address
//   192.168.1.*, 10.*.*.*             every address of the leading parts given
//   localhost                         127.0.0.1 and ::1
//
// Anything else (a host name, "all", "*", a mistyped address) admits nobody and is kept, as
// written, among refused(), so that whoever shows or logs the list names it. A list that was
// given (its text holds any entry) admits only the peers its readable entries name: when
// none of them is readable it admits nobody, never everyone.

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace vx {

class SenderAllowList {
public:
    static SenderAllowList parse(const QString& text);

    // Whether the text named any entry, readable or not.
    bool isGiven() const { return given_; }
    // Whether no entry could be read (also when none was given).
    bool isEmpty() const { return ranges_.isEmpty(); }
    // Whether a readable entry names `peer`.
    bool matches(const QHostAddress& peer) const;
    // For listeners that take from everybody unless a list is given: true without a list,
    // else matches().
    bool allows(const QHostAddress& sender) const { return !given_ || matches(sender); }

    // The readable entries as the list understood them ("127.0.95.10-127.0.95.19",
    // "127.0.95.32/27", "localhost"), in the order written.
    const QStringList& accepted() const { return accepted_; }
    // The entries that admit nobody, as written.
    const QStringList& refused() const { return refused_; }

private:
    using Bytes = std::array<quint8, 16>;  // an address as IPv6 (IPv4 mapped), network order
    struct Range {
        Bytes first;
        Bytes last;
    };
    bool readEntry(const QString& entry);

    bool given_ = false;
    QList<Range> ranges_;
    QStringList accepted_;
    QStringList refused_;
};

}  // namespace vx
