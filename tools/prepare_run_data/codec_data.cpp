/*
 * Writes the decoder sources, card scenes, box account and media server entries of a data root.
 * Each function takes the root and builds its paths below Config; the controller's own data is
 * found by its id. writeStreamServerData works as a chain: the profile must be readable before a
 * camera can use it, the camera must be in the source list before a group can hold it, and the
 * server's list position must be known before the input can point to it.
 */
#include "codec_data.h"

#include "codecs/cell_scenes.h"
#include "codecs/sources/catalogue_files.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/device_paths.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <functional>

namespace vx::run {

namespace {

// Fixed ids let a later run find its own profile and camera again instead of adding more. The
// camera's id ends in 5 because writeCodecData gives its sources the ids ending in 1 to 4.
const QString kStreamProfile = QStringLiteral("{5F000000-0000-4000-8000-000000000001}");
const QString kStreamCamera = QStringLiteral("{00000000-0000-4000-8000-000000000005}");

}  // namespace

bool writeBoxAccount(const QString& dataRoot, const QString& user, const QString& password) {
    EncryptIniFile settings(QDir(dataRoot).filePath(QStringLiteral("Config/Config.ini")), false);
    settings.writeString(QStringLiteral("ENCDECUSER"), QStringLiteral("USER"), user);
    settings.writeString(QStringLiteral("ENCDECUSER"), QStringLiteral("PASSWORD"), password);
    bool written = false;
    // The outcome of updateFile() arrives through this signal, so the connection has to be made
    // before the call. The flag starts as false and stays so if no signal comes before the return.
    QObject::connect(&settings, &EncryptIniFile::fileUpdated, [&written](bool ok) { written = ok; });
    settings.updateFile();
    return written;
}

bool writeCodecData(const QString& dataRoot, const QString& controllerId,
                    const QStringList& cards) {
    const QString config = QDir(dataRoot).filePath(QStringLiteral("Config"));
    codecs::DecSourceList sources;
    // An existing source file is kept whole, even if it lacks the four cameras that the scenes
    // below refer to by id.
    if (!QFileInfo::exists(QDir(config).filePath(QString::fromLatin1(codecs::kSourceFileName)))) {
        for (int i = 1; i <= 4; ++i) {
            auto s = std::make_unique<codecs::DecSource>(
                QStringLiteral("{00000000-0000-4000-8000-00000000000%1}").arg(i));
            // The rehearsal's camera stream (scripts/run.sh serves it), so that the local
            // view's panes play these cameras.
            s->ip = QStringLiteral("rtsp://127.0.0.52:8554/stream.h264");
            s->setDispName(QStringLiteral("Camera %1").arg(i));
            sources.add(std::move(s));
        }
        if (!codecs::saveSourceFile(config, sources))
            return false;
    }
    // Without cards there is nothing to place in a scene, which is no error: the sources are done
    // by now.
    if (cards.isEmpty())
        return true;
    codecs::CellScenes scenes(QDir(config).filePath(controllerId));
    if (!QDir().mkpath(scenes.folder()))
        return false;
    for (int n = 1; n <= 2; ++n) {
        codecs::CellScene s;
        s.sceneIdx = n;
        s.sceneName = QStringLiteral("Tour %1").arg(n);
        s.delaySec = 10;
        s.cycle = true;
        // Each card gets one window per scene, on odd channels: cards 0, 1 and 2 use 1, 3 and 5.
        // The camera number wraps within 1 to 4 and moves on by one between scenes: card 0 shows
        // camera 2 in Tour 1 and camera 3 in Tour 2, while card 3 shows 1 and then 2. The id and
        // the displayed text must use the same formula.
        for (int c = 0; c < cards.size(); ++c) {
            codecs::CellItem w;
            w.cardIp = cards[c];
            w.channel = 2 * c + 1;
            w.idStr =
                QStringLiteral("{00000000-0000-4000-8000-00000000000%1}").arg((c + n) % 4 + 1);
            w.displayText = QStringLiteral("Camera %1").arg((c + n) % 4 + 1);
            s.items.push_back(w);
        }
        scenes.scenes.push_back(s);
    }
    return scenes.saveAll() == 1;
}

bool writeStreamServerData(const QString& dataRoot, const QString& controllerId,
                           const StreamServerRun& server) {
    const QString config = QDir(dataRoot).filePath(QStringLiteral("Config"));
    if (!QDir().mkpath(config))
        return false;

    // The vendor profile the media server opens the camera with (its SDK on port 8000).
    const QString factoryFile =
        QDir(config).filePath(QString::fromLatin1(codecs::kFactoryFileName));
    {
        // The block ends this object's life before the same file is loaded into the factories
        // below.
        EncryptIniFile profiles(factoryFile, false);
        if (!profiles.sectionExists(kStreamProfile)) {
            profiles.writeString(kStreamProfile, QStringLiteral("Factory"),
                                 QStringLiteral("Rehearsal NVR"));
            profiles.writeString(kStreamProfile, QStringLiteral("Type"), QStringLiteral("RTSP"));
            profiles.writeInteger(kStreamProfile, QStringLiteral("FactoryId"), 1);
            profiles.writeInteger(kStreamProfile, QStringLiteral("Port"), 554);
            profiles.writeInteger(kStreamProfile, QStringLiteral("SDKPort"), 8000);
            profiles.writeString(kStreamProfile, QStringLiteral("UserName"),
                                 QStringLiteral("admin"));
            profiles.writeString(kStreamProfile, QStringLiteral("UrlFmt"),
                                 QStringLiteral("rtsp://%s:554/main"));
            profiles.updateFile();
        }
    }
    codecs::DecSrcFactoryMgr factories;
    factories.loadFromFile(factoryFile);
    // The profile is looked up in what was read back from disk, so a profile that did not reach
    // the file ends the function here. The factories are declared before the sources and therefore
    // outlive them.
    const codecs::DecSrcFactory* profile = factories.findById(kStreamProfile);
    if (!profile)
        return false;

    // A camera of that profile among the decoder sources.
    codecs::DecSourceList sources;
    codecs::loadSourceFile(config, sources, &factories);
    codecs::DecSource* camera = sources.findByIdStr(kStreamCamera);
    if (!camera) {
        auto made = std::make_unique<codecs::DecSource>(kStreamCamera);
        made->ip = QStringLiteral("127.0.0.40");
        made->factory = profile;
        made->setDispName(QStringLiteral("NVR camera"));
        // The list takes ownership and made is empty afterwards; from here on the camera is
        // reached through the returned pointer.
        camera = sources.add(std::move(made));
        if (!codecs::saveSourceFile(config, sources))
            return false;
    }
    // A group file the console wrote names the root's sources: the camera joins them unless a
    // group holds it.
    if (QFileInfo::exists(QDir(config).filePath(QString::fromLatin1(codecs::kGroupFileName)))) {
        codecs::DecSourceNode root;
        codecs::loadGroupFile(config, root, sources);
        // Looks through a group's own sources, then its child groups at any depth, stopping at the
        // first hit. It compares pointers, so the groups have to be loaded against the same source
        // list that camera came from. A std::function is used because the lambda calls itself by
        // name.
        const std::function<bool(const codecs::DecSourceNode&)> holds =
            [&](const codecs::DecSourceNode& g) {
                if (std::find(g.sources.begin(), g.sources.end(), camera) != g.sources.end())
                    return true;
                return std::any_of(g.nodes.begin(), g.nodes.end(),
                                   [&](const auto& child) { return holds(*child); });
            };
        if (!holds(root)) {
            root.sources.push_back(camera);
            if (!codecs::saveGroupFile(config, root))
                return false;
        }
    }

    // The server entry.
    EncryptIniFile settings(QDir(config).filePath(QStringLiteral("Config.ini")), false);
    codecs::StrmMediaSrvMgr servers;
    codecs::loadServersFromIni(servers, settings, QStringLiteral("SRV"),
                               QStringLiteral("StrmMediaSrvItems"));
    // Servers are matched by address alone, so an existing entry keeps its name and port even if
    // another port is given. A new entry goes to the end: with two servers present it gets index
    // 2, and that index is what the input stores below.
    int index = servers.indexOfIp(server.address);
    if (index < 0) {
        codecs::StrmMediaSrvItem& item = servers.add();
        item.serverName = QStringLiteral("Rehearsal media server");
        item.serverIp = server.address;
        item.serverPort = server.port;
        index = int(servers.servers.size()) - 1;
        codecs::saveServersToIni(servers, settings, QStringLiteral("SRV"),
                                 QStringLiteral("StrmMediaSrvItems"));
        settings.updateFile();
    }

    // The input the server's first output feeds, as the device data stores input links.
    setCurrentDeviceId(controllerId);
    EncryptIniFile data(getDeviceConfigPath() + QStringLiteral("/Config.ini"), false);
    setCurrentDeviceId(QString());
    const QString section = QStringLiteral("InCards");
    const QString key = server.inputKey;
    // This one key decides for all three: an input that already has a mapping keeps it, whichever
    // server it names. For InCard_4.1 the key is InCard_4.1.InMapDev.
    if (!data.valueExists(section, key + QStringLiteral(".InMapDev"))) {
        data.writeInteger(section, key + QStringLiteral(".InMapDev"), 2);
        data.writeInteger(section, key + QStringLiteral(".InMapStrmMediaServer"), index);
        data.writeInteger(section, key + QStringLiteral(".InMapPort"), 1);
        data.updateFile();
    }
    return QFile::exists(data.fileName()) && QFile::exists(settings.fileName());
}

}  // namespace vx::run
