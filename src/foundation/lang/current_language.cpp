/*
 * Maps between Qt locales and numeric language ids, stores the chosen id and starts or switches
 * the language manager with it. The id is kept in two stores: getCurLangID reads the application
 * settings and startupLanguageId the product settings, while setCurLangID writes both. The init
 * functions set the language folder before they select the start language. changeLanguage switches
 * first and stores the choice afterwards.
 */
#include "foundation/lang/current_language.h"

#include "foundation/app/data_root.h"
#include "foundation/app/refused_files.h"
#include "foundation/delphi/format_text.h"
#include "foundation/config/oem_config.h"
#include "foundation/lang/app_version.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/settings/app_reg_key.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>
#include <array>
#include <memory>

namespace vx {
namespace {

const QString kCurrentLangKey = QStringLiteral("Option/CurrentLangID");
const QString kLastLangKey = QStringLiteral("Option/LastLangID");

struct LocaleId {
    QLocale::Language language;
    QLocale::Territory territory;  // AnyTerritory: the language's main one
    int lcid;
};

// The order matters, because lcidOfLocale takes the first match: rows with a territory must stand
// before the AnyTerritory row of their language. Chinese for Taiwan gives 1028, while Chinese for
// China matches none of the four territory rows and ends at 2052.
constexpr std::array<LocaleId, 22> kLocales{{
    {QLocale::Chinese, QLocale::Taiwan, 1028},
    {QLocale::Chinese, QLocale::HongKong, 3076},
    {QLocale::Chinese, QLocale::Macau, 5124},
    {QLocale::Chinese, QLocale::Singapore, 4100},
    {QLocale::Chinese, QLocale::AnyTerritory, 2052},
    {QLocale::English, QLocale::UnitedKingdom, 2057},
    {QLocale::English, QLocale::AnyTerritory, 1033},
    {QLocale::German, QLocale::AnyTerritory, 1031},
    {QLocale::French, QLocale::AnyTerritory, 1036},
    {QLocale::Spanish, QLocale::AnyTerritory, 3082},
    {QLocale::Italian, QLocale::AnyTerritory, 1040},
    {QLocale::Portuguese, QLocale::Brazil, 1046},
    {QLocale::Portuguese, QLocale::AnyTerritory, 2070},
    {QLocale::Russian, QLocale::AnyTerritory, 1049},
    {QLocale::Japanese, QLocale::AnyTerritory, 1041},
    {QLocale::Korean, QLocale::AnyTerritory, 1042},
    {QLocale::Arabic, QLocale::AnyTerritory, 1025},
    {QLocale::Thai, QLocale::AnyTerritory, 1054},
    {QLocale::Vietnamese, QLocale::AnyTerritory, 1066},
    {QLocale::Turkish, QLocale::AnyTerritory, 1055},
    {QLocale::Polish, QLocale::AnyTerritory, 1045},
    {QLocale::Dutch, QLocale::AnyTerritory, 1043},
}};

}  // namespace

int lcidOfLocale(const QLocale& locale) {
    for (const LocaleId& l : kLocales) {
        if (l.language == locale.language() &&
            (l.territory == QLocale::AnyTerritory || l.territory == locale.territory()))
            return l.lcid;
    }
    // A language outside the table counts as 1033, the general English row.
    return 1033;
}

// An id outside the table gives the C locale, which applyQtTranslations and isChineseLanguage rely
// on to tell it from a known language.
QLocale localeOfLcid(int lcid) {
    for (const LocaleId& l : kLocales) {
        if (l.lcid == lcid)
            return QLocale(l.language, l.territory);
    }
    return QLocale::c();
}

void applyQtTranslations(int lcid) {
    if (!QCoreApplication::instance())
        return;
    // Holds the installed translator between calls, so that a switch takes out the previous one
    // and two languages never overlap.
    static QTranslator* installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    const QLocale locale = localeOfLcid(lcid);
    // Qt's own texts are English in the source, so English needs no translator; the C locale
    // stands for an unknown id.
    if (locale.language() == QLocale::C || locale.language() == QLocale::English)
        return;
    auto translator = std::make_unique<QTranslator>();
    // When no translation loads, the unique_ptr frees the object and `installed` stays null, which
    // leaves Qt's built-in English texts showing.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    installed = translator.release();
    QCoreApplication::installTranslator(installed);
}

int getCurLangID() {
    const auto settings = openAppSettings();
    bool ok = false;
    const int id = settings->value(kCurrentLangKey).toInt(&ok);
    // A missing or non-numeric setting makes `ok` false and falls back to the system's language. A
    // stored 0 is returned as it is, unlike in startupLanguageId.
    return ok ? id : lcidOfLocale(QLocale::system());
}

// Returns the file name of the first store that reports an error, or an empty string when both
// took the value. The second store is written even if the first one fails.
QString setCurLangID(int lcid) {
    const auto settings = openAppSettings();
    settings->setValue(kCurrentLangKey, lcid);
    // setValue only changes the value in memory; the sync brings a write error into status(),
    // which is checked below.
    settings->sync();
    const auto product = openProductSettings();
    product->setValue(kLastLangKey, lcid);
    product->sync();
    for (const QSettings* s : {settings.get(), product.get()}) {
        if (s->status() != QSettings::NoError)
            return s->fileName();
    }
    return {};
}

int startupLanguageId() {
    const auto product = openProductSettings();
    bool ok = false;
    const int id = product->value(kLastLangKey).toInt(&ok);
    return ok && id > 0 ? id : lcidOfLocale(QLocale::system());
}

bool isChineseLanguage(int lcid) {
    return localeOfLcid(lcid).language() == QLocale::Chinese;
}

void initLanguages() {
    const OEMConfig& edition = getOEMConfig();
    LangMgr& manager = getLangManager();
    manager.setModifyStrings(edition.modifyStrings);
    // nullopt means no list was given, which is kept apart from a list that is empty.
    manager.setLanguagePath(
        appFile(QStringLiteral("Lang")),
        edition.useLangList ? std::optional<QStringList>(edition.langList) : std::nullopt);
    manager.selectStartLanguage(getCurLangID());
    loadAppVersion();
}

// Unlike initLanguages it uses no edition settings, does not load the version text and takes the
// language from the product settings.
void initLanguagesFrom(const QString& langFolder) {
    LangMgr& manager = getLangManager();
    manager.setLanguagePath(langFolder, std::nullopt);
    manager.selectStartLanguage(startupLanguageId());
}

bool changeLanguage(int index) {
    LangMgr& manager = getLangManager();
    // A refused index returns before anything is stored, so the saved choice stays as it was.
    if (!manager.setCurrentIndex(index))
        return false;
    // The switch holds for this run; a choice that cannot be stored is told, in the language
    // chosen, since the next start shows the previous one.
    const QString notStored = setCurLangID(manager.currentLanguageId());
    if (!notStored.isEmpty())
        refusedFileNotices().addNote(
            delphiFormat(resText("SLanguageChoiceNotKept"), {QDir::toNativeSeparators(notStored)}));
    return true;
}

}  // namespace vx
