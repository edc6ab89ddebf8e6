/*
 * Serves PreviewService by forwarding to one codecs::PreviewSet, which holds the streams and their
 * tiles. Codes reported by the streams go to the installed listener, and finished tiles are
 * fetched by input, sub-index and split. The preview window is made on demand, apart from the
 * streams.
 */
#include "main/services/preview_service.h"

#include "codecs/preview/preview_set.h"
#include "codecs/preview/preview_show_form.h"
#include "main/services/main_services.h"

namespace vx {
namespace {

class CodecPreviewService final : public PreviewService {
public:
    bool available() const override { return true; }
    void setQuality(const QString& word) override { set_.quality = word; }
    QString quality() const override { return set_.quality; }
    bool start(int mode, const QByteArray& host, const QStringList& addresses) override {
        // The callback reads listener_ at each report, so a listener set after start() is still
        // reached.
        set_.start(mode, QString::fromLocal8Bit(host), addresses, [this](int code) {
            if (listener_)
                listener_(code);
        });
        // Mode 1 counts as started even without a manager.
        return !set_.managers().empty() || mode == 1;
    }
    void setActive(bool active) override { set_.setActive(active); }
    void createPreviewWindow() override {
        if (!window_)
            window_ = std::make_unique<codecs::PreviewShowForm>();
    }
    void freePreviewWindow() override { window_.reset(); }
    void setListener(Listener listener) override { listener_ = std::move(listener); }
    QImage findTile(int input, int subIndex, int split) override {
        const codecs::InputPreviewItem* tile = set_.findItem(input, subIndex, split);
        // No tile gives a null image.
        return tile ? tile->bitmap : QImage();
    }

private:
    codecs::PreviewSet set_;
    Listener listener_;
    std::unique_ptr<codecs::PreviewShowForm> window_;
};

}  // namespace

void addPreviewService(MainServices& services) {
    // A service already installed is kept.
    if (!services.preview)
        services.preview = std::make_unique<CodecPreviewService>();
}

}  // namespace vx
