#pragma once
// What the wall operations use of the main window's feature panels to bring a source onto a
// controller input: the source lists a drop refers to by position (decoder sources of the
// catalogue's active list, meeting sources, screen-capture clients), matrix switching (a
// route of a matrix input to an output port, or to the current target of the matrix panel),
// and the switches that put a decoder, meeting or screen-capture source on a controller
// input. The panels come with their features; until then UnavailableSourceSwitching lists
// no source and every switch answers false, so no window is made for a source that never
// reached an input.

#include "foundation/settings/com_type.h"
#include "main/channels/channel_data.h"
#include "main/services/codec_services.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace vx {

// A screen-capture client as the wall operations need it.
struct ScreenCaptureClient {
    QString idStr;
    VNCType kind = VNCType::vtVNC;
    QString displayName;
    bool online = false;
    QString address;  // dotted IPv4 address
    QString name;     // as the client announced it
};

class SourceSwitching {
public:
    virtual ~SourceSwitching() = default;

    // Sources by their 1-based position, as drops carry them; nullopt outside the list.
    virtual std::optional<DecSourceInfo> decSourceAt(int position) const = 0;
    virtual std::optional<QString> meetingSourceIdAt(int position) const = 0;
    virtual std::optional<ScreenCaptureClient> vncClientAt(int position) const = 0;
    // The screen-capture client with that id.
    virtual std::optional<ScreenCaptureClient> findVNCClient(const QString& id) const = 0;

    // Switches the matrix input to the current target of the matrix panel (the outputs
    // linked to the selected display-wall cells, a selected monitor, or the output feeding
    // the selected wall window).
    virtual void doSwitchMatrixInput(ComType kind, int input) = 0;
    // Routes a matrix input to an output port of that matrix; false when nothing was sent.
    virtual bool routeMatrixInput(ComType kind, int input, int outputPort) = 0;

    // Puts a decoder source on a controller input without waiting (the operator's drops and
    // double clicks, scene recalls, plans and remote calls): the exchange runs off the
    // window's thread, and `done` gets whether the input took it later on this thread (at
    // once when nothing is sent).
    virtual void switchDecSourceLater(const QString& sourceId, int channel, bool showErrors,
                                      int subChannel, std::function<void(bool)> done) = 0;
    // A meeting source by its position (1-based; 0 or less is refused) onto a controller
    // input; false when it was not switched.
    virtual bool switchRDVSourceByIndex(int position, int channel, bool showErrors,
                                        int subChannel) = 0;
    // The same switch of a screen-capture client: a client whose stream a network decoder
    // opens is switched off the window's thread, and `done` gets the outcome later on this
    // thread (at once when nothing is sent or the frames are only queued).
    virtual void switchVNCSourceLater(const QString& clientId, int channel, int subChannel,
                                      std::function<void(bool)> done) = 0;
};

class UnavailableSourceSwitching final : public SourceSwitching {
public:
    std::optional<DecSourceInfo> decSourceAt(int) const override { return std::nullopt; }
    std::optional<QString> meetingSourceIdAt(int) const override { return std::nullopt; }
    std::optional<ScreenCaptureClient> vncClientAt(int) const override { return std::nullopt; }
    std::optional<ScreenCaptureClient> findVNCClient(const QString&) const override {
        return std::nullopt;
    }
    void doSwitchMatrixInput(ComType, int) override {}
    bool routeMatrixInput(ComType, int, int) override { return false; }
    void switchDecSourceLater(const QString&, int, bool, int,
                              std::function<void(bool)> done) override {
        done(false);
    }
    bool switchRDVSourceByIndex(int, int, bool, int) override { return false; }
    void switchVNCSourceLater(const QString&, int, int, std::function<void(bool)> done) override {
        done(false);
    }
};

// A switching that adds to another one: every call it does not override goes to the
// switching it wraps.
class ForwardingSourceSwitching : public SourceSwitching {
public:
    // No switching to wrap: every call it does not override is refused.
    explicit ForwardingSourceSwitching(std::unique_ptr<SourceSwitching> inner)
        : inner_(inner ? std::move(inner) : std::make_unique<UnavailableSourceSwitching>()) {}

    // Hands the wrapped switching back.
    std::unique_ptr<SourceSwitching> release() { return std::move(inner_); }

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
    void doSwitchMatrixInput(ComType kind, int input) override {
        inner_->doSwitchMatrixInput(kind, input);
    }
    bool routeMatrixInput(ComType kind, int input, int outputPort) override {
        return inner_->routeMatrixInput(kind, input, outputPort);
    }
    void switchDecSourceLater(const QString& sourceId, int channel, bool showErrors, int subChannel,
                              std::function<void(bool)> done) override {
        inner_->switchDecSourceLater(sourceId, channel, showErrors, subChannel, std::move(done));
    }
    bool switchRDVSourceByIndex(int position, int channel, bool showErrors,
                                int subChannel) override {
        return inner_->switchRDVSourceByIndex(position, channel, showErrors, subChannel);
    }
    void switchVNCSourceLater(const QString& clientId, int channel, int subChannel,
                              std::function<void(bool)> done) override {
        inner_->switchVNCSourceLater(clientId, channel, subChannel, std::move(done));
    }

protected:
    SourceSwitching& inner() const { return *inner_; }

private:
    std::unique_ptr<SourceSwitching> inner_;
};

}  // namespace vx
