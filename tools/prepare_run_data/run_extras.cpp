/*
 * Holds the remaining preparation steps, which can be called separately: generating language
 * files, choosing the permission scheme, creating and listing accounts, and setting up the display
 * wall for a panel make. The account and permission functions work on shared user and edition
 * objects and save them. An account given as text passes through parseAccountSpec, which only
 * checks and converts, and then writeAccount, which stores it. The listing drops the shared
 * objects first, so it shows what was saved and not what is held in memory.
 */
#include "run_extras.h"

#include "foundation/config/oem_config.h"
#include "foundation/lang/language_file.h"
#include "foundation/services/matrix_driver.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/large_config.h"
#include "foundation/users/user_mgr.h"
#include "main/look/console_texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace vx::run {

namespace {

// Language files this tool generates: rewritten when the generated text changed, so a data
// root prepared by an older run gets the texts added since.
bool writeIfChanged(const QString& path, const QByteArray& text) {
    QFile current(path);
    // A missing or unreadable file fails to open and falls through to the write; equal contents
    // leave the file untouched.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == text)
        return true;
    // Closed before the same path is opened again for truncation.
    current.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A partial write counts as failure, because the number of bytes written must equal the length
    // of the text.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

}  // namespace

bool writeLanguages(const QString& dataRoot) {
    const QDir lang(dataRoot + QStringLiteral("/Lang"));
    const QDir shipped(QStringLiteral(VX_SHIPPED_LANG_DIR));
    // An empty optional means the file could not be opened, which stays distinct from a file that
    // is there but empty.
    const auto shippedText = [&shipped](const char* folder) -> std::optional<QString> {
        QFile f(shipped.filePath(QLatin1String(folder) + QStringLiteral("/Veltrix.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return decodeLanguageText(f.readAll());
    };
    const std::optional<QString> english = shippedText("English");
    const std::optional<QString> chinese = shippedText("Chinese");
    // Both shipped files are read before either output is written, so a missing one leaves the
    // generated files as they were.
    if (!english || !chinese)
        return false;
    // Every text the console registers and every main-window caption, in the shipped
    // translation (Chinese falls back to the built-in text), then the shipped files' form texts.
    const std::vector<TextEntry> entries = consoleTextEntries();
    return writeIfChanged(lang.filePath(QStringLiteral("English/Veltrix.txt")),
                          buildLanguageFile(1033, QStringLiteral("English"), entries, *english,
                                            false)) &&
           writeIfChanged(lang.filePath(QStringLiteral("Chinese/Veltrix.txt")),
                          buildLanguageFile(2052, QStringLiteral("中文"), entries, *chinese, true));
}

bool addOperatorAccount() {
    UserMgr& users = userMgr();
    // An account of this name is kept as it is, including its type and password.
    if (users.indexOf(QStringLiteral("Operator")) >= 0)
        return true;
    UserItem& u = users.UserCollection.add();
    u.UserName = QStringLiteral("Operator");
    u.FullName = QStringLiteral("Operator");
    u.UserType = 2;
    users.setPassword(u, QString());
    return users.save();
}

// The scheme sets two flags that exclude each other: "MinUserPermit" turns minUserPermit on and
// orvaskUserPermit off, and "none" turns both off. Names are case-sensitive, and an unknown one is
// refused before the edition is touched.
bool setUserPermits(const QString& scheme, bool groupRights) {
    const bool orvask = scheme == QLatin1String("OrvaskUserPermit");
    const bool minimal = scheme == QLatin1String("MinUserPermit");
    if (!orvask && !minimal && scheme != QLatin1String("none"))
        return false;
    OEMConfig& edition = getOEMConfig();
    edition.orvaskUserPermit = orvask;
    edition.minUserPermit = minimal;
    edition.supportGroupPermit = groupRights;
    const bool saved = edition.saveToFile(appFile(QStringLiteral("Config/Version.edt")));
    // The edition reference ends here, which is why the result of the save was kept first; the
    // next getOEMConfig call starts afresh.
    freeOEMConfig();
    return saved;
}

// The form is name:kind:groups:password, the last two optional. "desk:normal:1,3:a:b" gives the
// name desk, type 2, group mask 1 + 4 = 5 and the password a:b. A bad part rejects the whole text.
std::optional<AccountSpec> parseAccountSpec(const QString& text) {
    const QStringList parts = text.split(u':');
    if (parts.size() < 2 || parts[0].trimmed().isEmpty())
        return std::nullopt;
    AccountSpec a;
    a.name = parts[0].trimmed();
    const QString kind = parts[1].trimmed();
    if (kind == QLatin1String("admin"))
        a.type = 0;
    else if (kind == QLatin1String("super"))
        a.type = 1;
    else if (kind == QLatin1String("normal"))
        a.type = 2;
    else
        return std::nullopt;
    // value(2) yields an empty string when the part is absent. Empty and "all" both keep the
    // default mask of AccountSpec.
    const QString groups = parts.value(2).trimmed();
    if (!groups.isEmpty() && groups != QLatin1String("all")) {
        // The default has to be cleared before single groups are added to it.
        a.groupMask = 0;
        for (const QString& g : groups.split(u',')) {
            bool ok = false;
            const int n = g.trimmed().toInt(&ok);
            // Groups run from 1 to 4 and take bits 0 to 3. An empty piece, as in "1,,2", fails the
            // conversion and rejects the text, while a repeated group sets the same bit again.
            if (!ok || n < 1 || n > 4)
                return std::nullopt;
            a.groupMask |= 1 << (n - 1);
        }
    }
    // The password is the rest of the text, colons included.
    if (parts.size() > 3)
        a.password = parts.mid(3).join(u':');
    return a;
}

// Creates the account or updates the one with this name. Type, groups and password are replaced
// either way; only a full name already entered is kept.
bool writeAccount(const AccountSpec& account) {
    UserMgr& users = userMgr();
    const int at = users.indexOf(account.name);
    UserItem& u = at >= 0 ? users.UserCollection.at(at) : users.UserCollection.add();
    u.UserName = account.name;
    if (u.FullName.isEmpty())
        u.FullName = account.name;
    u.UserType = account.type;
    u.setGroup(account.groupMask);
    users.setPassword(u, account.password);
    return users.save();
}

QStringList describeUsers() {
    // Both shared objects are dropped so that the getters below load the stored state again.
    freeOEMConfig();
    freeUserMgr();
    const OEMConfig& edition = getOEMConfig();
    QStringList out;
    out << QStringLiteral("user permits: ") +
               (edition.orvaskUserPermit ? QStringLiteral("OrvaskUserPermit")
                : edition.minUserPermit ? QStringLiteral("MinUserPermit")
                                        : QStringLiteral("none")) +
               (edition.supportGroupPermit ? QStringLiteral(", group rights")
                                           : QStringLiteral(", no group rights"));
    const UserMgr& users = userMgr();
    for (int i = 0; i < users.UserCollection.count(); ++i) {
        const UserItem& u = users.UserCollection.at(i);
        // The order follows the type numbers parseAccountSpec assigns: 0 admin, 1 super, 2 normal.
        // qBound keeps the index inside the array, so a stored type of 7 is listed as a normal
        // user.
        const char* kinds[] = {"administrator", "super user", "normal user"};
        QStringList groups;
        for (int g = 0; g < 4; ++g) {
            // The reverse of the mask built in parseAccountSpec: 5 has bits 0 and 2 set and is
            // listed as 1,3.
            if (u.group() & (1 << g))
                groups << QString::number(g + 1);
        }
        out << QStringLiteral("account %1: %2, wall groups %3")
                   .arg(u.UserName, QLatin1String(kinds[qBound(0, u.UserType, 2)]),
                        groups.join(u','));
    }
    // The references above end here; the returned list holds its own strings.
    freeUserMgr();
    freeOEMConfig();
    return out;
}

namespace {

// How each rehearsed make reaches the emulator and which inputs its wall offers.
struct PanelMake {
    // Matched without regard to case, but stored as the wall's factory in exactly this spelling.
    const char* id;
    ConnMode mode;
    // Names a port field instead of a number, since the table is constant and the ports are known
    // only when configurePanelWall is called.
    int PanelEmulatorPorts::*port;
    LargeChannelSet channels;
    // In each row these are a subset of the channels, or empty.
    LargeChannelSet merges;
};

// Supporting another make takes one more row. The ids have to stay distinct, as the search does
// not stop at the first match and the last would win. One row pairs TCP with the http port and
// leaves both channel sets empty.
const PanelMake kPanelMakes[] = {
    {"Korvane",
     ConnMode::cmUDP,
     &PanelEmulatorPorts::udpPort,
     {LargeChannel::lcAV, LargeChannel::lcVGA, LargeChannel::lcDVI, LargeChannel::lcHDMI},
     {LargeChannel::lcHDMI}},
    {"Hisense",
     ConnMode::cmUDP,
     &PanelEmulatorPorts::udpPort,
     {LargeChannel::lcVGA, LargeChannel::lcDVI, LargeChannel::lcVIDEO},
     {LargeChannel::lcVGA}},
    {"Konze",
     ConnMode::cmTCP,
     &PanelEmulatorPorts::tcpPort,
     {LargeChannel::lcHDMI, LargeChannel::lcHDMI2, LargeChannel::lcVGA},
     {}},
    {"BARCO", ConnMode::cmTCP, &PanelEmulatorPorts::httpPort, {}, {}},
    {"Samsung",
     ConnMode::cmUDP,
     &PanelEmulatorPorts::udpPort,
     {LargeChannel::lcVGA, LargeChannel::lcDVI, LargeChannel::lcHDMI},
     {}},
    {"NEC",
     ConnMode::cmTCP,
     &PanelEmulatorPorts::tcpPort,
     {LargeChannel::lcVGA, LargeChannel::lcDVI, LargeChannel::lcHDMI},
     {}},
    {"WP",
     ConnMode::cmUDP,
     &PanelEmulatorPorts::udpPort,
     {LargeChannel::lcAV, LargeChannel::lcVGA, LargeChannel::lcDVI},
     {}},
    {"WP2",
     ConnMode::cmUDP,
     &PanelEmulatorPorts::udpPort,
     {LargeChannel::lcVGA, LargeChannel::lcHDMI, LargeChannel::lcDVI},
     {}},
    {"WP3",
     ConnMode::cmUDP,
     &PanelEmulatorPorts::udpPort,
     {LargeChannel::lcVGA, LargeChannel::lcDVI, LargeChannel::lcHDMI},
     {}},
    {"LUMENS",
     ConnMode::cmTCP,
     &PanelEmulatorPorts::tcpPort,
     {LargeChannel::lcDVI, LargeChannel::lcDVI2, LargeChannel::lcVGA},
     {}},
};

}  // namespace

bool configurePanelWall(const QString& deviceId, const QString& make,
                        const PanelEmulatorPorts& ports) {
    const PanelMake* chosen = nullptr;
    for (const PanelMake& m : kPanelMakes)
        if (make.compare(QLatin1String(m.id), Qt::CaseInsensitive) == 0)
            chosen = &m;
    // An unknown make is refused before the device selection or the wall is touched.
    if (!chosen)
        return false;
    setCurrentDeviceId(deviceId);
    // Forces the wall to be fetched for the device just selected instead of one used earlier.
    freeLargeConfigs();
    LargeConfig* wall = getLargeConfig(0, 0);
    if (!wall)
        return false;
    wall->factory = QString::fromLatin1(chosen->id);
    wall->connMode = chosen->mode;
    // UDP makes are reached at the address passed in, TCP makes at the local loopback address.
    wall->remoteIP = chosen->mode == ConnMode::cmUDP ? ports.address : QStringLiteral("127.0.0.1");
    // Reads the field the row points to: for a UDP row that is ports.udpPort.
    wall->remotePort = ports.*(chosen->port);
    wall->useCmdDelay = true;
    wall->cmdDelay = 50;
    wall->allowOpenClose = true;
    wall->allowOpenCloseCell = true;
    wall->allowAutoAdjust = true;
    // Replaces the wall's channel sets whole, so inputs of a make chosen earlier do not linger.
    wall->channels = chosen->channels;
    wall->channelMerges = chosen->merges;
    // Saved while the device is still selected and before the configurations are freed, after
    // which wall must not be used.
    const bool ok = wall->save();
    freeLargeConfigs();
    setCurrentDeviceId(QString());
    return ok;
}

}  // namespace vx::run
