#include "run_extras.h"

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
    if (current.open(QIODevice::ReadOnly) && current.readAll() == text)
        return true;
    current.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

}  // namespace

bool writeLanguages(const QString& dataRoot) {
    const QDir lang(dataRoot + QStringLiteral("/Lang"));
    const QDir shipped(QStringLiteral(VX_SHIPPED_LANG_DIR));
    const auto shippedText = [&shipped](const char* folder) -> std::optional<QString> {
        QFile f(shipped.filePath(QLatin1String(folder) + QStringLiteral("/Veltrix.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return decodeLanguageText(f.readAll());
    };
    const std::optional<QString> english = shippedText("English");
    const std::optional<QString> chinese = shippedText("Chinese");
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
    if (users.indexOf(QStringLiteral("Operator")) >= 0)
        return true;
    UserItem& u = users.UserCollection.add();
    u.UserName = QStringLiteral("Operator");
    u.FullName = QStringLiteral("Operator");
    u.UserType = 2;
    users.setPassword(u, QString());
    return users.save();
}

namespace {

// How each rehearsed make reaches the emulator and which inputs its wall offers.
struct PanelMake {
    const char* id;
    ConnMode mode;
    int PanelEmulatorPorts::*port;
    LargeChannelSet channels;
    LargeChannelSet merges;
};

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
    if (!chosen)
        return false;
    setCurrentDeviceId(deviceId);
    freeLargeConfigs();
    LargeConfig* wall = getLargeConfig(0, 0);
    if (!wall)
        return false;
    wall->factory = QString::fromLatin1(chosen->id);
    wall->connMode = chosen->mode;
    wall->remoteIP = chosen->mode == ConnMode::cmUDP ? ports.address : QStringLiteral("127.0.0.1");
    wall->remotePort = ports.*(chosen->port);
    wall->useCmdDelay = true;
    wall->cmdDelay = 50;
    wall->allowOpenClose = true;
    wall->allowOpenCloseCell = true;
    wall->allowAutoAdjust = true;
    wall->channels = chosen->channels;
    wall->channelMerges = chosen->merges;
    const bool ok = wall->save();
    freeLargeConfigs();
    setCurrentDeviceId(QString());
    return ok;
}

}  // namespace vx::run
