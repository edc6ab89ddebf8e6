#include "foundation/lang/lang_mgr.h"

#include "foundation/app/data_root.h"
#include "foundation/app/file_io.h"
#include "foundation/delphi/comma_text.h"
#include "foundation/ini/scrambled_stream.h"
#include "foundation/lang/current_language.h"
#include "foundation/lang/resource_texts.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace vx {
namespace {

constexpr qint64 kMaxLanguageFile = qint64{16} * 1024 * 1024;
constexpr int kEnglish = 1033;
constexpr int kBuiltInLanguage = 2052;
// A language file with this many texts is a full one: the others beside it must hold nearly
// as many. (The console's own files hold thousands.)
constexpr qsizetype kFullLanguageTexts = 500;

// A language file taken whole: it parses and its last line is ended (a file cut short
// mostly ends inside a line).
std::optional<LanguageFile> wholeLanguageFile(const std::optional<QByteArray>& bytes) {
    if (!bytes || !decodeLanguageText(*bytes).endsWith(u'\n'))
        return std::nullopt;
    return LanguageFile::parse(*bytes);
}

}  // namespace

LangMgr::LangMgr(QObject* parent) : QObject(parent) {
    // Language files may be stored plain or scrambled.
    reader_ = [](const QString& path) -> std::optional<QByteArray> {
        const std::optional<QByteArray> bytes = readWholeFile(path, kMaxLanguageFile);
        return bytes ? decryptStream(*bytes, true, kMaxLanguageFile) : std::nullopt;
    };
}

void LangMgr::setLanguagePath(const QString& folder, const std::optional<QStringList>& allowed) {
    languages_.clear();
    refused_.clear();
    current_ = -1;
    file_.reset();
    QDir dir(folder);
    std::vector<qsizetype> sizes;  // the number of texts of each language listed
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path =
            resolveCaseInsensitive(sub.absoluteFilePath(), QStringLiteral("Veltrix.txt"));
        if (!QFileInfo(path).isFile())
            continue;
        const auto file = wholeLanguageFile(reader_(path));
        if (!file) {
            refused_ << path;
            continue;
        }
        languages_.push_back({file->id(), file->name(), path});
        sizes.push_back(file->size());
    }
    // A file cut at a line's end lacks the texts of its last part: far fewer than another
    // full language's (a file of an older console lacks only the few texts added since).
    const qsizetype fullest = sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
    for (size_t i = languages_.size(); i-- > 0;) {
        if (fullest >= kFullLanguageTexts && sizes[i] * 10 < fullest * 9) {
            refused_ << languages_[i].fileName;
            languages_.erase(languages_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (allowed) {
        for (size_t i = languages_.size(); i-- > 0;) {
            if (!allowed->contains(QString::number(languages_[i].id)))
                languages_.erase(languages_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

int LangMgr::indexOfLanguage(int id) const {
    for (size_t i = 0; i < languages_.size(); ++i) {
        if (languages_[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

int LangMgr::currentLanguageId() const {
    return current_ >= 0 ? languages_[current_].id : 0;
}

bool LangMgr::load(int index) {
    if (index < 0 || index >= static_cast<int>(languages_.size()))
        return false;
    auto file = wholeLanguageFile(reader_(languages_[index].fileName));
    if (!file)
        return false;
    file_ = std::move(file);
    current_ = index;
    translateRegisteredTexts();
    applyQtTranslations(languages_[index].id);
    return true;
}

void LangMgr::selectStartLanguage(int wanted) {
    int index = indexOfLanguage(wanted);
    if (index < 0)
        index = indexOfLanguage(kEnglish);
    if (index < 0 || !load(index))
        applyQtTranslations(kBuiltInLanguage);  // the built-in Chinese texts stay
}

bool LangMgr::setCurrentIndex(int index) {
    if (!load(index))
        return false;
    Q_EMIT languageChanged();
    return true;
}

void LangMgr::translateRegisteredTexts() {
    if (file_)
        resourceTexts().translate([this](const QString& name) { return translate(name); });
}

QString LangMgr::translate(const QString& key) const {
    if (!file_)
        return {};
    const QString text = file_->value(key);
    return text.isEmpty() ? text : applyModifyStrings(text);
}

QString LangMgr::defaultFont() const {
    return file_ ? file_->defaultFont() : QString();
}

QString LangMgr::applyModifyStrings(const QString& text) const {
    QString out = text;
    for (const QString& pair : modifyStrings_) {
        const QString from = nameOf(pair);
        if (!from.isEmpty())
            out.replace(from, valueOf(pair), Qt::CaseSensitive);
    }
    return out;
}

void registerLanguageTexts(std::span<const RegisteredText> texts) {
    resourceTexts().registerTexts(texts);
    getLangManager().translateRegisteredTexts();
}

LangMgr& getLangManager() {
    static LangMgr* manager = new LangMgr;
    return *manager;
}

}  // namespace vx
