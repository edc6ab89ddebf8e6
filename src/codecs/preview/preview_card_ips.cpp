/*
 * Turns the settings records of a controller's preview cards into address text and "slot=address"
 * lines. loadPreviewCardIPs reads the records and passes them to applyPreviewRecords, which fills
 * the caller's PreviewCards; writeChangedPreviewRecords works on its own after an edit and writes
 * through a callback. Byte 0 of a record is the slot that ties records and lines together.
 */
#include "codecs/preview/preview_card_ips.h"

#include <algorithm>

namespace vx::codecs {

QString previewRecordAddress(const PreviewRecord& record) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(record[1])
        .arg(record[2])
        .arg(record[3])
        .arg(record[4]);
}

void applyPreviewRecords(PreviewCards& cards, const QList<PreviewRecord>& records, int deviceKind,
                         const QString& controllerIP) {
    if (records.isEmpty())
        return;
    if (deviceKind == 3) {
        cards.cardIP = controllerIP;
        return;
    }
    for (const PreviewRecord& record : records) {
        cards.cardIP = previewRecordAddress(record);
        cards.previewIPs << QStringLiteral("%1=%2").arg(record[0]).arg(cards.cardIP);
    }
}

bool loadPreviewCardIPs(PreviewCardCommands& commands, PreviewCards& cards, int deviceKind,
                        const QString& controllerIP, bool devMode) {
    if (!cards.enabled || devMode)
        return false;
    cards.previewIPs.clear();
    QList<PreviewRecord> records;
    int extra = 0;
    commands.readPreviewConfigs(cards.cardSlots, records, extra);
    applyPreviewRecords(cards, records, deviceKind, controllerIP);
    return !records.isEmpty();
}

QStringList writeChangedPreviewRecords(const QList<PreviewRecord>& read,
                                       const QList<PreviewRecord>& edited,
                                       const std::function<bool(const PreviewRecord&)>& write) {
    QStringList lines;
    for (const PreviewRecord& record : edited) {
        const PreviewRecord* before = nullptr;
        for (const PreviewRecord& r : read) {
            if (r[0] == record[0]) {
                before = &r;
                break;
            }
        }
        // Bytes 1 to 12 are compared, as the end at 13 is exclusive; a difference in a later byte
        // does not cause a write.
        const bool changed =
            !before || !std::equal(record.begin() + 1, record.begin() + 13, before->begin() + 1);
        // An empty callback counts as a failed write, so a changed record then gives no line.
        if (changed && !(write && write(record)))
            continue;
        lines << QStringLiteral("%1=%2").arg(record[0]).arg(previewRecordAddress(record));
    }
    return lines;
}

}  // namespace vx::codecs
