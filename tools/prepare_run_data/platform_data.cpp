/*
 * Points the console at the emulated video platforms by filling two configuration files and a text
 * list for the person running the rehearsal. Settings a user may have edited are written only when
 * absent or still at a known default, whereas the probe target and the text list follow the
 * current run each time. The Config folder is created first, since both configuration files live
 * in it.
 */
#include "platform_data.h"

#include "codecs/sources/catalogue_files.h"
#include "foundation/ini/encrypt_ini_file.h"

#include <QDir>
#include <QFile>

namespace vx::run {

bool writePlatformData(const QString& dataRoot, const PlatformRun& run) {
    const QString config = QDir(dataRoot).filePath(QStringLiteral("Config"));
    if (!QDir().mkpath(config))
        return false;
    const QString http = QStringLiteral("%1:%2").arg(run.address).arg(run.httpPort);
    {
        EncryptIniFile settings(QDir(config).filePath(QStringLiteral("Config.ini")), false);
        const QString dec = QStringLiteral("DEC");
        const QString url = settings.readString(dec, QStringLiteral("Cfg.ServerUrl"));
        // An empty or default address means nobody has chosen a platform yet. Once the block has
        // run, the stored URL matches neither case, so later runs keep these settings, including
        // any edits to them.
        if (url.isEmpty() || url == QLatin1String("192.168.1.250")) {
            settings.writeBool(dec, QStringLiteral("Cfg.ServerMode"), false);
            settings.writeString(dec, QStringLiteral("Cfg.ServerUrl"),
                                 QStringLiteral("http://%1/QuiltraWeb/").arg(http));
            settings.writeString(dec, QStringLiteral("Cfg.UserName"), QStringLiteral("admin"));
            settings.writeString(dec, QStringLiteral("Cfg.Password"), QStringLiteral("583920"));
            settings.writeString(dec, QStringLiteral("Cfg.DecSrcFactory"),
                                 QStringLiteral("Quiltra"));
        }
        // Outside the condition on purpose of freshness: the probe address and port are replaced
        // on each run, even when the platform settings above are kept.
        settings.writeString(QStringLiteral("ONVIF"), QStringLiteral("ProbeAddress"),
                             run.address);
        settings.writeInteger(QStringLiteral("ONVIF"), QStringLiteral("ProbePort"), run.onvifPort);
        settings.updateFile();
    }
    {
        EncryptIniFile profiles(QDir(config).filePath(QString::fromLatin1(codecs::kFactoryFileName)),
                                false);
        const std::pair<const char*, const char*> kinds[] = {{"PlatformGB", "GB28181CS"},
                                                             {"PlatformStream", "StreamServer"}};
        for (const auto& [section, factory] : kinds) {
            const QString s = QString::fromLatin1(section);
            // An existing profile is left whole; missing keys are not added to it.
            if (profiles.sectionExists(s))
                continue;
            profiles.writeString(s, QStringLiteral("Factory"), QString::fromLatin1(factory));
            profiles.writeString(s, QStringLiteral("Type"), QString::fromLatin1(factory));
            profiles.writeInteger(s, QStringLiteral("FactoryId"), 12);
        }
        profiles.updateFile();
    }
    // Truncating replaces the list of an earlier run, whose ports may differ.
    QFile list(QDir(dataRoot).filePath(QStringLiteral("Platforms.txt")));
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The two-argument call fills %1 and %2 wherever they occur; each later call then fills the
    // lowest number left, so the ports must follow in the order %3, %4, %5.
    const QString text =
        QStringLiteral("Outside video platforms of this run (decoder source editor, automatic mode;\n"
                       "Ctrl+F1 shows the interface list). User admin, password 583920.\n"
                       "Quiltra    http://%1/QuiltraWeb/\n"
                       "Harrowfen  %1\n"
                       "Pellan     %2:%3\n"
                       "Dornel     %2:%4\n"
                       "ONVIF camera: probe %2:%5, user admin, password 12345\n")
            .arg(http, run.address)
            .arg(run.pellanPort)
            .arg(run.dornelPort)
            .arg(run.onvifPort);
    return list.write(text.toUtf8()) > 0;
}

}  // namespace vx::run
