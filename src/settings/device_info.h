#pragma once
// The device information tree: the hardware and firmware versions of the wall controller's
// boards and cards, read with the controller's hardware version read ("<RHVR,kind,index>")
// and named from the names file "DeviceInfo.txt" of the current language folder.
//
// A version record is the hex text in item 4 of a reply line: byte 0 (unused), the product
// number, the card type (two bytes), the hardware version, three versions of four bytes each
// and one further byte. A record shorter than that, or one that is not hex text, is no card.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vx {

class EncryptIniFile;

struct HVNode {
    int productId = 0;
    int typeMajor = 0;
    int typeMinor = 0;
    QString hardwareVersion;
    QString mainVersion;  // "a.b.c.d", "N/A" when all four are 0
    QString subVersion;
    QString subVersion2;
    int extra = 0;
};

// One board or card group as read.
struct HVReadResult {
    bool notSupported = false;  // the one line "RHVR,0,0,0"
    std::vector<HVNode> nodes;
};

// Bytes a version record needs: byte 0 up to the further byte 17.
inline constexpr int kVersionRecordBytes = 18;

// The record of one reply line; nullopt for a line of 4 items or fewer, or a record that is
// short or not hex text.
std::optional<HVNode> parseVersionLine(const QString& line);
HVReadResult parseVersionLines(const QStringList& lines);

// The names file: readable names of the device, products, board categories and card types,
// each with a default when the key is missing or empty.
class DeviceInfoNames {
public:
    DeviceInfoNames();  // no file: every name its default
    ~DeviceInfoNames();
    DeviceInfoNames(DeviceInfoNames&&) noexcept;
    DeviceInfoNames& operator=(DeviceInfoNames&&) noexcept;

    // Reads a names file (scrambled or plain); a missing or unreadable file gives defaults.
    static DeviceInfoNames load(const QString& path);
    // "DeviceInfo.txt" in the folder of the current user-interface language; empty when no
    // language is current.
    static QString currentLanguageFile();

    QString device() const;
    QString product(int id) const;
    QString category(int kind) const;
    QString cardType(int major, int minor) const;
    QString word(const QString& key) const;  // "input", "output", "Slot"

private:
    QString lookup(const QString& section, const QString& key) const;
    std::unique_ptr<EncryptIniFile> file_;
};

// What the refresh reads from the controller.
class DeviceInfoSource {
public:
    virtual ~DeviceInfoSource() = default;
    // -2 not supported, 0 or less a failure, positive when read.
    virtual int readHardwareVersions(int kind, int index, QStringList& lines) = 0;
    virtual QString readDeviceId() = 0;
    // The card bytes of the input or output card list; the count of entries (0 or less on
    // failure); valid is the reply's status.
    virtual int readInputCards(QList<int>& cards, bool& valid) = 0;
    virtual int readOutputCards(QList<int>& cards, bool& valid) = 0;
};

// One row of the tree: the name and the four version columns, and its children.
struct DeviceInfoRow {
    QStringList columns;  // 5 texts
    std::vector<DeviceInfoRow> children;

    DeviceInfoRow* findChild(const QString& text);
};

// How a refresh reports.
struct DeviceInfoEvents {
    std::function<void(int percent)> progress;
    std::function<void(const QString& text)> error;
};

// Runs the refresh and returns the tree as far as it was built (no root when the first read
// failed).
std::vector<DeviceInfoRow> buildDeviceInfoTree(DeviceInfoSource& source,
                                               const DeviceInfoNames& names,
                                               const DeviceInfoEvents& events);

class ControllerChannel;
// The source over the controller's queries.
std::unique_ptr<DeviceInfoSource> controllerDeviceInfoSource(ControllerChannel& channel);

}  // namespace vx
