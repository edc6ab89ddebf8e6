#pragma once
// The language manager: the languages found below the language folder, the current one, and
// the switch between them. Switching loads the language's file, translates every registered
// resource text again and raises languageChanged, which every open translatable form and the
// main window listen to. With no language at all the console keeps its built-in Chinese
// texts.
//
// Language folder: "Lang" below the data root; every sub-folder holding "Veltrix.txt" whose
// file is a language file is one language (the folder's name carries no meaning).

#include "foundation/lang/language_file.h"
#include "foundation/lang/resource_texts.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace vx {

struct LanguageInfo {
    int id = 0;  // LCID
    QString name;
    QString fileName;
};

class LangMgr : public QObject {
    Q_OBJECT
public:
    // Reads a language file's plain bytes (scrambled files decoded); nullopt when unreadable.
    using FileReader = std::function<std::optional<QByteArray>(const QString& path)>;

    explicit LangMgr(QObject* parent = nullptr);

    void setFileReader(FileReader reader) { reader_ = std::move(reader); }
    // Lists the languages of `folder`, dropping those whose LCID is not in `allowed` when
    // that is given. Clears the current language.
    void setLanguagePath(const QString& folder,
                         const std::optional<QStringList>& allowed = std::nullopt);
    // Replacements applied to every translated text (form texts and resource texts), each
    // "old=new" pair in order, letter case significant.
    void setModifyStrings(const QStringList& pairs) { modifyStrings_ = pairs; }

    const std::vector<LanguageInfo>& languages() const { return languages_; }
    // The language files the last listing found and did not offer, each taken whole or not at
    // all: not a language file, cut short (its last line not ended), or holding fewer than
    // nine in ten of the texts of a full language beside it.
    const QStringList& refusedFiles() const { return refused_; }
    int indexOfLanguage(int id) const;
    int currentIndex() const { return current_; }
    // The current language's LCID; 0 when none is current.
    int currentLanguageId() const;

    // Chooses the start language: `wanted`, else 1033, else none; translates the registered
    // texts. No signal: nothing is open yet.
    void selectStartLanguage(int wanted);
    // Switches the language; false (nothing changes) for a bad index or an unreadable file.
    bool setCurrentIndex(int index);

    // The current language's text for a key after the edition's replacements; empty when no
    // language is current or the key is missing.
    QString translate(const QString& key) const;
    // The current language's default font description; empty when none.
    QString defaultFont() const;

    // Translates every registered resource text into the current language again (after
    // more names were registered).
    void translateRegisteredTexts();

    // Applies the edition's replacements to a text.
    QString applyModifyStrings(const QString& text) const;

Q_SIGNALS:
    void languageChanged();

private:
    bool load(int index);

    FileReader reader_;
    std::vector<LanguageInfo> languages_;
    QStringList refused_;
    int current_ = -1;
    std::optional<LanguageFile> file_;
    QStringList modifyStrings_;
};

// The process-wide manager; created on first use (languages are listed by initLanguages).
LangMgr& getLangManager();

// Registers a further list of resource texts (the keyboard-mouse extender tool registers its
// two lists this way at start) and translates all registered texts again.
void registerLanguageTexts(std::span<const RegisteredText> texts);

}  // namespace vx
