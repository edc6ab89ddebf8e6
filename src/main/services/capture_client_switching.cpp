/*
 * Answers screen-capture client lookups from the console's list and splits switching in two: a
 * plain VNC client becomes a settings block for the capture input, while other types go to the
 * wrapped switching. `done` hears only whether a plain client's block was queued. The controller's
 * answer comes later and alone decides whether the client is recorded.
 */
#include "main/services/capture_client_switching.h"

#include "foundation/link/address_fields.h"
#include "foundation/link/ip_address.h"
#include "main/capture/vnc_client.h"

namespace vx {
namespace {

ScreenCaptureClient describe(const VNCClient& c) {
    return {c.idStr, c.vncType, c.displayName(), c.online, c.ip, c.name};
}

}  // namespace

CaptureClientSwitching::CaptureClientSwitching(std::unique_ptr<SourceSwitching> inner,
                                               const VNCClientMgr& clients, Steps steps)
    : ForwardingSourceSwitching(std::move(inner)), clients_(clients), steps_(std::move(steps)) {}

void CaptureClientSwitching::switchVNCSourceLater(const QString& clientId, int channel,
                                                  int subChannel, std::function<void(bool)> done) {
    const VNCClient* c = clients_.findByName(clientId);
    // The channel is sent as a single byte, so 256 would wrap to 0. The check covers streaming
    // clients as well.
    if (!c || channel < 1 || channel > 255) {
        done(false);
        return;
    }
    if (c->vncType != VNCType::vtVNC) {
        inner().switchVNCSourceLater(clientId, channel, subChannel, std::move(done));
        return;
    }
    done(sendPlainClient(*c, channel));
}

bool CaptureClientSwitching::sendPlainClient(const VNCClient& c, int channel) {
    if (!steps_.sendVNCParams)
        return false;
    const std::optional<Ipv4Octets> ip =
        acceptsAddress(AddressField::CaptureClient, c.ip) ? parseIPv4(c.ip) : std::nullopt;
    if (!ip) {
        // Stored by an older list or edited by hand: the input cannot be given it.
        if (steps_.tell)
            steps_.tell(invalidAddressText(c.displayName(), c.ip));
        return false;
    }
    VncParams p;
    p.bytes = {quint8(channel), (*ip)[0], (*ip)[1], (*ip)[2], (*ip)[3]};
    p.value1 = kDefaultVNCPort;
    p.value2 = 1;
    // The input records the client only when the controller took it, so captions and the
    // in-use marks never show a client the input does not show.
    return steps_.sendVNCParams(
        p, [record = steps_.recordMappedClient, channel, id = c.idStr](bool accepted) {
            // This runs after the call has returned, when the client may have left the list, so
            // the lambda works on its own copies of the step, the channel and the id.
            if (accepted && record)
                record(channel, id);
        });
}

std::optional<ScreenCaptureClient> CaptureClientSwitching::vncClientAt(int position) const {
    // Positions count from 1 and the list from 0: position 1 asks for item 0.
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
