/*
 * Converts an IniFile to its XORed stored bytes and back, in memory or through a file. One XOR
 * routine with one key serves both directions, since applying it twice restores each byte.
 */
#include "foundation/ini/xor_ini_file.h"

#include "foundation/app/file_io.h"
#include "foundation/config/scramble_keys.h"
#include "foundation/config/xor_filter.h"

namespace vx {

namespace {

QByteArrayView sceneKey() {
    return QByteArrayView(keys::kSceneFileXor.data(), qsizetype(keys::kSceneFileXor.size()));
}

}  // namespace

QByteArray encodeXorIni(const IniFile& ini) {
    return xorBytes(ini.bytes(), sceneKey());
}

IniFile decodeXorIni(QByteArrayView stored) {
    IniFile ini;
    ini.setBytes(xorBytes(stored, sceneKey()));
    return ini;
}

IniFile readXorIniFile(const QString& path) {
    // Scene files are small; a huge file is not one.
    const std::optional<QByteArray> bytes = readWholeFile(path, qint64{16} * 1024 * 1024);
    // Without bytes the result is an empty INI, which a caller cannot tell from a file that holds
    // no sections.
    return bytes ? decodeXorIni(*bytes) : IniFile();
}

bool writeXorIniFile(const IniFile& ini, const QString& path) {
    return writeFileAtomic(path, encodeXorIni(ini));
}

}  // namespace vx
