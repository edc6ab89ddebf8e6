#pragma once
// The addresses an operator types, field by field. Every one is read by the same strict rule
// (parseIPv4); a field differs from another only in whether it may be left unset
// ("0.0.0.0": a server the device does without) or empty (a setting not in use). A dialog
// checks its field here and, when it refuses, says which field and why.

#include "foundation/lang/resource_texts.h"

#include <QString>
#include <span>

namespace vx {

enum class AddressField {
    CaptureClient,      // a screen-capture client of the list
    Controller,         // the wall controller's address, and the addresses it is given
    ControllerList,     // the list of controllers to switch between
    Matrix,             // a matrix switcher on UDP or TCP
    Panel,              // a display wall on UDP or TCP, and its cells' addresses
    Codec,              // a codec card or box, its mask and gateway, a media server
    TranscodingServer,  // the transcoding server an input card sends to
    Relay,              // the power relay of the hot standby, and its two controllers
    SyncPeer,           // the console a data sync fetches from
    AlarmHost,          // an alarm host
};

struct AddressFieldRule {
    AddressField field;
    const char* name;  // for logs and tests
    bool mayBeUnset;   // "0.0.0.0" stands for "none"
    bool mayBeEmpty;   // an empty field is kept as it is
};

// Every field, in the order above.
std::span<const AddressFieldRule> addressFieldRules();

// Whether the text, as typed (blanks around it are the dialog's to remove), may be stored
// in the field.
bool acceptsAddress(AddressField field, const QString& text);

// The refusal of a typed address that names the field (its caption as the dialog shows it,
// without a trailing colon) and the text.
QString invalidAddressText(const QString& fieldCaption, const QString& text);

std::span<const RegisteredText> addressFieldTexts();

}  // namespace vx
