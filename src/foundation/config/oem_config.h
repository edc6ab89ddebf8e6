#pragma once
// The edition configuration: what differs between the editions of the console (names and
// about-box texts, logos, look, languages, feature switches, default matrix protocols,
// embedded matrix scripts and a backup package to import). Read once from
// "Config/Version.edt" beside the executable (XOR-wrapped; the plain form is accepted) into
// the process-wide instance; the console never writes it.
//
// Published properties are the members below, in file order; their initial values are the
// defaults. After loading, the switch rules of loaded() apply.

#include "foundation/config/data_component.h"
#include "foundation/config/matrix_script.h"
#include "foundation/config/picture.h"
#include "foundation/ini/ini_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace vx {

class OEMConfig : public DataComponent {
public:
    // Loads the background picture ("Back.jpg", "Back.jpeg", "Back.png", "Back.bmp" from the
    // data root; each one that loads replaces the previous, so the last wins).
    OEMConfig();

    bool valid = false;
    QString factory;
    QString copyright;
    QString appName;
    QString appTitle;
    QString appVer;
    QString extraInfo;
    QString webSite;
    QString contact;
    QString address;
    QString instDir;
    QString instName;
    bool useLogo = false;
    bool useIcon = false;
    Picture logo;
    Picture icon;
    bool showLogoInRibbonGroup = false;
    bool showLogoInBack = false;
    Picture logo2;
    int logo2Right = 10;
    int logo2Top = 10;
    int logo2Width = 200;
    int logo2Height = 0;
    bool office2003Style = false;
    bool outlookStyle = true;
    bool styleCZ = false;
    bool allowChangeSkin = false;
    QString skinName = QStringLiteral("Office2007Black");
    bool aboutShowIcon = false;
    bool channelVersion = false;
    bool allowChangeLang = true;
    bool useLangList = false;
    QStringList langList;
    QStringList modifyStrings;
    bool supportLocPlay = false;
    bool powerUserDefault = false;
    bool minUserPermit = false;
    bool fixMatrixScrMap = false;
    bool supportMatrixToWin = true;
    bool supportMatrixDirect = true;
    bool supportProject = true;
    bool supportMap = true;
    bool supportSceneList = false;
    bool supportSmallScr = true;
    bool supportInputSrc = true;
    bool supportSwitchUser = true;
    bool supportWin2000 = false;
    bool supportLargeScr = true;
    bool supportExtTools = true;
    bool supportChlFlag = true;
    bool supportDecoder = true;
    bool supportVNC = true;
    bool supportOldFlag = false;
    bool supportPreview = true;
    bool supportInputStatus = true;
    bool hideCombSetup = false;
    bool supportLargeScrModeOnly = false;
    bool useSoftScene = false;
    bool useLogicScreenSize = false;
    bool supportWndSwitchChl = false;
    bool hide4In1Mode = false;
    bool hideD1Mode = false;
    bool hideWndToolBar = false;
    bool simpleMatrixLink = false;
    bool useInputSrcCloseDlg = false;
    bool showMatrixInputIndex = false;
    bool alwaysCreateNewWndOnDrop = false;
    bool disableMatrixFactoryList = false;
    bool wndNoInfo = false;
    bool wndTypeColor = false;
    bool htmlBackBlue = false;
    bool importBackupData = false;
    bool showMatrixList = false;
    bool matrixMustCfg = false;
    bool defVGAEn = false;
    bool defVideoEn = false;
    bool defDVIEn = false;
    bool defHDMIEn = false;
    bool defSDIEn = false;
    bool defAudioEn = false;
    QString defVGAMatrix = QStringLiteral("Korvane");
    QString defVideoMatrix = QStringLiteral("Korvane");
    QString defDVIMatrix = QStringLiteral("Korvane");
    QString defHDMIMatrix = QStringLiteral("Korvane");
    QString defSDIMatrix = QStringLiteral("Korvane");
    QString defAudioMatrix = QStringLiteral("Korvane");
    QString defDecSrcFactory;
    bool disableDecSrcFactoryList = false;
    bool showLargeScrButton = false;
    QString largeScrPass;
    bool largeScrCustom = false;
    QStringList largeScrMap;
    bool networkServer = false;
    bool noHintIfConnectFailed = false;
    bool supportTimeSchedule = false;
    bool orvaskUserPermit = false;
    bool forbidMapShow = false;
    bool supportGroupPermit = false;

    // Not published.
    QByteArray backupData;          // the "BackupData" record: a backup package
    MatrixScriptMgr matrixScripts;  // the "MatrixScript" record
    Picture backPicture;

    // Stored text of ExtraLangInfo; setting it parses it as INI text.
    const QString& extraLangInfo() const { return extraLangInfo_; }
    void setExtraLangInfo(const QString& text);
    const QStringList& extraLangSections() const { return extraLangSections_; }
    const IniFile& extraLangIni() const { return extraLangIni_; }

    QString streamClassName() const override { return QStringLiteral("TOEMConfig"); }
    void declareProperties(PropertyTable& table) override;
    void loaded() override;

    // Factory is "brenholt", ignoring case.
    bool isBrenholt() const;
    // Logo2 when it holds a picture, else Logo when it does, else nullptr.
    const Picture* getLogoGraphic() const;
    // The background picture when there is one, else getLogoGraphic().
    const Picture* getBackGraphic() const;
    bool isLogoInRibbon() const;
    bool isBackGraphicShown() const;

    // Replaces every "{%S%}" (ignoring case) by the value of key `langId` (a decimal LCID;
    // "2052" without an active language) in section S of ExtraLangInfo, for each section S
    // in order whose value is not empty.
    QString translateText(const QString& langId, const QString& text) const;

protected:
    std::unique_ptr<DataComponent> makeBlank() const override;

private:
    struct WithoutBackPicture {};
    explicit OEMConfig(WithoutBackPicture);

    QString extraLangInfo_;
    QStringList extraLangSections_;
    IniFile extraLangIni_;
};

// The process-wide instance, created and loaded from appFile("Config/Version.edt") on first
// use.
OEMConfig& getOEMConfig();
// Frees the instance; the next request creates and loads it again.
void freeOEMConfig();

}  // namespace vx
