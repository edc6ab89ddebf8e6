#pragma once
// The three lists of resource texts the console registers with the language manager at
// start, in registration order, with the built-in texts this module owns. A built-in text
// left empty belongs to the feature that shows it (it passes its text as the fallback of
// resText). The keyboard-mouse extender tool registers its own lists the same way.

#include "foundation/lang/resource_texts.h"

#include <span>

namespace vx {

std::span<const RegisteredText> constNames();        // the console's own texts (349)
std::span<const RegisteredText> packConstNames();    // component-pack texts (21)
std::span<const RegisteredText> deviceConstNames();  // codec, scene-cycle, log viewer (154)

}  // namespace vx
