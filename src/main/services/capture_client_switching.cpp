#include "main/services/capture_client_switching.h"

#include "main/capture/vnc_client.h"

namespace vx {
namespace {

ScreenCaptureClient describe(const VNCClient& c) {
    return {c.idStr, c.vncType, c.displayName(), c.online};
}

}  // namespace

CaptureClientSwitching::CaptureClientSwitching(std::unique_ptr<SourceSwitching> inner,
                                               const VNCClientMgr& clients)
    : inner_(inner ? std::move(inner) : std::make_unique<UnavailableSourceSwitching>()),
      clients_(clients) {}

std::optional<ScreenCaptureClient> CaptureClientSwitching::vncClientAt(int position) const {
    const VNCClient* c = clients_.item(position - 1);
    if (!c)
        return std::nullopt;
    return describe(*c);
}

std::optional<ScreenCaptureClient> CaptureClientSwitching::findVNCClient(const QString& id) const {
    const VNCClient* c = clients_.findByName(id);
    if (!c)
        return std::nullopt;
    return describe(*c);
}

}  // namespace vx
