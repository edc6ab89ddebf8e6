/*
 * Accepts an EDID text only at exactly 256 or 512 hex digits, so blanks or line breaks between the
 * digits refuse it.
 */
#include "settings/edid_data.h"

#include "foundation/text/hex_digits.h"
#include "settings/ctrlset_texts.h"

namespace vx {

bool isEdidHex(const QString& hex) {
    if (hex.size() != 2 * kEdidBlockBytes && hex.size() != 4 * kEdidBlockBytes)
        return false;
    for (QChar c : hex) {
        if (hexDigitValue(c) < 0)
            return false;
    }
    return true;
}

QString edidRefusedText() {
    return ctrlset::text("SEdidBadFile");
}

}  // namespace vx
