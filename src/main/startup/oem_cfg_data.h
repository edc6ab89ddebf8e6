#pragma once
// The edition list export: "OemCfgData.ini" beside the program (plain INI text) holds the
// registered matrix protocols ([MatrixList]), the registered display-panel protocols
// ([LargeScrList]), each as protocol id = display name, and the edition switch list
// ([OemCfgList]) copied unchanged from "OemSwitchData.ini". Edition tools read it to offer
// the protocols when they build an edition file.

#include <QMutex>
#include <QString>
#include <QStringList>

namespace vx {

class OemCfgData {
public:
    // "key=value" lines.
    QStringList matrixList;
    QStringList largeScrList;
    QStringList oemCfgList;

    static QString cfgFileName();     // OemCfgData.ini below the data root
    static QString switchFileName();  // OemSwitchData.ini below the data root

    // MatrixList and LargeScrList from OemCfgData.ini, OemCfgList from [OemCfgList] of
    // OemSwitchData.ini.
    void load();
    // Writes the three sections into OemCfgData.ini (other sections stay); false when the
    // file could not be written.
    bool save();

private:
    QMutex mutex_;
};

// The process-wide instance.
OemCfgData& getOemCfgData();

// The "oemcfgdata" tool mode: loads the lists, replaces the two protocol lists with the
// registries' classes in registry order and saves. False when the file could not be
// written.
bool exportOemCfgData();

}  // namespace vx
