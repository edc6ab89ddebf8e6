/*
 * Runs a text through the edition's replacements, picked by the current language's LCID in one
 * function and the same for each language in the other.
 */
#include "foundation/lang/edition_texts.h"

#include "foundation/config/oem_config.h"
#include "foundation/delphi/comma_text.h"
#include "foundation/lang/lang_mgr.h"

namespace vx {

QString translateOEMText(const QString& text) {
    const int id = getLangManager().currentLanguageId();
    return getOEMConfig().translateText(id ? QString::number(id) : QStringLiteral("2052"), text);
}

QString applyModifyStrings(const QString& text) {
    QString out = text;
    for (const QString& pair : getOEMConfig().modifyStrings) {
        const QString from = nameOf(pair);
        // Replacing an empty old text would insert the new one between all characters.
        if (!from.isEmpty())
            out.replace(from, valueOf(pair), Qt::CaseSensitive);
    }
    return out;
}

}  // namespace vx
