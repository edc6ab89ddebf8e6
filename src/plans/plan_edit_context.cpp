#include "plans/plan_edit_context.h"

#include "drivers/matrix/matrix_dialogs.h"

#include <algorithm>

namespace vx::plans {

bool PlanEditContext::hasDecoderInputs() const {
    const std::vector<PlanInput> all = inputs();
    return std::any_of(all.begin(), all.end(), [](const PlanInput& i) { return i.netDecoder; });
}

bool PlanEditContext::hasVNCInputs() const {
    const std::vector<PlanInput> all = inputs();
    return std::any_of(all.begin(), all.end(), [](const PlanInput& i) { return i.vnc; });
}

QIcon PlanEditContext::inputImage(int) const {
    return {};
}

QIcon PlanEditContext::buttonImage(int) const {
    return {};
}

bool PlanEditContext::editMatrixSceneLines(QStringList& lines, QWidget* parent) const {
    return matrix::showMatrixSceneEdit(lines, parent);
}

}  // namespace vx::plans
