#include "main/startup/start_notices.h"

#include "foundation/app/data_root_lock.h"
#include "foundation/app/installed_layout.h"
#include "foundation/ui/prompt.h"

#include <cstdio>

namespace vx {

int refuseStart(const QString& reason) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, qPrintable(reason));
    showError(reason);
    return 1;
}

void warnReadOnlyDataRoot(const QString& root) {
    const QString text = dataRootReadOnlyText(root);
    std::fprintf(stderr, "%s: %s\n", kProgramName, qPrintable(text));
    showWarning(text);
}

}  // namespace vx
