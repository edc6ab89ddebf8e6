#pragma once
// The wall operations' matrix switching over the console's matrix layer: a matrix input goes
// to an output port of its matrix, or to whatever is selected on the wall (a monitor
// beside it, the selected wall window, or the selected controller input). Every other switch
// goes to the switching it wraps.

#include "main/services/source_switching.h"

#include <memory>

namespace vx::matrix {
class MatrixConsole;
}

namespace vx {

class WallOperations;

class MatrixSwitching final : public SourceSwitching {
public:
    MatrixSwitching(std::unique_ptr<SourceSwitching> inner, matrix::MatrixConsole& console,
                    WallOperations& ops);

    std::unique_ptr<SourceSwitching> release() { return std::move(inner_); }

    void doSwitchMatrixInput(ComType kind, int input) override;
    bool routeMatrixInput(ComType kind, int input, int outputPort) override;

    std::optional<DecSourceInfo> decSourceAt(int position) const override {
        return inner_->decSourceAt(position);
    }
    std::optional<QString> meetingSourceIdAt(int position) const override {
        return inner_->meetingSourceIdAt(position);
    }
    std::optional<ScreenCaptureClient> vncClientAt(int position) const override {
        return inner_->vncClientAt(position);
    }
    std::optional<ScreenCaptureClient> findVNCClient(const QString& id) const override {
        return inner_->findVNCClient(id);
    }
    bool switchDecSourceByIndex(int position, int channel, bool showErrors,
                                int subChannel) override {
        return inner_->switchDecSourceByIndex(position, channel, showErrors, subChannel);
    }
    bool doSwitchDecSource(const QString& sourceId, int channel, bool showErrors,
                           int subChannel) override {
        return inner_->doSwitchDecSource(sourceId, channel, showErrors, subChannel);
    }
    bool switchRDVSourceByIndex(int position, int channel, bool showErrors,
                                int subChannel) override {
        return inner_->switchRDVSourceByIndex(position, channel, showErrors, subChannel);
    }
    bool switchVNCSourceByIndex(int position, int channel, int subChannel) override {
        return inner_->switchVNCSourceByIndex(position, channel, subChannel);
    }
    bool doSwitchVNCSource(const QString& clientId, int channel, int subChannel) override {
        return inner_->doSwitchVNCSource(clientId, channel, subChannel);
    }

private:
    void switchMonitors(ComType kind, int input);
    void switchSelectedInput(ComType kind, int input);

    std::unique_ptr<SourceSwitching> inner_;
    matrix::MatrixConsole& console_;
    WallOperations& ops_;
};

// The monitor matrix type that fits a matrix kind: VGA 1, video 3, DVI 2, HDMI 4, SDI 5, else 0.
int monitorMatrixType(ComType kind);

}  // namespace vx
