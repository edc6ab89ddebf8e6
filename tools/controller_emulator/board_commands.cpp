// The controller's boards and cards: their hardware version records ("RHVR") and the DDR3
// error counters of input and output channels ("RDDR").

#include "controller_emulator/card_types.h"
#include "controller_emulator/command_table.h"
#include "controller_emulator/reply_text.h"

#include <algorithm>

namespace vx::emu {

namespace {

// Byte 0 (unused), product, card type (two bytes), hardware version, three versions of four
// bytes and one further byte, as hex text.
QString recordHex(const VersionRecord& v) {
    QByteArray bytes;
    bytes.append(char(0));
    for (int b : {v.productId, v.typeMajor, v.typeMinor, v.hardware})
        bytes.append(char(b));
    for (const std::array<int, 4>* part : {&v.mainVersion, &v.subVersion, &v.subVersion2}) {
        for (int b : *part)
            bytes.append(char(b));
    }
    bytes.append(char(v.extra));
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// The records a read of (kind, index) answers: kind 1 and 2 the main boards, kind 3 the
// input card and kind 4 the output card of slot (index + 1) / 2.
std::vector<VersionRecord> versionRecords(const ControllerState& state, int kind, int index) {
    switch (kind) {
        case 1:
            return state.mainBoards;
        case 2:
            return state.secondBoards;
        case 3:
        case 4: {
            const Card* c = state.card((index + 1) / 2);
            if (!c || c->type == 0 || (kind == 4) != isDecoderType(c->type))
                return {};
            return {c->version};
        }
        default:
            return {};
    }
}

Reply readHardwareVersions(ControllerState& state, const Request& r) {
    auto v = numbers(r.fields, 0, 2);
    if (!v || r.fields.size() != 2)
        return refuse();
    if (!state.versionsSupported)
        return withData(r, {dataLine(r.key, std::vector<int>{0, 0, 0})});
    const std::vector<VersionRecord> records = versionRecords(state, (*v)[0], (*v)[1]);
    QStringList lines;
    for (size_t i = 0; i < records.size(); ++i) {
        lines << dataLine(r.key, QStringList{QString::number((*v)[0]), QString::number((*v)[1]),
                                             QString::number(i + 1), recordHex(records[i])});
    }
    return withData(r, lines);
}

// "RDDR,direction,channel,high,low": the counter in two bytes.
Reply readDDR3Errors(ControllerState& state, const Request& r) {
    auto v = numbers(r.fields, 0, 2);
    if (!v || r.fields.size() != 2 || ((*v)[0] != 0 && (*v)[0] != 1) || (*v)[1] <= 0)
        return refuse();
    const auto it = state.ddr3Errors.find({(*v)[0], (*v)[1]});
    const int count = it == state.ddr3Errors.end() ? 0 : std::clamp(it->second, 0, 0xFFFF);
    return withData(
        r, {dataLine(r.key, std::vector<int>{(*v)[0], (*v)[1], count >> 8, count & 0xFF})});
}

}  // namespace

void addBoardCommands(CommandTable& table) {
    table.add(QStringLiteral("RHVR"), readHardwareVersions);
    table.add(QStringLiteral("RDDR"), readDDR3Errors);
}

}  // namespace vx::emu
