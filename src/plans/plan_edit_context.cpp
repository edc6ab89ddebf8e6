/*
 * Supplies the input tests the plan dialogs share and the default answers of PlanEditContext. The
 * two input queries are built on the context's own channels(), so an implementation gets them from
 * its list unless it overrides them.
 */
#include "plans/plan_edit_context.h"

#include "drivers/matrix/matrix_dialogs.h"

#include <algorithm>

namespace vx::plans {

bool isNetSwitched(const PlanChannel& input) {
    return input.netDecoderKind || input.strmMediaMapped;
}

bool isDecoderOrStreamMedia(const PlanChannel& input) {
    return input.decoder || input.strmMediaMapped;
}

std::optional<ComType> feedingMatrix(const PlanChannel& input) {
    for (int i = toIndex(ComType::ctMatrixVga); i <= toIndex(ComType::ctMatrixAudio); ++i) {
        // Bit i stands for link i, so when several bits are set the lowest link wins; bits outside
        // the VGA to audio range are ignored.
        if ((input.matrixKinds >> i) & 1u)
            return ComType(i);
    }
    return std::nullopt;
}

bool PlanEditContext::hasDecoderInputs() const {
    // Kept in a variable because channels() returns by value: begin and end must come from one
    // vector.
    const std::vector<PlanChannel> all = channels();
    return std::any_of(all.begin(), all.end(), isNetSwitched);
}

bool PlanEditContext::hasVNCInputs() const {
    const std::vector<PlanChannel> all = channels();
    return std::any_of(all.begin(), all.end(), [](const PlanChannel& c) { return c.vnc; });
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
