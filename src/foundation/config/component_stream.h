#pragma once
// The component stream: "TPF0", an optional flag byte (read only), the class name and the
// object name as short strings, the property records, the end of the property list and the
// end of the (always empty) child list.

#include "foundation/config/component.h"
#include "foundation/config/component_reader.h"

#include <QByteArray>
#include <QByteArrayView>

namespace vx {

QByteArray writeComponentStream(const Component& component);

// Reads a component stream into an existing object: the class name is not checked, the
// object name is taken, unknown properties are skipped, and `loaded()` runs at the end.
// Properties read before a failure keep their new values. Throws ComponentStreamError.
void readComponentStream(ComponentReader& reader, Component& component);
// The same, false on any failure.
bool readComponentStream(QByteArrayView data, Component& component);

}  // namespace vx
