#pragma once
// Box firmware files and their publication in the firmware folder the TFTP server serves.
//
// A firmware file: at most 393,216 bytes; its first 32-bit little-endian word AND 0x2FFE0000
// equals 0x20000000; 32 bytes at 1024 hold the version text and 32 bytes at 1056 the device
// kind ("RX" or "TX"), one character per byte, blanks and control characters trimmed.

#include <QByteArray>
#include <QDate>
#include <QString>

namespace vx::extender {

inline constexpr qint64 kMaxFirmwareSize = 393216;

struct FirmwareHead {
    bool valid = false;
    QString version, deviceKind;
};

FirmwareHead readFirmwareHead(const QByteArray& data);
// Size and head: what the TFTP server offers.
bool isOfferableFirmware(const QByteArray& data);

enum class FirmwareCheck { Ok, Unreadable, TooLarge, NotFirmware, WrongKind };
// Checks a file for a box kind ("RX" or "TX"); the head is filled when it could be read.
FirmwareCheck checkFirmwareFile(const QString& path, const QString& kind, FirmwareHead* head);

// CRC-32 (zlib, IEEE 802.3) as 8 upper-case hexadecimal characters.
QString crc32Hex(const QByteArray& data);

struct PublishedFirmware {
    QString path;  // empty when publishing failed
    QString name;
    qint64 size = 0;
    QString crc;
    QString error;
};

// Publishes a checked firmware file: creates the folder, first deletes the files in it last
// modified before `today` (never the name about to be published), then copies the file in
// under its own name (replacing, through a temporary file) and checks the copy's size.
PublishedFirmware publishFirmware(const QString& file, const QString& folder, const QDate& today);

// The date the upgrade request carries: "yyMMdd".
QString upgradeDateText(const QDate& date);

}  // namespace vx::extender
