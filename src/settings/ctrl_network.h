#pragma once
// What the communication settings dialog knows about controllers on the network: the alias
// file "Config/CtrlAlias.txt" (one "address=alias" line per controller, read only) and the
// network record a controller answers to the network read ("RNET" and, in decimal, four
// address bytes, four mask bytes, four gateway bytes and six MAC bytes).

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vx {

struct AliasObj {
    QString ip;
    QString alias;
};

// The lines of the alias file, both sides of "=" trimmed; lines without "=" are skipped.
QList<AliasObj> parseCtrlAliases(const QStringList& lines);
// Reads the file (ANSI, or Unicode with a signature); empty when it does not exist.
QList<AliasObj> loadCtrlAliases(const QString& path);
// The alias of an address (compared exactly), empty when none.
QString aliasOf(const QList<AliasObj>& aliases, const QString& ip);

struct CtrlNetworkRecord {
    QString ip;  // the four address bytes, dotted
    QString mask;
    QString gateway;
    QString mac;  // six upper-case hex pairs joined by "-"
};

// Why a reply line of the network read is no record.
enum class CtrlNetworkFault {
    TooLong,      // longer than kMaxCtrlNetworkLine characters
    TooFewItems,  // 18 items or fewer after the word
    AddressItem,  // an address, netmask or gateway item that is no decimal byte
    MacItem,      // a MAC item that is no decimal byte
};
inline constexpr CtrlNetworkFault kCtrlNetworkFaults[] = {
    CtrlNetworkFault::TooLong, CtrlNetworkFault::TooFewItems, CtrlNetworkFault::AddressItem,
    CtrlNetworkFault::MacItem};

// One reply line of the network read; nullopt for a line of 18 items or fewer, with an item
// among the first 18 after the word that is no decimal byte (0..255), or longer than
// kMaxCtrlNetworkLine characters (room for items a later controller may add, no more); then
// `why` (when given) gets the first of these reasons the line shows, in that order.
constexpr qsizetype kMaxCtrlNetworkLine = 1024;
std::optional<CtrlNetworkRecord> parseCtrlNetworkLine(const QString& line,
                                                      CtrlNetworkFault* why = nullptr);

}  // namespace vx
