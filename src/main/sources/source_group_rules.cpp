/*
 * Turns the connection facts into group visibility: the custom list and the fixed lists exclude
 * each other, and a restricted user gets no group shown.
 */
#include "main/sources/source_group_rules.h"

namespace vx {

SourceGroupVisibility sourceGroupVisibility(const SourceGroupFacts& f) {
    SourceGroupVisibility v;
    const bool allowed = !f.restrictedNormalUser;
    v.inputSrc = f.customTreeInUse && allowed;
    v.control = !f.customTreeInUse && allowed;
    if (f.supportVNC)
        v.vnc = !f.customTreeInUse && f.vncInputs && allowed && f.deviceKind != 3;
    if (f.supportDecoder)
        v.decoder = !f.customTreeInUse && f.decoderInputs && allowed;
    return v;
}

}  // namespace vx
