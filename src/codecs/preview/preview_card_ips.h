#pragma once
// What the console knows about the controller's preview cards (the encoder cards that
// stream a mosaic of the inputs) and how their addresses are read at start-up: the slots
// come from the codec card list, the addresses from each slot's preview settings record.

#include "foundation/device/preview_card_commands.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <set>

namespace vx::codecs {

struct PreviewCards {
    bool enabled = false;     // the controller has a preview card
    std::set<int> cardSlots;  // the slots of its preview cards
    QString cardIP;           // the last preview card address
    QStringList previewIPs;   // lines "slot=address"
};

// The address of a preview settings record: bytes 1..4 as "a.b.c.d".
QString previewRecordAddress(const PreviewRecord& record);

// Takes the records read: a controller of device kind 3 serves its previews from its own
// address (the list stays empty); any other kind gives one "slot=address" line per record,
// the last one also becoming the card address. No records leave the card address as it was.
void applyPreviewRecords(PreviewCards& cards, const QList<PreviewRecord>& records, int deviceKind,
                         const QString& controllerIP);

// Reads the preview card addresses: only with a preview card and outside developer
// simulation, the list emptied first and each slot's record read. True when any was read.
bool loadPreviewCardIPs(PreviewCardCommands& commands, PreviewCards& cards, int deviceKind,
                        const QString& controllerIP, bool devMode);

// The preview settings command's write-back after the dialog: each edited record whose
// address, mask or gateway differs from the record read for its slot is written; the
// "slot=address" lines of the records whose write succeeded and of those that did not
// change, in the edited order. A record with no read counterpart counts as changed.
QStringList writeChangedPreviewRecords(const QList<PreviewRecord>& read,
                                       const QList<PreviewRecord>& edited,
                                       const std::function<bool(const PreviewRecord&)>& write);

}  // namespace vx::codecs
