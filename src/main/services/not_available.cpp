/*
 * Registers the notice text on first use and shows it in an information box.
 */
#include "main/services/not_available.h"

#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"

#include <array>

namespace vx {
namespace {

constexpr std::array<RegisteredText, 1> kTexts{{
    {"SFeatureNotAvailable", u"该功能在当前版本中不可用。"},
}};

}  // namespace

QString featureNotAvailableText() {
    // The static's initialiser runs once, even with several threads calling, so the text is
    // registered before its first lookup.
    static const bool registered = [] {
        registerLanguageTexts(kTexts);
        return true;
    }();
    (void)registered;
    return resText("SFeatureNotAvailable");
}

void showFeatureNotAvailable(QWidget* parent) {
    showInformation(featureNotAvailableText(), parent);
}

}  // namespace vx
