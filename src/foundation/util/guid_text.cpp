/*
 * Creates random record identities, upper-cased because QUuid writes lower-case hex digits.
 */
#include "foundation/util/guid_text.h"

#include <QUuid>

namespace vx {

QString newGuidText() {
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

}  // namespace vx
