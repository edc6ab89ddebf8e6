// The embedded browser must be prepared before the test program makes its QApplication.
#include "maps/web/map_scheme.h"

namespace {

const bool webEnginePreparedForMapTests = [] {
    vx::maps::prepareWebEngine();
    return true;
}();

}  // namespace
