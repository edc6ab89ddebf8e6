/*
 * Converts scene ids and names between the forms used on screen, in files and in input. A name
 * equal to the current default is stored as a mark and spelt out again when shown, so it follows a
 * change of language. Text from outside is either parsed strictly or stripped.
 */
#include "scenes/scene_terms.h"

#include "foundation/delphi/format_text.h"
#include "foundation/lang/lang_mgr.h"

namespace vx::scene {

namespace {

constexpr RegisteredText kSceneTermTexts[] = {
    {"SSceneDefaultName", u"场景%d"},
};

}  // namespace

std::span<const RegisteredText> sceneTermTexts() {
    return kSceneTermTexts;
}

QString groupSuffix(int group) {
    return group <= 0 ? QString() : QString::number(group);
}

QString defaultSceneName(int id) {
    // Registration runs once, on the first call, and has to precede the lookup below.
    static const bool registered = [] {
        registerLanguageTexts(kSceneTermTexts);
        return true;
    }();
    (void)registered;
    return delphiFormat(resText("SSceneDefaultName"), {id});
}

QString storedSceneName(int id, const QString& name) {
    return name == defaultSceneName(id) ? QStringLiteral("_") : name;
}

QString shownSceneName(int id, const QString& stored) {
    return stored == u"_" ? defaultSceneName(id) : stored;
}

std::optional<int> parseSceneId(const QString& text) {
    // Three characters at most keep the sum below 1000, so it cannot overflow. "007" gives 7,
    // while "000" and "256" fail the range check.
    if (text.isEmpty() || text.size() > 3)
        return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (!isValidSceneId(value))
        return std::nullopt;
    return value;
}

QString cleanSceneName(const QString& name) {
    static const QString removed = QStringLiteral("/\\:*?\"<>|[]{}");
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            removed.contains(c))
            continue;
        out += c;
    }
    // Trimming comes last so that blanks laid bare by a removed character go too: "/ a" gives "a".
    // The result may be empty.
    return out.trimmed();
}

}  // namespace vx::scene
