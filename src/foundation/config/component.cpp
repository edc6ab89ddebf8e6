/*
 * Binds tag_ to its property; the condition captures this, so the table must not be used after the
 * component is gone.
 */
#include "foundation/config/component.h"

#include "foundation/config/property_table.h"

namespace vx {

void Component::declareProperties(PropertyTable& table) {
    table.add(QStringLiteral("Tag"), tag_).storedWhen([this] { return tag_ != 0; });
}

}  // namespace vx
