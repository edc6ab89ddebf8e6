#pragma once
// Terms every scene operation shares: wall groups 0..3, controller scene ids 1..255 (0 is
// the windows the controller shows now), the default scene name, the group suffix of
// folders and sections, and the reduction of names and ids that come from outside (the
// operator, the controller, sync files) to values that cannot leave the scene folders.

#include "foundation/lang/resource_texts.h"

#include <QString>
#include <optional>
#include <span>

namespace vx::scene {

inline constexpr int kGroupCount = 4;
inline constexpr int kMaxSceneId = 255;

constexpr bool isValidGroup(int group) {
    return group >= 0 && group < kGroupCount;
}
constexpr bool isValidSceneId(int id) {
    return id >= 1 && id <= kMaxSceneId;
}

// "" for group 0, else "1", "2" or "3".
QString groupSuffix(int group);
// "场景" followed by the id, in the current language ("Scene 2" in English). Names stored
// in files keep whatever text they were stored with.
QString defaultSceneName(int id);
// The registered texts of these terms (for the language files).
std::span<const RegisteredText> sceneTermTexts();
// The stored form of a name: "_" for the default name of its id (in the current language),
// else the name.
QString storedSceneName(int id, const QString& name);
// The name a stored value stands for ("_" spelt out).
QString shownSceneName(int id, const QString& stored);

// A scene id from text: decimal 1..255 only; nullopt otherwise (path pieces, signs, blanks
// and larger numbers included).
std::optional<int> parseSceneId(const QString& text);

// A scene name as it may be stored and shown: path separators, control characters, "<",
// ">", quotes, wildcards and brackets removed, blanks at both ends trimmed.
QString cleanSceneName(const QString& name);

}  // namespace vx::scene
