#pragma once
// The stored form of scene files: the INI text (CR LF lines, system code page) with every
// byte XORed with the repeating five-byte scene-file key. A missing or unreadable file reads
// as an empty INI; writes replace the file atomically, so a failed write keeps the old one.

#include "foundation/ini/ini_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vx {

QByteArray encodeXorIni(const IniFile& ini);
IniFile decodeXorIni(QByteArrayView stored);

IniFile readXorIniFile(const QString& path);
bool writeXorIniFile(const IniFile& ini, const QString& path);

}  // namespace vx
