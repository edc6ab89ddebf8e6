/*
 * Keeps decoder-card scenes in memory and converts them to and from fixed-size binary records in
 * one folder. loadAll reads the directory file for a count, then feeds the numbered files to
 * loadSceneFile, which appends to the shared scenes vector. saveAll goes the other way:
 * encodeScene and encodeDirectory build the bytes, and stale files are removed last. Because
 * loading walks the numbers from 1 up to the count, scenes need consecutive numbers before a save,
 * which renumber provides.
 */
#include "codecs/cell_scenes.h"

#include "codecs/decoder_texts.h"
#include "foundation/app/data_root.h"
#include "foundation/app/file_io.h"
#include "foundation/settings/device_paths.h"
#include "foundation/text/fixed_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <set>

namespace vx::codecs {

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The text limit is one UTF-16 unit less than the field holds, 511 for 1024 bytes, which leaves
// room for a closing zero. The rest of the field is not cleared here, so the buffer must arrive
// zero-filled and large enough.
void putText(QByteArray& b, int offset, int fieldBytes, const QString& text) {
    const QByteArray t = utf16FieldBytes(text, fieldBytes / 2 - 1);
    std::memcpy(b.data() + offset, t.constData(), static_cast<std::size_t>(t.size()));
}

void putInt(QByteArray& b, int offset, qint32 v) {
    qToLittleEndian<qint32>(v, b.data() + offset);
}

// Does no bounds check: four bytes must exist at the offset, so callers test the data size first.
qint32 getInt(QByteArrayView b, int offset) {
    return qFromLittleEndian<qint32>(b.data() + offset);
}

QString sceneFileName(int idx) {
    return QStringLiteral("%1.dsf").arg(idx);
}

// Shared by countValid and saveAll, so the count in the directory and the choice of scenes to
// write follow the same rule.
bool isValid(const CellScene& s) {
    return s.sceneIdx > 0 && !s.items.empty();
}

// The scene numbers of the "<n>.dsf" files in the folder.
std::set<int> sceneFileNumbers(const QString& folder) {
    std::set<int> out;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.dsf")}, QDir::Files)) {
        bool ok = false;
        // Dropping the four characters of ".dsf" turns "12.dsf" into 12; the directory file's name
        // does not parse as a number and is skipped.
        const int n = name.chopped(4).toInt(&ok);
        if (ok && n > 0)
            out.insert(n);
    }
    return out;
}

}  // namespace

QStringList CellScene::cardIpList() const {
    QStringList out;
    for (const CellItem& i : items) {
        if (!out.contains(i.cardIp))
            out << i.cardIp;
    }
    return out;
}

bool CellScene::deleteItem(int channel, int subChannel) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->channel == channel && it->subChannel == subChannel) {
            // A reverse iterator's base() points one element past it, so the iterator is advanced
            // first to make base() land on the match itself.
            items.erase(std::next(it).base());
            return true;
        }
    }
    return false;
}

// Searches from the front, while deleteItem searches from the back, so with duplicate windows the
// two pick different ones. The pointer refers into items and must not be kept across changes to
// that vector.
const CellItem* CellScene::findItem(int channel, int subChannel) const {
    for (const CellItem& i : items) {
        if (i.channel == channel && i.subChannel == subChannel)
            return &i;
    }
    return nullptr;
}

CellScenes::CellScenes(const QString& folder) : folder_(folder) {}

QString CellScenes::folder() const {
    // An empty folder is resolved on first use and then cached, so later calls return the same
    // path even if the device path changes. The data root stands in when there is no device path.
    if (folder_.isEmpty()) {
        folder_ = getDeviceConfigPath();
        if (folder_.isEmpty())
            folder_ = dataRoot();
    }
    return folder_;
}

// The header fields end at 1040 + 260 = 1300 bytes, and one 1546-byte block follows per window. A
// scene with two windows therefore takes 1300 + 2 * 1546 = 4392 bytes. Offsets here must match
// those in loadSceneFile.
QByteArray CellScenes::encodeScene(const CellScene& s, const QDateTime& savedAt) {
    QByteArray out(kSceneHeaderSize, '\0');
    putInt(out, 0, s.sceneIdx);
    putInt(out, 4, s.cycle ? 1 : 0);
    putInt(out, 8, s.delaySec);
    putText(out, 12, 1024, s.sceneName);
    putInt(out, 1036, static_cast<qint32>(s.items.size()));
    putText(out, 1040, 260, savedAt.toString(kTimeFormat));
    for (const CellItem& i : s.items) {
        QByteArray b(kSceneBlockSize, '\0');
        // Just the low byte is stored, so values must stay within 0..255; 256 would read back as
        // 0.
        b[0] = static_cast<char>(i.channel & 0xFF);
        b[1] = static_cast<char>(i.subChannel & 0xFF);
        putText(b, 4, 258, i.cardIp);
        putText(b, 262, 1024, i.displayText);
        putText(b, 1286, 258, i.idStr);
        b[1544] = static_cast<char>(i.displayMode & 0xFF);
        out += b;
    }
    return out;
}

QByteArray CellScenes::encodeDirectory(int count, const QDateTime& savedAt) {
    QByteArray out(kSceneDirectorySize, '\0');
    putInt(out, 0, count);
    putInt(out, 4, 20);
    putText(out, 8, 260, savedAt.toString(kTimeFormat));
    return out;
}

bool CellScenes::loadSceneFile(const QString& path) {
    if (!QFileInfo::exists(path)) {
        decoderDebugLog(QStringLiteral("文件没找到: %1").arg(path));
        return false;
    }
    const auto data = readWholeFile(path, qint64{64} * 1024 * 1024);
    if (!data || data->size() < kSceneHeaderSize) {
        decoderDebugLog(QStringLiteral("读取通道配置信息出错: %1").arg(path));
        return false;
    }
    const QByteArrayView d(*data);
    CellScene s;
    // The scene number comes from the header, not from the file name.
    s.sceneIdx = getInt(d, 0);
    const qint32 cycle = getInt(d, 4);
    s.cycle = cycle == 1;
    s.delaySec = getInt(d, 8);
    s.sceneName = utf16FieldText(d.sliced(12, 1024));
    decoderDebugLog(QStringLiteral("场景号:%1 场景名称:%2").arg(s.sceneIdx).arg(s.sceneName));
    // The scene is appended before its windows are read, so a file with missing blocks returns
    // false yet leaves the scene with the windows that were complete. The reference below stays
    // valid because nothing else is added to scenes meanwhile.
    scenes.push_back(s);
    CellScene& scene = scenes.back();
    if (d.size() == kSceneHeaderSize) {
        decoderDebugLog(QStringLiteral("配置数据块内容为空..."));
        return true;
    }
    // A negative count is taken as 0, and reading is bounded by the complete blocks present. A
    // 4000-byte file stating 3 windows holds (4000 - 1300) / 1546 = 1 whole block: one window is
    // read and two are reported missing.
    const qint64 stated = std::max<qint32>(0, getInt(d, 1036));
    const qint64 whole = (d.size() - kSceneHeaderSize) / kSceneBlockSize;
    for (qint64 n = 0; n < std::min(stated, whole); ++n) {
        const QByteArrayView b = d.sliced(kSceneHeaderSize + n * kSceneBlockSize, kSceneBlockSize);
        CellItem i;
        i.channel = static_cast<unsigned char>(b[0]);
        i.subChannel = static_cast<unsigned char>(b[1]);
        i.cardIp = utf16FieldText(b.sliced(4, 258));
        i.displayText = utf16FieldText(b.sliced(262, 1024));
        i.idStr = utf16FieldText(b.sliced(1286, 258));
        i.displayMode = static_cast<unsigned char>(b[1544]);
        decoderDebugLog(QStringLiteral("%1.解码卡IP: %2").arg(n + 1).arg(i.cardIp) +
                        QStringLiteral("主通道: %1 子通道: %2 IdStr: %3")
                            .arg(i.channel)
                            .arg(i.subChannel)
                            .arg(i.idStr));
        scene.items.push_back(i);
    }
    if (stated > whole) {
        decoderDebugLog(QStringLiteral("读取通道配置信息出错: %1 of %2 windows missing in %3")
                            .arg(stated - whole)
                            .arg(stated)
                            .arg(path));
        return false;
    }
    return true;
}

bool CellScenes::loadAll() {
    const QString dir = folder();
    const auto data =
        readWholeFile(QDir(dir).filePath(QString::fromLatin1(kSceneDirectoryName)), 4096);
    if (!data || data->size() < 4) {
        decoderDebugLog(QStringLiteral("载入场景描述文件失败: %1").arg(dir));
        return false;
    }
    const int count = getInt(*data, 0);
    if (count <= 0)
        return false;
    // Scene numbers beyond the highest file present cannot load: the count is bounded by them.
    const std::set<int> present = sceneFileNumbers(dir);
    // With a count of 5 and files 1, 2 and 4, last is 4: number 3 is tried and logged as missing,
    // number 5 is logged without being opened.
    const int last = std::min(count, present.empty() ? 0 : *present.rbegin());
    // Cleared only after the directory has been accepted, so the failures above keep the scenes
    // already in memory.
    scenes.clear();
    for (int n = 1; n <= count; ++n) {
        if (n > last) {
            decoderDebugLog(
                QStringLiteral("文件没找到: %1").arg(QDir(dir).filePath(sceneFileName(n))));
            // Stops after 17 messages, so a damaged, huge count cannot flood the log.
            if (n - last > 16)
                break;
            continue;
        }
        decoderDebugLog(QStringLiteral("正在加载场景: %1 ").arg(n));
        // The result is ignored on purpose of the loop: one unreadable scene does not keep the
        // following ones from loading.
        loadSceneFile(QDir(dir).filePath(sceneFileName(n)));
    }
    return true;
}

int CellScenes::saveAll() {
    const QString dir = folder();
    const int n = countValid();
    decoderDebugLog(QStringLiteral("场景数量 = %1").arg(n));
    // One timestamp is taken for the whole save, so the scene files and the directory carry the
    // same time.
    const QDateTime now = QDateTime::currentDateTime();
    std::set<int> written;
    bool ok = true;
    for (const CellScene& s : scenes) {
        if (!isValid(s))
            continue;
        const QString path = QDir(dir).filePath(sceneFileName(s.sceneIdx));
        decoderDebugLog(QStringLiteral("场景号: %1 保存到: %2").arg(s.sceneIdx).arg(path));
        if (writeFileAtomic(path, encodeScene(s, now))) {
            written.insert(s.sceneIdx);
        } else {
            decoderDebugLog(QStringLiteral(" %1保存失败.").arg(path));
            ok = false;
        }
    }
    const QString directory = QDir(dir).filePath(QString::fromLatin1(kSceneDirectoryName));
    // A failed directory write returns before the clean-up below, so no file is deleted in that
    // case.
    if (n > 0 && !writeFileAtomic(directory, encodeDirectory(n, now))) {
        decoderDebugLog(QStringLiteral("保存场景描述文件失败 ") + directory);
        return 0;
    }
    // Only now go the files of scenes that are gone (the directory too when none is left).
    for (const QString& name : QDir(dir).entryList({QStringLiteral("*.dsf")}, QDir::Files)) {
        bool isNumber = false;
        const int idx = name.chopped(4).toInt(&isNumber);
        // A numbered file stays if its scene was written in this run, and the directory stays
        // while valid scenes exist. With none left, every .dsf file in the folder is removed and
        // the result is 0.
        const bool keep =
            n > 0 && ((isNumber && written.count(idx)) ||
                      name.compare(QLatin1String(kSceneDirectoryName), Qt::CaseInsensitive) == 0);
        if (keep)
            continue;
        decoderDebugLog(QStringLiteral("正在删除::: %1").arg(name));
        if (!QFile::remove(QDir(dir).filePath(name)))
            decoderDebugLog(QStringLiteral("%1 删除失败").arg(name));
    }
    return (n > 0 && ok) ? 1 : 0;
}

// Numbers follow the vector order, so 1, 3, 7 become 1, 2, 3. Scenes saved as 1 and 5 would give a
// count of 2, and loadAll would then look for files 1 and 2.
void CellScenes::renumber() {
    int n = 0;
    for (CellScene& s : scenes) {
        ++n;
        if (s.sceneIdx != n)
            decoderDebugLog(QStringLiteral("场景号 %1 to %2").arg(s.sceneIdx).arg(n));
        s.sceneIdx = n;
    }
}

// The last scene with the number wins, and deleteByIdx searches the same way, so it removes the
// one found here. Adding or erasing scenes can invalidate the pointer.
CellScene* CellScenes::findByIdx(int idx) {
    for (auto it = scenes.rbegin(); it != scenes.rend(); ++it) {
        if (it->sceneIdx == idx)
            return &*it;
    }
    return nullptr;
}

void CellScenes::deleteByIdx(int idx) {
    for (auto it = scenes.rbegin(); it != scenes.rend(); ++it) {
        if (it->sceneIdx == idx) {
            decoderDebugLog(QStringLiteral("删除场景号 %1").arg(idx));
            scenes.erase(std::next(it).base());
            return;
        }
    }
}

int CellScenes::countValid() const {
    return static_cast<int>(std::count_if(scenes.begin(), scenes.end(), isValid));
}

}  // namespace vx::codecs
