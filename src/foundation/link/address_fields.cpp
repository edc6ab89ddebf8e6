/*
 * Decides whether a typed address may be stored in a given field, and words the refusal. One table
 * row per field holds its two exceptions, unset and empty, so acceptsAddress needs no special case
 * for a field; the syntax itself is left to the ip_address functions.
 */
#include "foundation/link/address_fields.h"

#include "foundation/delphi/format_text.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/link/ip_address.h"

#include <array>

namespace vx {
namespace {

constexpr std::array<AddressFieldRule, 10> kAddressFields{{
    {AddressField::CaptureClient, "capture client", false, false},
    {AddressField::Controller, "controller", false, false},
    {AddressField::ControllerList, "controller list", false, false},
    {AddressField::Matrix, "matrix", false, false},
    {AddressField::Panel, "display wall", false, false},
    {AddressField::Codec, "codec", false, false},
    {AddressField::TranscodingServer, "transcoding server", true, true},
    {AddressField::Relay, "power relay", false, false},
    {AddressField::SyncPeer, "sync peer", false, false},
    {AddressField::AlarmHost, "alarm host", false, false},
}};

constexpr std::array<RegisteredText, 1> kAddressTexts{{
    {"SInvalidAddressOf", u"%s：IP 地址格式不正确（%s）！"},
}};

}  // namespace

std::span<const AddressFieldRule> addressFieldRules() {
    return kAddressFields;
}

bool acceptsAddress(AddressField field, const QString& text) {
    for (const AddressFieldRule& r : kAddressFields) {
        if (r.field != field)
            continue;
        // Decided before the parser is asked, because it refuses an empty text whatever the field.
        if (text.isEmpty())
            return r.mayBeEmpty;
        return r.mayBeUnset ? isValidOrUnsetIP(text) : isValidIP(text);
    }
    // A field without a row refuses every text, so a new AddressField value also needs its row in
    // kAddressFields.
    return false;
}

std::span<const RegisteredText> addressFieldTexts() {
    return kAddressTexts;
}

QString invalidAddressText(const QString& fieldCaption, const QString& text) {
    // The initializer of a local static runs once, even with several threads, and ends before
    // resText asks for the name.
    static const bool registered = [] {
        registerLanguageTexts(kAddressTexts);
        return true;
    }();
    (void)registered;
    return delphiFormat(resText("SInvalidAddressOf"), {fieldCaption, text});
}

}  // namespace vx
