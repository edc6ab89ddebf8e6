#pragma once
// Identities of stored records: a GUID as upper-case text in braces (38 characters,
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"), as stored files hold them.

#include <QString>

namespace vx {

// A new random GUID in that form.
QString newGuidText();

}  // namespace vx
