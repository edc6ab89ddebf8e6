/*
 * Translates a log row's tag and content by running a table of keyword and text-name pairs over
 * them, one replacement pass per pair. Each pass works on the result of the one before, so the
 * table order decides the outcome, and words without an entry stay as stored.
 */
#include "foundation/oplog/log_localize.h"

#include "foundation/lang/resource_texts.h"

#include <array>
#include <utility>

namespace vx {
namespace {

using Pair = std::pair<const char16_t*, const char*>;

// LoadSceneFromDevice must stay ahead of LoadScene: otherwise the shorter word would be replaced
// first and leave "FromDevice" standing behind its text.
constexpr std::array<Pair, 15> kActions{{
    {u"Login", "SLog_Login"},
    {u"Logout", "SLog_Logout"},
    {u"WindowCreate", "SLog_WindowCreate"},
    {u"WindowCloseAll", "SLog_WindowCloseAll"},
    {u"WindowMove", "SLog_WindowMove"},
    {u"SaveScene", "SLog_SaveScene"},
    {u"CallScene", "SLog_CallScene"},
    {u"SwitchUser", "SLog_SwitchUser"},
    {u"LoadSceneFromDevice", "SLog_LoadSceneFromDevice"},
    {u"LoadScene", "SLog_LoadScene"},
    {u"WindowClose", "SLog_WindowClose"},
    {u"Plan", "SLog_Plan"},
    {u"Matrix", "SLog_Matrix"},
    {u"CustomCommand", "SLog_CustomCommand"},
    {u"Network", "SLog_Network"},
}};

constexpr std::array<Pair, 13> kContent{{
    {u"Login", "SLog_Login"},
    {u"Logout", "SLog_Logout"},
    {u"User", "SLog_User"},
    {u"Group", "SLog_Group"},
    {u"WndId", "SLog_WndId"},
    {u"Caption", "SLog_Caption"},
    {u"SubChannel", "SLog_SubChannel"},
    {u"Channel", "SLog_Channel"},
    {u"Left", "SLog_Left"},
    {u"Top", "SLog_Top"},
    {u"Width", "SLog_Width"},
    {u"Height", "SLog_Height"},
    {u"SceneId", "SLog_SceneId"},
}};

template <size_t N>
QString localise(QString text, const std::array<Pair, N>& table) {
    // `text` came in by value, so replacing in place leaves the caller's string as it was.
    for (const auto& [word, name] : table)
        text.replace(QString::fromUtf16(word), resText(name), Qt::CaseInsensitive);
    return text;
}

}  // namespace

QString localiseLogAction(const QString& action) {
    return localise(action, kActions);
}

QString localiseLogContent(const QString& content) {
    return localise(content, kContent);
}

}  // namespace vx
