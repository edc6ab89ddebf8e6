/*
 * Loads and stores the console's settings, split between a common Setting.ini in Config and a
 * second Setting.ini in the current device folder. load() fills the public value fields from both
 * files, and save() puts the fields back into the two open file objects. saveNow() adds the write
 * to disk, and saveNowOrRestore() also brings back the old values when that fails. The wall
 * options travel separately, through a file object the caller passes in. getIniSetting() creates
 * and loads the one shared instance on first use.
 */
#include "foundation/settings/ini_setting.h"

#include "foundation/app/data_root.h"
#include "foundation/config/oem_config.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/device_paths.h"
#include "foundation/util/file_helpers.h"

#include <utility>

namespace vx {
namespace {

const QString kCtlSet = QStringLiteral("CtlSet");
const QString kWebServer = QStringLiteral("WebServer");
const QString kSmallScreen = QStringLiteral("SmallScreen");
const QString kBottomMonitor = QStringLiteral("BottomMonitor");
const QString kGroup = QStringLiteral("Group");
const QString kLogic = QStringLiteral("Logic");
const QString kOption = QStringLiteral("Option");

// Kinds with an entry in the per-device file: the matrix switchers and the joystick.
constexpr ComType kStoredKinds[] = {
    ComType::ctMatrixVga, ComType::ctMatrixVga2, ComType::ctMatrixVideo, ComType::ctMatrixVideo2,
    ComType::ctMatrixDVI, ComType::ctMatrixDVI2, ComType::ctMatrixHDMI,  ComType::ctMatrixHDMI2,
    ComType::ctMatrixSDI, ComType::ctMatrixSDI2, ComType::ctMatrixAudio, ComType::ctJoystick,
};

std::unique_ptr<EncryptIniFile> openFile(const QString& path) {
    return std::make_unique<EncryptIniFile>(path, true);
}

}  // namespace

// Opens only the common file. The per-device file is opened by load() through
// openDeviceSettings(), and save() dereferences it, so load() has to come first.
IniSetting::IniSetting() {
    forceDirectoriesEx(appFile(QStringLiteral("Config")));
    setting_ = openFile(configFile(QStringLiteral("Setting.ini")));
    resolutions_ = std::make_unique<ResolutionFiles>();
    // Kinds outside kStoredKinds are not touched by load(), so the defaults set here are the ones
    // they keep.
    for (int i = 0; i < kComTypeCount; ++i) {
        matrixSet[static_cast<size_t>(i)] = defaultMatrixSet(static_cast<ComType>(i));
    }
    useLogicScreenSize.fill(getOEMConfig().useLogicScreenSize);
}

IniSetting::~IniSetting() = default;

// Group 0 uses the bare key and later groups append their number: "Name", "Name1", "Name2". The
// wall option sections are named the same way.
QString IniSetting::indexSuffix(int index) {
    return index == 0 ? QString() : QString::number(index);
}

// The edition's defaults for one kind, used both for the initial fields and as the fallback for
// each entry missing from the device file.
MatrixSet IniSetting::defaultMatrixSet(ComType kind) const {
    const OEMConfig& oem = getOEMConfig();
    MatrixSet m;
    switch (kind) {
        case ComType::ctMatrixVga:
            m.valid = oem.defVGAEn;
            // The front matrix shares its signal type's factory but not the enable switch:
            // ctMatrixVga takes defVGAEn and defVGAMatrix, while ctMatrixVga2 enters below and
            // takes only defVGAMatrix. Swapping the two labels would change which kind is switched
            // on by default.
            [[fallthrough]];
        case ComType::ctMatrixVga2:
            m.factory = oem.defVGAMatrix;
            break;
        case ComType::ctMatrixVideo:
            m.valid = oem.defVideoEn;
            [[fallthrough]];
        case ComType::ctMatrixVideo2:
            m.factory = oem.defVideoMatrix;
            break;
        case ComType::ctMatrixDVI:
            m.valid = oem.defDVIEn;
            [[fallthrough]];
        case ComType::ctMatrixDVI2:
            m.factory = oem.defDVIMatrix;
            break;
        case ComType::ctMatrixHDMI:
            m.valid = oem.defHDMIEn;
            [[fallthrough]];
        case ComType::ctMatrixHDMI2:
            m.factory = oem.defHDMIMatrix;
            break;
        case ComType::ctMatrixSDI:
            m.valid = oem.defSDIEn;
            [[fallthrough]];
        case ComType::ctMatrixSDI2:
            m.factory = oem.defSDIMatrix;
            break;
        case ComType::ctMatrixAudio:
            m.valid = oem.defAudioEn;
            m.factory = oem.defAudioMatrix;
            break;
        case ComType::ctJoystick:
            m.factory = QStringLiteral("Korvane");
            break;
        // Controllers, display walls and the power sequencer have no edition default and keep the
        // initial values of MatrixSet.
        default:
            break;
    }
    return m;
}

bool IniSetting::load() {
    const EncryptIniFile& f = *setting_;
    // Fallbacks come from a fresh CtlSet, not from the current fields, so on a second load() an
    // entry missing from the file returns to its default instead of keeping the value in memory.
    const CtlSet d;
    ctlSet.netSelect = f.readBool(kCtlSet, QStringLiteral("NetSelect"), d.netSelect);
    ctlSet.netUsetcp = f.readBool(kCtlSet, QStringLiteral("NetUsetcp"), d.netUsetcp);
    ctlSet.netIP = f.readString(kCtlSet, QStringLiteral("NetIP"), d.netIP);
    ctlSet.localPort = f.readInteger(kCtlSet, QStringLiteral("LocalPort"), d.localPort);
    ctlSet.remotePort = f.readInteger(kCtlSet, QStringLiteral("RemotePort"), d.remotePort);
    ctlSet.forwardPort = f.readInteger(kCtlSet, QStringLiteral("ForwardPort"), d.forwardPort);
    ctlSet.comSelect = f.readBool(kCtlSet, QStringLiteral("ComSelect"), d.comSelect);
    ctlSet.comName = f.readString(kCtlSet, QStringLiteral("ComName"), d.comName);
    ctlSet.comBaund = f.readInteger(kCtlSet, QStringLiteral("ComBaund"), d.comBaund);
    webServerUse = f.readBool(kWebServer, QStringLiteral("Use"), true);
    webServerPort = f.readInteger(kWebServer, QStringLiteral("Port"), 80);

    // Must run before the matrix sets are read: it picks the file for the current device id and
    // hot standby state. Calling load() again after either has changed therefore switches to the
    // other device's settings.
    openDeviceSettings();
    for (ComType kind : kStoredKinds) {
        readMatrixSet(kind);
    }

    // Taken only after openDeviceSettings(), which destroys the previous object; a reference taken
    // earlier would dangle.
    const EncryptIniFile& dev = *deviceSetting_;
    smallScrVisible = dev.readBool(kSmallScreen, QStringLiteral("SmallScrVisible"), false);
    bottomMonitor = dev.readBool(kBottomMonitor, QStringLiteral("BottomMonitor"), false);
    bottomMonitorCount = dev.readInteger(kBottomMonitor, QStringLiteral("BottomMonitorCount"), 0);
    // The edition decides for groups whose file has no entry yet; a stored value wins over it.
    const bool logicDefault = getOEMConfig().useLogicScreenSize;
    for (int g = 0; g < kGroupCount; ++g) {
        const auto i = static_cast<size_t>(g);
        const QString sfx = indexSuffix(g);
        useLogicScreenSize[i] =
            dev.readBool(kGroup, QStringLiteral("UseLogicScreenSize") + sfx, logicDefault);
        hideSubGroup[i] = dev.readBool(kGroup, QStringLiteral("HideSubGroup") + sfx, false);
        groupName[i] = dev.readString(kGroup, QStringLiteral("Name") + sfx);
        fullWidth[i] = dev.readInteger(kLogic, QStringLiteral("FullWidth") + sfx, 0);
        fullHeight[i] = dev.readInteger(kLogic, QStringLiteral("FullHeight") + sfx, 0);
        fullMode[i] = dev.readBool(kLogic, QStringLiteral("FullMode") + sfx, true);
    }
    return true;
}

// Reads one kind's section of the device file into its matrix set. Device fields fall back to the
// edition's defaults, link fields to those of a fresh MatrixComSet.
void IniSetting::readMatrixSet(ComType kind) {
    const EncryptIniFile& f = *deviceSetting_;
    const QString s = comTypeSection(kind);
    const MatrixSet d = defaultMatrixSet(kind);
    MatrixSet& m = matrix(kind);
    m.valid = f.readBool(s, QStringLiteral("Valid"), d.valid);
    m.inCount = f.readInteger(s, QStringLiteral("InCount"), d.inCount);
    m.outCount = f.readInteger(s, QStringLiteral("OutCount"), d.outCount);
    m.factory = f.readString(s, QStringLiteral("Factory"), d.factory);
    // An entry that is present but empty counts as missing, because readString() gives its default
    // only for the latter.
    if (m.factory.isEmpty())
        m.factory = d.factory;
    MatrixComSet& c = m.comSet;
    const MatrixComSet dc;
    // 0 stands for "no link kind stored". The cast keeps the low 8 bits, so a stored 256 also ends
    // up as 0 and takes the path below.
    c.comType = static_cast<quint8>(f.readInteger(s, QStringLiteral("ComType"), 0));
    if (c.comType == 0) {
        // Files of older versions say only whether the device is on a serial port.
        c.comType = f.readBool(s, QStringLiteral("ComSelect"), false)
                        ? link_kind::kSerial
                        : link_kind::kControllerLoopOut;
    }
    c.comName = f.readString(s, QStringLiteral("ComName"), dc.comName);
    c.remoteIP = f.readString(s, QStringLiteral("RemoteIP"), dc.remoteIP);
    c.remotePort = f.readInteger(s, QStringLiteral("RemotePort"), dc.remotePort);
    c.comBaund = f.readInteger(s, QStringLiteral("ComBaund"), dc.comBaund);
    // These byte fields are narrowed without a range check: a stored 264 becomes 8.
    c.stopBits = static_cast<quint8>(f.readInteger(s, QStringLiteral("StopBits"), dc.stopBits));
    c.dataBits = static_cast<quint8>(f.readInteger(s, QStringLiteral("DataBits"), dc.dataBits));
    c.parityBits =
        static_cast<quint8>(f.readInteger(s, QStringLiteral("ParityBits"), dc.parityBits));
    c.user = f.readString(s, QStringLiteral("User"), dc.user);
    c.pass = f.readString(s, QStringLiteral("Pass"), dc.pass);
    c.delay = f.readInteger(s, QStringLiteral("Delay"), dc.delay);
    c.portStart = f.readInteger(s, QStringLiteral("PortStart"), dc.portStart);
    c.tcpLongConn = f.readBool(s, QStringLiteral("TCPLongConn"), dc.tcpLongConn);
    m.devAddr = static_cast<quint8>(f.readInteger(s, QStringLiteral("DevAddr"), d.devAddr));
    // This entry is only read; writeMatrixSet() does not write it, so saving leaves the file's
    // text for it alone.
    m.customeredCom = f.readString(s, QStringLiteral("CustomeredCom"), d.customeredCom);
    m.link = f.readString(s, QStringLiteral("Link"), d.link);
}

// The counterpart of readMatrixSet(): a key renamed in one has to be renamed in the other, or the
// stored value is lost at the next load. It changes only the open file object.
void IniSetting::writeMatrixSet(ComType kind) {
    EncryptIniFile& f = *deviceSetting_;
    const QString s = comTypeSection(kind);
    const MatrixSet& m = matrix(kind);
    const MatrixComSet& c = m.comSet;
    f.writeBool(s, QStringLiteral("Valid"), m.valid);
    f.writeInteger(s, QStringLiteral("InCount"), m.inCount);
    f.writeInteger(s, QStringLiteral("OutCount"), m.outCount);
    f.writeString(s, QStringLiteral("Factory"), m.factory);
    f.writeInteger(s, QStringLiteral("ComType"), c.comType);
    // For older versions, which know only these two switches.
    f.writeBool(s, QStringLiteral("NetSelect"), c.comType == link_kind::kControllerLoopOut);
    // A link that is neither of the two kinds sets both switches to false. That does not harm
    // reading back here, since readMatrixSet() looks at ComSelect only when ComType is 0.
    f.writeBool(s, QStringLiteral("ComSelect"), c.comType == link_kind::kSerial);
    f.writeString(s, QStringLiteral("ComName"), c.comName);
    f.writeInteger(s, QStringLiteral("ComBaund"), c.comBaund);
    f.writeInteger(s, QStringLiteral("StopBits"), c.stopBits);
    f.writeInteger(s, QStringLiteral("DataBits"), c.dataBits);
    f.writeInteger(s, QStringLiteral("ParityBits"), c.parityBits);
    f.writeString(s, QStringLiteral("RemoteIP"), c.remoteIP);
    f.writeInteger(s, QStringLiteral("RemotePort"), c.remotePort);
    f.writeString(s, QStringLiteral("User"), c.user);
    f.writeString(s, QStringLiteral("Pass"), c.pass);
    f.writeInteger(s, QStringLiteral("Delay"), c.delay);
    f.writeInteger(s, QStringLiteral("PortStart"), c.portStart);
    f.writeBool(s, QStringLiteral("TCPLongConn"), c.tcpLongConn);
    f.writeInteger(s, QStringLiteral("DevAddr"), m.devAddr);
    f.writeString(s, QStringLiteral("Link"), m.link);
}

// Copies the fields into both file objects and does not itself ask for a write to disk; saveNow()
// does that. Needs the device file to be open.
bool IniSetting::save() {
    EncryptIniFile& f = *setting_;
    f.writeBool(kCtlSet, QStringLiteral("NetSelect"), ctlSet.netSelect);
    f.writeBool(kCtlSet, QStringLiteral("NetUsetcp"), ctlSet.netUsetcp);
    f.writeString(kCtlSet, QStringLiteral("NetIP"), ctlSet.netIP);
    f.writeInteger(kCtlSet, QStringLiteral("LocalPort"), ctlSet.localPort);
    f.writeInteger(kCtlSet, QStringLiteral("RemotePort"), ctlSet.remotePort);
    f.writeInteger(kCtlSet, QStringLiteral("ForwardPort"), ctlSet.forwardPort);
    f.writeBool(kCtlSet, QStringLiteral("ComSelect"), ctlSet.comSelect);
    f.writeString(kCtlSet, QStringLiteral("ComName"), ctlSet.comName);
    f.writeInteger(kCtlSet, QStringLiteral("ComBaund"), ctlSet.comBaund);
    f.writeBool(kWebServer, QStringLiteral("Use"), webServerUse);
    f.writeInteger(kWebServer, QStringLiteral("Port"), webServerPort);

    // Goes through the same list as load(), so a kind added to kStoredKinds is both read and
    // written.
    for (ComType kind : kStoredKinds) {
        writeMatrixSet(kind);
    }

    EncryptIniFile& dev = *deviceSetting_;
    dev.writeBool(kSmallScreen, QStringLiteral("SmallScrVisible"), smallScrVisible);
    dev.writeBool(kBottomMonitor, QStringLiteral("BottomMonitor"), bottomMonitor);
    dev.writeInteger(kBottomMonitor, QStringLiteral("BottomMonitorCount"), bottomMonitorCount);
    for (int g = 0; g < kGroupCount; ++g) {
        const auto i = static_cast<size_t>(g);
        const QString sfx = indexSuffix(g);
        dev.writeString(kGroup, QStringLiteral("Name") + sfx, groupName[i]);
        dev.writeBool(kGroup, QStringLiteral("UseLogicScreenSize") + sfx, useLogicScreenSize[i]);
        dev.writeBool(kGroup, QStringLiteral("HideSubGroup") + sfx, hideSubGroup[i]);
        // With the option off the group's size entries are left as they are in the file, so the
        // last stored size is still there when the option is turned on again. Changes made to the
        // size fields meanwhile are not stored.
        if (useLogicScreenSize[i]) {
            dev.writeInteger(kLogic, QStringLiteral("FullWidth") + sfx, fullWidth[i]);
            dev.writeInteger(kLogic, QStringLiteral("FullHeight") + sfx, fullHeight[i]);
            dev.writeBool(kLogic, QStringLiteral("FullMode") + sfx, fullMode[i]);
        }
    }
    return true;
}

// Saves the fields and writes both files out, returning false if either write fails. failedFile,
// which may be null, is set only on failure.
bool IniSetting::saveNow(QString* failedFile) {
    // Both texts have to be taken before save() changes the file objects; they are what a failed
    // write goes back to.
    const QString settingBefore = setting_ ? setting_->ini().text() : QString();
    const QString deviceBefore = deviceSetting_ ? deviceSetting_->ini().text() : QString();
    save();
    bool ok = true;
    // Only a file with something to write is written: a failure names the file of the change.
    for (auto [f, before] : {std::pair{setting_.get(), &settingBefore},
                             std::pair{deviceSetting_.get(), &deviceBefore}}) {
        // The loop goes on after a failure, so the device file can be written even though the
        // common file was not. A false result therefore does not mean that neither file changed.
        if (f && f->holdsUnwrittenChanges() && !f->updateFileOrRestore(*before)) {
            // Testing ok keeps the first failure: when both writes fail, the common file is the
            // one named.
            if (failedFile && ok)
                *failedFile = f->fileName();
            ok = false;
        }
    }
    return ok;
}

// The caller passes a copy of the values taken before its edits. A reference to this object's own
// values would already hold the edits and restore nothing.
bool IniSetting::saveNowOrRestore(const IniSettingValues& before, QString* failedFile) {
    if (saveNow(failedFile))
        return true;
    // The cast limits the assignment to the value fields; the open file objects stay in place.
    static_cast<IniSettingValues&>(*this) = before;
    // Brings the file objects back in line with the restored fields, since a file whose write
    // succeeded still holds the new values. No second write is attempted here.
    save();
    return false;
}

void IniSetting::openDeviceSettings() {
    // The old object goes before the new one is opened, so two objects are not open on the same
    // path when the device has not changed.
    deviceSetting_.reset();
    // getDeviceConfigPath() creates the device folder when it is missing, so even loading settings
    // can leave a new folder behind.
    deviceSetting_ =
        openFile(resolveCaseInsensitive(getDeviceConfigPath(), QStringLiteral("Setting.ini")));
}

// Walks the enumeration from ctMatrixVga (1) to ctMatrixSDI2 (10), which relies on the video kinds
// being consecutive. Audio, at 11, lies just past the range and counts only on request.
bool IniSetting::hasValidMatrix(bool includeAudio) const {
    for (int k = toIndex(ComType::ctMatrixVga); k <= toIndex(ComType::ctMatrixSDI2); ++k) {
        if (matrixSet[static_cast<size_t>(k)].valid)
            return true;
    }
    return includeAudio && matrix(ComType::ctMatrixAudio).valid;
}

// Fills the wall layout fields from the caller's file, one section per group: "Option" for group
// 0, "Option1" for group 1. SupportGroup shares the section of group 0. load() does not call this,
// so the wall fields need a separate call.
void IniSetting::readWallOptions(const EncryptIniFile& f) {
    supportGroup = f.readBool(kOption, QStringLiteral("SupportGroup"), false);
    for (int g = 0; g < kGroupCount; ++g) {
        const auto i = static_cast<size_t>(g);
        const QString s = kOption + indexSuffix(g);
        // Line and column counts default to 2 and keep only the low 8 bits, so a stored 258 reads
        // as 2.
        const auto byte = [&](const char* key) {
            return static_cast<quint8>(f.readInteger(s, QString::fromLatin1(key), 2));
        };
        // Only group 0 is valid by default, so a file without entries describes a single wall of 2
        // lines by 2 columns with screens of 1024 by 768.
        groupValid[i] = f.readBool(s, QStringLiteral("GroupValid"), g == 0);
        scrLine[i] = byte("ScrLine");
        scrColumn[i] = byte("ScrColumn");
        scrSubLine[i] = byte("ScrSubLine");
        scrSubColumn[i] = byte("ScrSubColumn");
        scrWidth[i] = f.readInteger(s, QStringLiteral("ScrWidth"), 1024);
        scrHeight[i] = f.readInteger(s, QStringLiteral("ScrHeight"), 768);
        scrEdgeX[i] = f.readInteger(s, QStringLiteral("ScrEdgeX"), 0);
        scrEdgeY[i] = f.readInteger(s, QStringLiteral("ScrEdgeY"), 0);
    }
    // There is one rotation for all groups, and it is kept in the last group's section;
    // writeWallOptions() has to use the same place.
    scrRotate = static_cast<quint8>(
        f.readInteger(kOption + indexSuffix(kGroupCount - 1), QStringLiteral("ScrRotate"), 0));
}

// Writes the groups that are not valid too, so their layout survives until they are turned on
// again. Putting the file on disk is left to the caller.
void IniSetting::writeWallOptions(EncryptIniFile& f) const {
    f.writeBool(kOption, QStringLiteral("SupportGroup"), supportGroup);
    for (int g = 0; g < kGroupCount; ++g) {
        const auto i = static_cast<size_t>(g);
        const QString s = kOption + indexSuffix(g);
        f.writeBool(s, QStringLiteral("GroupValid"), groupValid[i]);
        f.writeInteger(s, QStringLiteral("ScrLine"), scrLine[i]);
        f.writeInteger(s, QStringLiteral("ScrColumn"), scrColumn[i]);
        f.writeInteger(s, QStringLiteral("ScrSubLine"), scrSubLine[i]);
        f.writeInteger(s, QStringLiteral("ScrSubColumn"), scrSubColumn[i]);
        f.writeInteger(s, QStringLiteral("ScrWidth"), scrWidth[i]);
        f.writeInteger(s, QStringLiteral("ScrHeight"), scrHeight[i]);
        f.writeInteger(s, QStringLiteral("ScrEdgeX"), scrEdgeX[i]);
        f.writeInteger(s, QStringLiteral("ScrEdgeY"), scrEdgeY[i]);
    }
    f.writeInteger(kOption + indexSuffix(kGroupCount - 1), QStringLiteral("ScrRotate"), scrRotate);
}

namespace {

// Returns the owning pointer by reference so that freeIniSetting() can empty it. It starts out
// null, and no IniSetting exists until getIniSetting() is called.
std::unique_ptr<IniSetting>& instance() {
    static std::unique_ptr<IniSetting> setting;
    return setting;
}

}  // namespace

// The object is stored before load() runs. No lock guards the creation, so callers on several
// threads must arrange the first call among themselves.
IniSetting& getIniSetting() {
    auto& s = instance();
    if (!s) {
        s = std::make_unique<IniSetting>();
        s->load();
    }
    return *s;
}

// Ends the life of the shared object without saving, so call saveNow() first if edits should last.
// References from getIniSetting() are invalid afterwards, and the next call builds and loads a new
// object.
void freeIniSetting() {
    instance().reset();
}

}  // namespace vx
