#include "codec_data.h"

#include "codecs/cell_scenes.h"
#include "codecs/sources/catalogue_files.h"

#include <QDir>
#include <QFileInfo>

namespace vx::run {

bool writeCodecData(const QString& dataRoot, const QString& controllerId,
                    const QStringList& cards) {
    const QString config = QDir(dataRoot).filePath(QStringLiteral("Config"));
    codecs::DecSourceList sources;
    if (!QFileInfo::exists(QDir(config).filePath(QString::fromLatin1(codecs::kSourceFileName)))) {
        for (int i = 1; i <= 4; ++i) {
            auto s = std::make_unique<codecs::DecSource>(
                QStringLiteral("{00000000-0000-4000-8000-00000000000%1}").arg(i));
            s->ip = QStringLiteral("rtsp://127.0.0.1:8554/camera%1").arg(i);
            s->setDispName(QStringLiteral("Camera %1").arg(i));
            sources.add(std::move(s));
        }
        if (!codecs::saveSourceFile(config, sources))
            return false;
    }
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

}  // namespace vx::run
