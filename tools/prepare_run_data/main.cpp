// prepare-run-data: gets a data root ready for a local run of the console against the
// controller emulator.
//
//   prepare-run-data --data-root DIR --controller-port N [--forward-port M]
//                    [--controller-ip ADDR] [--serial-port NAME]
//                    [--panel-port P [--panel-address ADDR] [--panel-tcp-port T]
//                     [--panel-http-port H] [--panel-make MAKE] [--device-id ID]]
//                    [--codec-cards A,B,...] [--box-account USER:PASSWORD]
//                    [--media-server ADDR:PORT [--media-input KEY]]
//
// Writes a valid edition file Config/Version.edt when the folder has none (or an invalid
// one), with the scene list shown (also switched on in an edition already there), and
// points the controller link of Config/Setting.ini at the emulator over UDP, or
// over the serial port NAME (a pseudo-terminal of the emulator) when one is given. It also
// adds the Chinese and English language files and a normal user "Operator". With
// --matrix-port it configures the VGA matrix as the maker's basic protocol over UDP to
// that port on 127.0.0.1 (the matrix emulator), 16 inputs and 16 outputs at address 1, and
// the video matrix beside it as the key-controlled protocol (the console shows its keypad)
// and the HDMI matrix as the encoder/decoder system whose device names Config/ClearOneMM.ini
// holds; it adds custom command buttons (Config/UserCustom.ini) and two monitors left of the
// wall on VGA outputs 3 and 4, the second barring input 5, and feeds the controller's two VGA
// inputs from VGA outputs 1 and 2; with --panel-port the VGA input
// of panel n of the wall is wired to VGA matrix output 4 + n.
// With --panel-port the main display wall of the controller ID (the emulator's by default) is
// configured on the panel emulator: MAKE "Korvane" (the maker's LCD boards, the default) or
// "Hisense" over UDP at ADDR:P, "Konze" text lines over TCP to 127.0.0.1:T, "BARCO" HTTP
// power actions to 127.0.0.1:H, "Samsung", "WP", "WP2" or "WP3" over UDP, "NEC" or "LUMENS"
// over TCP.
// It writes a few decoder sources (Config/DecoderSource.dat) when there are none, and with
// --codec-cards two decoder-card scenes of the controller ID over those cards (the codec
// emulator's addresses); --box-account is the account the console signs in to codec boxes
// with (the codec emulator's). With --media-server a stream media server at ADDR:PORT (the media
// server emulator), a vendor profile its cameras open with and one such camera among the
// decoder sources, and the controller input KEY ("InCard_4.1", the first SDI input, unless
// told) fed by the server's first output. The controller ID's device folder gets sample plans
// (VXProject.dat) and a picture map with a button for each (VXMaps.dat) when it has none:
// see plan_data.h.
// With --alarm-host ADDR:PORT the edition gets local playback and the alarm database one
// network alarm host there whose input 1 pops up the camera --alarm-camera ADDR:PORT (an RTSP
// server), mails the SMTP server --smtp ADDR:PORT and recalls scene 9: see alarm_data.h.
// The same camera is placed on the web map; --geocoder URL is the city lookup the web map
// asks for the camera's city (see web_map_data.h).
// With --picture-map-edition the edition has no local playback (the alarm host options are
// then ignored), so that the main functions offer the picture map ("地图").
// --user-permits SCHEME gives the edition the user permits "none", "OrvaskUserPermit" or
// "MinUserPermit", with group rights (users limited to their wall groups) when
// --group-rights is given too. Each --user NAME:KIND[:GROUPS[:PASSWORD]] adds an account or
// brings one to that level (KIND admin, super or normal), wall groups (numbers 1..4 separated
// by commas, or "all") and password (empty unless given). The edition's user permits and the
// accounts are printed as the files hold them. --remote-user NAME is the account whose rights
// the remote-control service and the web control page act with ([RemoteAccess] User).
//
//   prepare-run-data --first-start --data-root DIR
//
// writes only what an installed console copies into a new operator's data folder at its first
// start: the edition file and the Chinese and English language files.

#include "alarm_data.h"
#include "web_map_data.h"
#include "codec_data.h"
#include "extender_data.h"
#include "platform_data.h"
#include "foundation/app/data_root.h"
#include "foundation/config/oem_config.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/users/user_mgr.h"
#include "matrix_data.h"
#include "plan_data.h"
#include "remote/remote_access.h"
#include "run_extras.h"
#include "standby_data.h"
#include "tool_options/tool_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <vector>

namespace {

int failWith(const QString& text) {
    std::fprintf(stderr, "prepare-run-data: %s\n", qPrintable(text));
    return 2;
}

std::optional<int> portValue(const QCommandLineParser& p, const QString& name) {
    bool ok = false;
    const int v = p.value(name).toInt(&ok);
    if (!ok || v < 1 || v > 65535)
        return std::nullopt;
    return v;
}

// A valid edition with the scene list shown and the maker named in the about box.
bool writeDefaultEdition(const QString& editionFile) {
    vx::OEMConfig edition;
    edition.valid = true;
    edition.allowChangeSkin = true;
    edition.supportSceneList = true;
    edition.factory = QStringLiteral("Tessivar");
    edition.copyright = QStringLiteral("Copyright (C) 2026 Tessivar");
    const bool ok = edition.saveToFile(editionFile);
    vx::freeOEMConfig();
    return ok;
}

int writeFirstStartFiles(const QString& root) {
    if (!QDir().mkpath(root + QStringLiteral("/Config")))
        return failWith(QStringLiteral("cannot create ") + root);
    vx::setDataRoot(root);
    const QString editionFile = vx::appFile(QStringLiteral("Config/Version.edt"));
    if (!vx::getOEMConfig().valid && !writeDefaultEdition(editionFile))
        return failWith(QStringLiteral("cannot write ") + editionFile);
    if (!vx::run::writeLanguages(root))
        return failWith(QStringLiteral("cannot write the languages below ") + root);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Prepares a console data root for a run against the emulator."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("first-start"),
         QStringLiteral("Only the edition and language files an installed console starts with.")},
        {QStringLiteral("picture-map-edition"),
         QStringLiteral("An edition without local playback, which offers the picture map.")},
        {QStringLiteral("network-server-edition"),
         QStringLiteral("An edition with the network servers (video conference) tool.")},
        {QStringLiteral("alarm-host"),
         QStringLiteral("The simulated alarm host's trigger address and port."),
         QStringLiteral("address:port")},
        {QStringLiteral("alarm-camera"),
         QStringLiteral("The alarm camera's RTSP address and port."), QStringLiteral("address:port")},
        {QStringLiteral("smtp"), QStringLiteral("The SMTP fake's address and port."),
         QStringLiteral("address:port")},
        {QStringLiteral("geocoder"), QStringLiteral("The web map's city lookup (the geocoder fake)."),
         QStringLiteral("url")},
        {QStringLiteral("data-root"), QStringLiteral("The data root to prepare."),
         QStringLiteral("dir")},
        {QStringLiteral("controller-port"), QStringLiteral("The controller's UDP port."),
         QStringLiteral("port")},
        {QStringLiteral("forward-port"), QStringLiteral("The controller's forward port."),
         QStringLiteral("port")},
        {QStringLiteral("controller-ip"), QStringLiteral("The controller's address."),
         QStringLiteral("address"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("codec-cards"),
         QStringLiteral(
             "Loopback addresses of the codec emulator's decoder cards, comma separated."),
         QStringLiteral("list")},
        {QStringLiteral("box-account"),
         QStringLiteral("The account the console signs in to codec boxes with."),
         QStringLiteral("user:password")},
        {QStringLiteral("media-server"),
         QStringLiteral("The media server emulator's command address and port."),
         QStringLiteral("address:port")},
        {QStringLiteral("media-input"),
         QStringLiteral("The input the media server feeds (\"InCard_<slot>.<port>\")."),
         QStringLiteral("key"), QStringLiteral("InCard_4.1")},
        {QStringLiteral("serial-port"),
         QStringLiteral("Reach the controller over this serial port instead."),
         QStringLiteral("name")},
        {QStringLiteral("matrix-port"),
         QStringLiteral("Configure the VGA matrix on the matrix emulator's UDP port."),
         QStringLiteral("port")},
        {QStringLiteral("panel-port"), QStringLiteral("The panel emulator's UDP port."),
         QStringLiteral("port")},
        {QStringLiteral("panel-address"), QStringLiteral("The panel emulator's address."),
         QStringLiteral("address"), QStringLiteral("127.0.0.2")},
        {QStringLiteral("panel-tcp-port"), QStringLiteral("The panel emulator's TCP port."),
         QStringLiteral("port"), QStringLiteral("0")},
        {QStringLiteral("panel-http-port"), QStringLiteral("The panel emulator's HTTP port."),
         QStringLiteral("port"), QStringLiteral("0")},
        {QStringLiteral("panel-make"),
         QStringLiteral("The wall's make: Korvane, Hisense, Konze, BARCO, Samsung, NEC, WP, "
                        "WP2, WP3 or LUMENS."),
         QStringLiteral("make"), QStringLiteral("Korvane")},
        {QStringLiteral("extender-hub"),
         QStringLiteral("The extender emulator's discovery address (box port 64999, TFTP 6969)."),
         QStringLiteral("address")},
        {QStringLiteral("platforms"),
         QStringLiteral("The platform emulator: address,pellan port,dornel port,http port,onvif port."),
         QStringLiteral("list")},
        {QStringLiteral("relay-port"), QStringLiteral("The power relay emulator's TCP port."),
         QStringLiteral("port")},
        {QStringLiteral("user-permits"),
         QStringLiteral("The edition's user permits: none, OrvaskUserPermit or MinUserPermit."),
         QStringLiteral("scheme")},
        {QStringLiteral("group-rights"),
         QStringLiteral("With --user-permits: users are limited to their wall groups.")},
        {QStringLiteral("user"),
         QStringLiteral("An account: NAME:KIND[:GROUPS[:PASSWORD]], KIND admin, super or normal, "
                        "GROUPS wall group numbers 1..4 separated by commas or all."),
         QStringLiteral("account")},
        {QStringLiteral("remote-user"),
         QStringLiteral("The account whose rights the remote service and the web page act with."),
         QStringLiteral("name")},
        {QStringLiteral("device-id"),
         QStringLiteral("The controller whose wall and decoder-card scenes are configured."),
         QStringLiteral("id"), QStringLiteral("12-34-56-78")},
    });
    vx::tools::readToolOptions(parser, app);
    if (!parser.isSet(QStringLiteral("data-root")))
        return failWith(QStringLiteral("--data-root is needed"));
    if (parser.isSet(QStringLiteral("first-start")))
        return writeFirstStartFiles(QDir(parser.value(QStringLiteral("data-root"))).absolutePath());
    const auto port = portValue(parser, QStringLiteral("controller-port"));
    if (!port)
        return failWith(QStringLiteral("--controller-port needs a port 1..65535"));
    std::optional<int> forward;
    if (parser.isSet(QStringLiteral("forward-port"))) {
        forward = portValue(parser, QStringLiteral("forward-port"));
        if (!forward)
            return failWith(QStringLiteral("--forward-port needs a port 1..65535"));
    }

    const QString root = QDir(parser.value(QStringLiteral("data-root"))).absolutePath();
    if (!QDir().mkpath(root + QStringLiteral("/Config")))
        return failWith(QStringLiteral("cannot create ") + root);
    vx::setDataRoot(root);

    // The edition: valid, otherwise the built-in defaults.
    const QString editionFile = vx::appFile(QStringLiteral("Config/Version.edt"));
    if (!vx::getOEMConfig().valid) {
        if (!writeDefaultEdition(editionFile))
            return failWith(QStringLiteral("cannot write ") + editionFile);
    } else if (!vx::getOEMConfig().supportSceneList || vx::getOEMConfig().copyright.isEmpty()) {
        // The rehearsed installation works with scenes: their list shows. Its about box names
        // the maker.
        vx::getOEMConfig().supportSceneList = true;
        if (vx::getOEMConfig().copyright.isEmpty())
            vx::getOEMConfig().copyright = QStringLiteral("Copyright (C) 2026 Tessivar");
        if (!vx::getOEMConfig().saveToFile(editionFile))
            return failWith(QStringLiteral("cannot write ") + editionFile);
        vx::freeOEMConfig();
    }

    if (parser.isSet(QStringLiteral("group-rights")) && !parser.isSet(QStringLiteral("user-permits")))
        return failWith(QStringLiteral("--group-rights needs --user-permits"));
    if (parser.isSet(QStringLiteral("user-permits")) &&
        !vx::run::setUserPermits(parser.value(QStringLiteral("user-permits")),
                                 parser.isSet(QStringLiteral("group-rights"))))
        return failWith(QStringLiteral("--user-permits needs none, OrvaskUserPermit or "
                                       "MinUserPermit (and the edition must be writable)"));
    std::vector<vx::run::AccountSpec> accounts;
    for (const QString& text : parser.values(QStringLiteral("user"))) {
        const std::optional<vx::run::AccountSpec> account = vx::run::parseAccountSpec(text);
        if (!account)
            return failWith(QStringLiteral("--user needs NAME:KIND[:GROUPS[:PASSWORD]], KIND "
                                           "admin, super or normal, GROUPS 1..4 or all: ") +
                            text);
        accounts.push_back(*account);
    }

    // The controller link: UDP to the emulator, or its serial port.
    vx::IniSetting& settings = vx::getIniSetting();
    settings.ctlSet.netSelect = true;
    settings.ctlSet.netUsetcp = false;
    settings.ctlSet.netIP = parser.value(QStringLiteral("controller-ip"));
    settings.ctlSet.remotePort = *port;
    if (forward)
        settings.ctlSet.forwardPort = *forward;
    const QString serial = parser.value(QStringLiteral("serial-port"));
    settings.ctlSet.comSelect = !serial.isEmpty();
    settings.ctlSet.netSelect = serial.isEmpty();
    if (!serial.isEmpty())
        settings.ctlSet.comName = serial;
    if (parser.isSet(QStringLiteral("matrix-port"))) {
        const auto matrixPort = portValue(parser, QStringLiteral("matrix-port"));
        if (!matrixPort)
            return failWith(QStringLiteral("--matrix-port needs a port 1..65535"));
        vx::MatrixSet& vga = settings.matrix(vx::ComType::ctMatrixVga);
        vga.valid = true;
        vga.factory = QStringLiteral("Korvane");
        vga.inCount = 16;
        vga.outCount = 16;
        vga.devAddr = 1;
        vga.comSet.comType = vx::link_kind::kUdp;
        vga.comSet.remoteIP = QStringLiteral("127.0.0.1");
        vga.comSet.remotePort = *matrixPort;
        // The video matrix on the same emulator is driven by the keys of its own keypad.
        vx::MatrixSet& video = settings.matrix(vx::ComType::ctMatrixVideo);
        video = vga;
        video.factory = QStringLiteral("Merrowick");
        // The HDMI matrix is an encoder/decoder system addressed by device names.
        vx::MatrixSet& hdmi = settings.matrix(vx::ComType::ctMatrixHDMI);
        hdmi = vga;
        hdmi.factory = QStringLiteral("ClearOne");
    }
    if (parser.isSet(QStringLiteral("remote-user"))) {
        vx::remote::AccessSettings access = vx::remote::AccessSettings::load(settings.settingFile());
        access.user = parser.value(QStringLiteral("remote-user"));
        access.save(settings.settingFile());
        std::printf("prepare-run-data: the remote service and the web page act as %s\n",
                    qPrintable(access.user));
    }
    if (!settings.save())
        return failWith(QStringLiteral("cannot write the settings below ") + root);
    if (parser.isSet(QStringLiteral("matrix-port"))) {
        // The matrices belong to the controller: they go to its device folder, which the
        // console reads once it has connected.
        const std::array<vx::MatrixSet, vx::kComTypeCount> matrices = settings.matrixSet;
        vx::freeIniSetting();
        vx::setCurrentDeviceId(parser.value(QStringLiteral("device-id")));
        vx::IniSetting& device = vx::getIniSetting();
        device.matrixSet = matrices;
        // The monitors beside the wall show.
        device.smallScrVisible = true;
        const bool saved = device.save();
        vx::freeIniSetting();
        vx::setCurrentDeviceId(QString());
        if (!saved)
            return failWith(QStringLiteral("cannot write the matrix settings below ") + root);
        if (!vx::run::writeCustomCommands(root) || !vx::run::writeCodecMatrixNames(16) ||
            !vx::run::writeMatrixMonitors(parser.value(QStringLiteral("device-id"))) ||
            !vx::run::writeInputMatrixLinks(parser.value(QStringLiteral("device-id"))))
            return failWith(QStringLiteral("cannot write the custom commands, the codec matrix "
                                           "names or the monitors below ") +
                            root);
    }
    vx::freeIniSetting();
    if (parser.isSet(QStringLiteral("panel-port"))) {
        const auto panelPort = portValue(parser, QStringLiteral("panel-port"));
        if (!panelPort)
            return failWith(QStringLiteral("--panel-port needs a port 1..65535"));
        vx::run::PanelEmulatorPorts ports;
        ports.address = parser.value(QStringLiteral("panel-address"));
        ports.udpPort = *panelPort;
        ports.tcpPort = parser.value(QStringLiteral("panel-tcp-port")).toInt();
        ports.httpPort = parser.value(QStringLiteral("panel-http-port")).toInt();
        if (!vx::run::configurePanelWall(parser.value(QStringLiteral("device-id")),
                                         parser.value(QStringLiteral("panel-make")), ports))
            return failWith(QStringLiteral("cannot configure a display wall of the make ") +
                            parser.value(QStringLiteral("panel-make")) + QStringLiteral(" below ") +
                            root);
        if (parser.isSet(QStringLiteral("matrix-port")) &&
            !vx::run::writeWallMatrixLinks(parser.value(QStringLiteral("device-id"))))
            return failWith(QStringLiteral("cannot link the wall's panels to the matrix below ") +
                            root);
    }
    if (parser.isSet(QStringLiteral("extender-hub"))) {
        QString account;
        if (!vx::run::writeExtenderSettings(parser.value(QStringLiteral("extender-hub")), 64999,
                                            6969, &account))
            return failWith(QStringLiteral("cannot write the extender settings below ") + root);
        // Setting.ini is scrambled: the operator learns the rehearsal boxes' account here.
        std::printf("prepare-run-data: extender box account %s (BoxUser:BoxPassword of "
                    "[Extender] in %s/Config/Setting.ini; the extender emulator reads it)\n",
                    qPrintable(account), qPrintable(root));
    }
    if (!vx::run::writeLanguages(root) || !vx::run::addOperatorAccount())
        return failWith(QStringLiteral("cannot write the languages or accounts below ") + root);
    for (const vx::run::AccountSpec& account : accounts) {
        if (!vx::run::writeAccount(account))
            return failWith(QStringLiteral("cannot write the account ") + account.name +
                            QStringLiteral(" below ") + root);
    }
    vx::freeUserMgr();
    const QStringList cards =
        parser.value(QStringLiteral("codec-cards")).split(u',', Qt::SkipEmptyParts);
    const QString controllerId = parser.value(QStringLiteral("device-id"));
    if (!vx::isDeviceIdText(controllerId))
        return failWith(QStringLiteral("--device-id needs four numbers: 12-34-56-78"));
    if (!vx::run::writeCodecData(root, controllerId, cards))
        return failWith(QStringLiteral("cannot write the decoder sources or scenes below ") + root);
    if (parser.isSet(QStringLiteral("box-account"))) {
        const QString account = parser.value(QStringLiteral("box-account"));
        const qsizetype colon = account.indexOf(u':');
        if (colon <= 0 || colon == account.size() - 1)
            return failWith(QStringLiteral("--box-account needs USER:PASSWORD"));
        if (!vx::run::writeBoxAccount(root, account.left(colon), account.mid(colon + 1)))
            return failWith(QStringLiteral("cannot write the box account below ") + root);
    }
    if (!vx::run::writeSamplePlans(controllerId))
        return failWith(QStringLiteral("cannot write the sample plans below ") + root);
    if (!vx::run::writeSampleMap(controllerId))
        return failWith(QStringLiteral("cannot write the sample map below ") + root);
    if (parser.isSet(QStringLiteral("media-server"))) {
        const QString value = parser.value(QStringLiteral("media-server"));
        vx::run::StreamServerRun server;
        server.address = value.section(u':', 0, 0);
        bool ok = false;
        server.port = value.section(u':', 1).toInt(&ok);
        server.inputKey = parser.value(QStringLiteral("media-input"));
        if (!ok || server.port < 1 || server.port > 65535 || server.address.isEmpty())
            return failWith(QStringLiteral("--media-server needs address:port"));
        if (!server.inputKey.startsWith(QStringLiteral("InCard_")))
            return failWith(QStringLiteral("--media-input needs InCard_<slot>.<port>"));
        if (!vx::run::writeStreamServerData(root, controllerId, server))
            return failWith(QStringLiteral("cannot write the stream media server below ") + root);
    }
    if (parser.isSet(QStringLiteral("platforms"))) {
        const QStringList p = parser.value(QStringLiteral("platforms")).split(u',');
        vx::run::PlatformRun run;
        run.address = p.value(0);
        run.pellanPort = p.value(1).toInt();
        run.dornelPort = p.value(2).toInt();
        run.httpPort = p.value(3).toInt();
        run.onvifPort = p.value(4).toInt();
        if (p.size() != 5 || run.address.isEmpty() || run.httpPort <= 0)
            return failWith(QStringLiteral("--platforms needs address,pellan,dornel,http,onvif"));
        if (!vx::run::writePlatformData(root, run))
            return failWith(QStringLiteral("cannot write the platforms below ") + root);
    }
    if (!vx::run::setEditionSwitch(&vx::OEMConfig::networkServer,
                                   parser.isSet(QStringLiteral("network-server-edition"))))
        return failWith(QStringLiteral("cannot write the edition below ") + root);
    if (parser.isSet(QStringLiteral("picture-map-edition"))) {
        if (!vx::run::disableLocalPlayback())
            return failWith(QStringLiteral("cannot write the edition below ") + root);
    } else if (parser.isSet(QStringLiteral("alarm-host"))) {
        auto split = [](const QString& v, QString* address, int* port) {
            bool ok = false;
            *address = v.section(u':', 0, 0);
            *port = v.section(u':', 1).toInt(&ok);
            return ok && *port > 0 && *port < 65536 && !address->isEmpty();
        };
        vx::run::AlarmRun alarm;
        if (!split(parser.value(QStringLiteral("alarm-host")), &alarm.hostAddress, &alarm.hostPort) ||
            !split(parser.value(QStringLiteral("alarm-camera")), &alarm.cameraAddress,
                   &alarm.cameraPort))
            return failWith(QStringLiteral("--alarm-host and --alarm-camera need address:port"));
        if (parser.isSet(QStringLiteral("smtp")) &&
            !split(parser.value(QStringLiteral("smtp")), &alarm.smtpAddress, &alarm.smtpPort))
            return failWith(QStringLiteral("--smtp needs address:port"));
        if (!vx::run::enableLocalPlayback() || !vx::run::writeAlarmData(alarm))
            return failWith(QStringLiteral("cannot write the alarm configuration below ") + root);
        // The web map places the same camera, so its live view plays the test stream.
        if (!vx::run::writeWebMapData(alarm.cameraAddress, alarm.cameraPort,
                                      parser.value(QStringLiteral("geocoder"))))
            return failWith(QStringLiteral("cannot write the web map below ") + root);
    }
    if (parser.isSet(QStringLiteral("relay-port"))) {
        const auto relayPort = portValue(parser, QStringLiteral("relay-port"));
        if (!relayPort || !vx::run::writeStandbyAndSync(*relayPort))
            return failWith(QStringLiteral("cannot write the hot-standby relay below ") + root);
    }
    for (const QString& line : vx::run::describeUsers())
        std::printf("prepare-run-data: %s\n", qPrintable(line));
    std::printf("prepare-run-data: %s ready\n", qPrintable(root));
    return 0;
}
