/*
 * Moves three lists of "key=value" lines between memory and two INI files. The export loads all
 * three, overwrites the two protocol lists from the class registries and saves, so the switch list
 * passes from the one file to the other. load and save each hold the mutex for their own duration.
 */
#include "main/startup/oem_cfg_data.h"

#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"
#include "foundation/ini/ini_file.h"
#include "foundation/services/protocol_class_registry.h"

namespace vx {
namespace {

const QString kMatrixList = QStringLiteral("MatrixList");
const QString kLargeScrList = QStringLiteral("LargeScrList");
const QString kOemCfgList = QStringLiteral("OemCfgList");

// Erases the section, then writes one key per line: the text before the first "=" as key,
// the rest as value. Lines without "=" name no key and are skipped.
void writeSection(IniFile& ini, const QString& section, const QStringList& lines) {
    // Without this, keys that have left the list would linger in the file.
    ini.eraseSection(section);
    for (const QString& line : lines) {
        // Only the first "=" splits: "A=B=C" gives key "A" and value "B=C". Position 0 means an
        // empty key and is skipped as well.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        ini.writeString(section, line.left(eq), line.mid(eq + 1));
    }
}

// An id must not contain "=", since writeSection would end the key there.
QStringList registryLines(int count, QString (*id)(int), QString (*name)(int)) {
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(id(i) + u'=' + name(i));
    return lines;
}

}  // namespace

QString OemCfgData::cfgFileName() {
    return appFile(QStringLiteral("OemCfgData.ini"));
}

QString OemCfgData::switchFileName() {
    return appFile(QStringLiteral("OemSwitchData.ini"));
}

void OemCfgData::load() {
    QMutexLocker lock(&mutex_);
    IniFile cfg;
    cfg.load(cfgFileName());
    IniFile switches;
    switches.load(switchFileName());
    matrixList = cfg.sectionValues(kMatrixList);
    largeScrList = cfg.sectionValues(kLargeScrList);
    oemCfgList = switches.sectionValues(kOemCfgList);
}

bool OemCfgData::save() {
    QMutexLocker lock(&mutex_);
    IniFile cfg;
    // Starting from the existing file is what preserves the sections not written here.
    cfg.load(cfgFileName());
    writeSection(cfg, kMatrixList, matrixList);
    writeSection(cfg, kLargeScrList, largeScrList);
    writeSection(cfg, kOemCfgList, oemCfgList);
    if (cfg.save(cfgFileName()))
        return true;
    debugLog(QStringLiteral("OemCfgData"), QStringLiteral("cannot write ") + cfgFileName());
    return false;
}

OemCfgData& getOemCfgData() {
    static OemCfgData instance;
    return instance;
}

bool exportOemCfgData() {
    OemCfgData& data = getOemCfgData();
    // Has to come before the assignments, because load replaces all three lists.
    data.load();
    data.matrixList = registryLines(matrixClassCount(), &matrixClassId, &matrixClassName);
    data.largeScrList = registryLines(largeScrClassCount(), &largeScrClassId, &largeScrClassName);
    return data.save();
}

}  // namespace vx
