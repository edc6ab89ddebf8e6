#pragma once
// A preview decoder that records what it is asked and raises what the test feeds it.

#include "codecs/preview/preview_decoder.h"

namespace vx::codecs::test {

class FakePreviewDecoder final : public PreviewDecoder {
public:
    bool isConnected() const override { return connected_; }
    bool isRunning() const override { return running_; }
    void open(const QString& url) override {
        opened << url;
        running_ = true;
    }
    void close() override {
        ++closes;
        running_ = false;
    }
    void reconnect() override { ++reconnects; }

    QStringList opened;
    int closes = 0;
    int reconnects = 0;

private:
    bool connected_ = false;
    bool running_ = false;
};

}  // namespace vx::codecs::test
