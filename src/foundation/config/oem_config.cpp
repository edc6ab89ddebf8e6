/*
 * Holds the edition settings: registers them under their file keys, adjusts switches that depend
 * on each other after a load, chooses which logo or background is shown and fills placeholders in
 * texts. getOEMConfig() creates the single instance, whose constructor picks up a background
 * picture from disk, and then loads the edition file into it. Language texts arrive as one INI
 * string that is parsed when the property is set, and translateText() later reads from the parsed
 * form. A mutex guards creation and release of the instance, not the use of its members.
 */
#include "foundation/config/oem_config.h"

#include "foundation/app/data_root.h"
#include "foundation/config/property_table.h"

#include <QMutex>
#include <memory>

namespace vx {
namespace {

// QMutex is not recursive by default, and the first load runs while it is held, so nothing in the
// constructor or the load may call getOEMConfig().
QMutex gOemMutex;
std::unique_ptr<OEMConfig> gOemInstance;

}  // namespace

// The tag selects construction without the disk search for a background picture, which an object
// made only to try a stream does not need.
OEMConfig::OEMConfig(WithoutBackPicture) : DataComponent(FileWrapping::Xor) {}

std::unique_ptr<DataComponent> OEMConfig::makeBlank() const {
    // Plain new is used because the tagged constructor is private and std::make_unique could not
    // call it.
    return std::unique_ptr<DataComponent>(new OEMConfig(WithoutBackPicture{}));
}

OEMConfig::OEMConfig() : DataComponent(FileWrapping::Xor) {
    // The loop has no early exit: with both Back.jpg and Back.png present, the PNG replaces the
    // JPEG. A candidate that does not load leaves the earlier picture in place.
    for (const char* name : {"Back.jpg", "Back.jpeg", "Back.png", "Back.bmp"}) {
        const QString path = appFile(QString::fromLatin1(name));
        if (auto picture = Picture::loadFromFile(path))
            backPicture = std::move(*picture);
    }
}

// Each quoted name is a key in the edition file and is matched as written, so a member can be
// renamed freely but its key cannot without losing the value in existing files. A new property
// needs a default that suits files that lack its key.
void OEMConfig::declareProperties(PropertyTable& t) {
    DataComponent::declareProperties(t);
    t.add(QStringLiteral("Valid"), valid);
    t.add(QStringLiteral("Factory"), factory);
    t.add(QStringLiteral("Copyright"), copyright);
    t.add(QStringLiteral("AppName"), appName);
    t.add(QStringLiteral("AppTitle"), appTitle);
    t.add(QStringLiteral("AppVer"), appVer);
    t.add(QStringLiteral("ExtraInfo"), extraInfo);
    t.add(QStringLiteral("WebSite"), webSite);
    t.add(QStringLiteral("Contact"), contact);
    t.add(QStringLiteral("Address"), address);
    t.add(QStringLiteral("InstDir"), instDir);
    t.add(QStringLiteral("InstName"), instName);
    t.add(QStringLiteral("UseLogo"), useLogo);
    t.add(QStringLiteral("UseIcon"), useIcon);
    t.add(QStringLiteral("Logo"), logo);
    t.add(QStringLiteral("Icon"), icon);
    t.add(QStringLiteral("ShowLogoInRibbonGroup"), showLogoInRibbonGroup);
    t.add(QStringLiteral("ShowLogoInBack"), showLogoInBack);
    t.add(QStringLiteral("Logo2"), logo2);
    t.add(QStringLiteral("Logo2Right"), logo2Right);
    t.add(QStringLiteral("Logo2Top"), logo2Top);
    t.add(QStringLiteral("Logo2Width"), logo2Width);
    t.add(QStringLiteral("Logo2Height"), logo2Height);
    t.add(QStringLiteral("Office2003Style"), office2003Style);
    t.add(QStringLiteral("OutlookStyle"), outlookStyle);
    t.add(QStringLiteral("StyleCZ"), styleCZ);
    t.add(QStringLiteral("AllowChangeSkin"), allowChangeSkin);
    t.add(QStringLiteral("SkinName"), skinName);
    t.add(QStringLiteral("AboutShowIcon"), aboutShowIcon);
    t.add(QStringLiteral("ChannelVersion"), channelVersion);
    t.add(QStringLiteral("AllowChangeLang"), allowChangeLang);
    t.add(QStringLiteral("UseLangList"), useLangList);
    t.add(QStringLiteral("LangList"), langList);
    t.add(QStringLiteral("ModifyStrings"), modifyStrings);
    // This one goes through the setter instead of binding the member, so that reading the file
    // also refreshes the parsed INI and the section list.
    t.add(
        QStringLiteral("ExtraLangInfo"), [this] { return extraLangInfo_; },
        [this](const QString& v) { setExtraLangInfo(v); });
    t.add(QStringLiteral("SupportLocPlay"), supportLocPlay);
    t.add(QStringLiteral("PowerUserDefault"), powerUserDefault);
    t.add(QStringLiteral("MinUserPermit"), minUserPermit);
    t.add(QStringLiteral("FixMatrixScrMap"), fixMatrixScrMap);
    t.add(QStringLiteral("SupportMatrixToWin"), supportMatrixToWin);
    t.add(QStringLiteral("SupportMatrixDirect"), supportMatrixDirect);
    t.add(QStringLiteral("SupportProject"), supportProject);
    t.add(QStringLiteral("SupportMap"), supportMap);
    t.add(QStringLiteral("SupportSceneList"), supportSceneList);
    t.add(QStringLiteral("SupportSmallScr"), supportSmallScr);
    t.add(QStringLiteral("SupportInputSrc"), supportInputSrc);
    t.add(QStringLiteral("SupportSwitchUser"), supportSwitchUser);
    t.add(QStringLiteral("SupportWin2000"), supportWin2000);
    t.add(QStringLiteral("SupportLargeScr"), supportLargeScr);
    t.add(QStringLiteral("SupportExtTools"), supportExtTools);
    t.add(QStringLiteral("SupportChlFlag"), supportChlFlag);
    t.add(QStringLiteral("SupportDecoder"), supportDecoder);
    t.add(QStringLiteral("SupportVNC"), supportVNC);
    t.add(QStringLiteral("SupportOldFlag"), supportOldFlag);
    t.add(QStringLiteral("SupportPreview"), supportPreview);
    t.add(QStringLiteral("SupportInputStatus"), supportInputStatus);
    t.add(QStringLiteral("HideCombSetup"), hideCombSetup);
    t.add(QStringLiteral("SupportLargeScrModeOnly"), supportLargeScrModeOnly);
    t.add(QStringLiteral("UseSoftScene"), useSoftScene);
    t.add(QStringLiteral("UseLogicScreenSize"), useLogicScreenSize);
    t.add(QStringLiteral("SupportWndSwitchChl"), supportWndSwitchChl);
    t.add(QStringLiteral("Hide4In1Mode"), hide4In1Mode);
    t.add(QStringLiteral("HideD1Mode"), hideD1Mode);
    t.add(QStringLiteral("HideWndToolBar"), hideWndToolBar);
    t.add(QStringLiteral("SimpleMatrixLink"), simpleMatrixLink);
    t.add(QStringLiteral("UseInputSrcCloseDlg"), useInputSrcCloseDlg);
    t.add(QStringLiteral("ShowMatrixInputIndex"), showMatrixInputIndex);
    t.add(QStringLiteral("AlwaysCreateNewWndOnDrop"), alwaysCreateNewWndOnDrop);
    t.add(QStringLiteral("DisableMatrixFactoryList"), disableMatrixFactoryList);
    t.add(QStringLiteral("WndNoInfo"), wndNoInfo);
    t.add(QStringLiteral("WndTypeColor"), wndTypeColor);
    t.add(QStringLiteral("HtmlBackBlue"), htmlBackBlue);
    t.add(QStringLiteral("ImportBackupData"), importBackupData);
    t.add(QStringLiteral("ShowMatrixList"), showMatrixList);
    t.add(QStringLiteral("MatrixMustCfg"), matrixMustCfg);
    t.add(QStringLiteral("DefVGAEn"), defVGAEn);
    t.add(QStringLiteral("DefVideoEn"), defVideoEn);
    t.add(QStringLiteral("DefDVIEn"), defDVIEn);
    t.add(QStringLiteral("DefHDMIEn"), defHDMIEn);
    t.add(QStringLiteral("DefSDIEn"), defSDIEn);
    t.add(QStringLiteral("DefAudioEn"), defAudioEn);
    t.add(QStringLiteral("DefVGAMatrix"), defVGAMatrix);
    t.add(QStringLiteral("DefVideoMatrix"), defVideoMatrix);
    t.add(QStringLiteral("DefDVIMatrix"), defDVIMatrix);
    t.add(QStringLiteral("DefHDMIMatrix"), defHDMIMatrix);
    t.add(QStringLiteral("DefSDIMatrix"), defSDIMatrix);
    t.add(QStringLiteral("DefAudioMatrix"), defAudioMatrix);
    t.add(QStringLiteral("DefDecSrcFactory"), defDecSrcFactory);
    t.add(QStringLiteral("DisableDecSrcFactoryList"), disableDecSrcFactoryList);
    t.add(QStringLiteral("ShowLargeScrButton"), showLargeScrButton);
    t.add(QStringLiteral("LargeScrPass"), largeScrPass);
    t.add(QStringLiteral("LargeScrCustom"), largeScrCustom);
    t.add(QStringLiteral("LargeScrMap"), largeScrMap);
    t.add(QStringLiteral("NetworkServer"), networkServer);
    t.add(QStringLiteral("NoHintIfConnectFailed"), noHintIfConnectFailed);
    t.add(QStringLiteral("SupportTimeSchedule"), supportTimeSchedule);
    t.add(QStringLiteral("OrvaskUserPermit"), orvaskUserPermit);
    t.add(QStringLiteral("ForbidMapShow"), forbidMapShow);
    t.add(QStringLiteral("SupportGroupPermit"), supportGroupPermit);
    t.addData(
        QStringLiteral("BackupData"),
        [this]() -> std::optional<QByteArray> {
            // An empty package is given as no value at all, not as data of length zero.
            if (backupData.isEmpty())
                return std::nullopt;
            return backupData;
        },
        [this](QByteArray bytes) { backupData = std::move(bytes); });
    // The scripts travel as a nested record: the holder's own encoded stream is stored as the
    // bytes of this property.
    t.addData(
        QStringLiteral("MatrixScript"),
        [this]() -> std::optional<QByteArray> { return matrixScripts.saveToStream(); },
        [this](QByteArray bytes) {
            // A stream that does not load leaves the scripts as they were.
            MatrixScriptMgr loaded;
            if (loaded.loadFromStream(bytes))
                matrixScripts.assign(loaded);
        });
}

// Applies the rules between switches once the properties are read. The order matters, because a
// later rule overrides an earlier one: with channelVersion and supportLocPlay both set,
// supportDecoder is first cleared and then set again, while supportVNC stays off.
void OEMConfig::loaded() {
    if (channelVersion) {
        supportVNC = false;
        supportDecoder = false;
    }
    // The map needs project support, so either switch is enough to turn it off, whatever
    // SupportMap says in the file.
    if (!supportProject || forbidMapShow)
        supportMap = false;
    if (simpleMatrixLink)
        supportInputSrc = false;
    if (supportLocPlay)
        supportDecoder = true;
    if (supportGroupPermit)
        supportSmallScr = false;
}

// Keeps the raw text, the parsed INI and the section list in step. The sections are taken last
// because they come from the text just parsed.
void OEMConfig::setExtraLangInfo(const QString& text) {
    extraLangInfo_ = text;
    extraLangIni_.setText(text);
    extraLangSections_ = extraLangIni_.sections();
}

bool OEMConfig::isBrenholt() const {
    return factory.compare(u"brenholt", Qt::CaseInsensitive) == 0;
}

// The pointer refers to a member of this object, so it must not be used after the object is freed
// or the picture replaced.
const Picture* OEMConfig::getLogoGraphic() const {
    if (!logo2.isEmpty())
        return &logo2;
    if (!logo.isEmpty())
        return &logo;
    return nullptr;
}

const Picture* OEMConfig::getBackGraphic() const {
    return backPicture.isEmpty() ? getLogoGraphic() : &backPicture;
}

// With showLogoInRibbonGroup set, showLogoInBack decides the place of the logo: off puts it in the
// ribbon, on puts it in the background.
bool OEMConfig::isLogoInRibbon() const {
    return showLogoInRibbonGroup && !showLogoInBack && getLogoGraphic() != nullptr;
}

bool OEMConfig::isBackGraphicShown() const {
    // A background picture from disk is shown whatever the flags say. The second part is reached
    // only without one, so getBackGraphic() then amounts to the logo.
    return !backPicture.isEmpty() ||
           (showLogoInRibbonGroup && showLogoInBack && getBackGraphic() != nullptr);
}

// For example, in "Call {%tel%}" open is 5 and close is 10, so the name is the 3 characters from
// 7, "tel". With the value "123" the output becomes "Call 123" and the search resumes at 12, the
// end of the text.
QString OEMConfig::translateText(const QString& langId, const QString& text) const {
    // One pass: every "{%name%}" whose name is a section with a text for the language is
    // replaced; a "{%" without a known name stays and the search goes on after it, so
    // "{%a {%tel%}" still finds "{%tel%}". Replacements are not searched again.
    if (!text.contains(u"{%"))
        return text;
    QString out;
    out.reserve(text.size());
    const QStringView rest(text);
    qsizetype pos = 0;
    while (pos < rest.size()) {
        const qsizetype open = rest.indexOf(u"{%", pos);
        if (open < 0)
            break;
        // The search starts behind the opening mark so that the percent sign in "{%}" cannot serve
        // as both opening and closing.
        const qsizetype close = rest.indexOf(u"%}", open + 2);
        // No closing mark from here on means none for a later opening either, so the remaining
        // text is copied unchanged below.
        if (close < 0)
            break;
        out += rest.mid(pos, open - pos);
        const QString name = rest.mid(open + 2, close - open - 2).toString();
        const QString value = extraLangIni_.readString(name, langId);
        if (!value.isEmpty()) {
            out += value;
            pos = close + 2;
        } else {
            out += u"{%";
            // Only the two characters of the mark are passed over, not the whole name, since
            // another placeholder may begin inside it. The position still advances each round, so
            // the loop ends.
            pos = open + 2;
        }
    }
    // Copies what follows the last placeholder; after a break this includes the unmatched opening
    // mark.
    out += rest.mid(pos);
    return out;
}

// The lock makes threads that arrive together on first use share one object, and none of them gets
// it before its load has finished. It is released on return, so the reference itself is not
// protected.
OEMConfig& getOEMConfig() {
    QMutexLocker lock(&gOemMutex);
    if (!gOemInstance) {
        gOemInstance = std::make_unique<OEMConfig>();
        // A missing file is not an error here: the instance then runs on its defaults.
        gOemInstance->loadFromFile(appFile(QStringLiteral("Config/Version.edt")));
    }
    return *gOemInstance;
}

// References from getOEMConfig() end here, as do the logo and background pointers taken from the
// instance.
void freeOEMConfig() {
    QMutexLocker lock(&gOemMutex);
    gOemInstance.reset();
}

}  // namespace vx
