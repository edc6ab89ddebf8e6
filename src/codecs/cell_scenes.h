#pragma once
// Decoder-card scenes: which decoder source each window of the decoder cards shows, stored one
// file per scene ("<n>.dsf") with a directory ("IPSceneDesc.dsf") in the connected controller's
// device folder. Texts are UTF-16LE in fixed fields; integers little-endian.
//
// Saves write every scene file and the directory through a temporary file and a rename, and
// only then remove scene files that are no longer listed, so a stop half-way never leaves the
// folder without scenes.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace vx::codecs {

inline constexpr int kSceneHeaderSize = 1300;
inline constexpr int kSceneBlockSize = 1546;
inline constexpr int kSceneDirectorySize = 268;
inline constexpr char kSceneDirectoryName[] = "IPSceneDesc.dsf";

struct CellItem {
    QString cardIp;
    int channel = 0;      // controller input channel fed by the card output (one byte)
    int subChannel = 0;   // window on that output; 0 the whole output
    int displayMode = 1;  // window count of the output's mode; stored as one byte
    QString idStr;        // decoder source identifier
    QString displayText;
    int notFound = 0;  // editor mark, never stored
};

struct CellScene {
    int sceneIdx = 0;
    QString sceneName;
    int delaySec = 0;
    bool cycle = false;
    std::vector<CellItem> items;

    // The distinct card addresses in window order.
    QStringList cardIpList() const;
    // Deletes the last window of that channel and sub-channel; true when one was deleted.
    bool deleteItem(int channel, int subChannel);
    const CellItem* findItem(int channel, int subChannel) const;
};

class CellScenes {
public:
    // The scene folder; empty: the device folder of the connected controller.
    explicit CellScenes(const QString& folder = QString());

    std::vector<CellScene> scenes;

    QString folder() const;
    // Reads the directory and the scene files it counts; false (scenes unchanged) when it is
    // missing, unreadable or counts none.
    bool loadAll();
    // Appends the scene of one file; true when the file was read completely.
    bool loadSceneFile(const QString& path);
    // 1 when the scenes were written, 0 when there is no valid scene or a write failed.
    int saveAll();
    void renumber();
    CellScene* findByIdx(int idx);
    void deleteByIdx(int idx);
    int countValid() const;

    // The stored forms.
    static QByteArray encodeScene(const CellScene& scene, const QDateTime& savedAt);
    static QByteArray encodeDirectory(int count, const QDateTime& savedAt);

private:
    mutable QString folder_;
};

}  // namespace vx::codecs
