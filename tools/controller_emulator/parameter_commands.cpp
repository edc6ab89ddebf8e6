// Input and card parameters: adjustment records of inputs and monitor outputs (written,
// read back and reset to defaults), input properties and card blocks, the paged card
// record, preview card settings and encoder inputs of decoder outputs.

#include "controller_emulator/command_table.h"
#include "controller_emulator/reply_text.h"

namespace vx::emu {

namespace {

// One adjustment family: a write carries the address fields and `writeCount` values that
// land at `writeOffset` of the stored record; the read gives the whole record back.
struct ParamFamily {
    const char* write;  // nullptr: the family has no write of its own
    const char* read;
    const char* reset;  // nullptr: no reset
    int addressCount;
    int writeOffset;
    int writeCount;
    bool readEchoesAddress;
    bool resetEchoesAddress;
    std::vector<int> defaults;  // the record after a reset; its size is the record's
};

const std::vector<ParamFamily>& families() {
    static const std::vector<ParamFamily> table = {
        // VGA input: contrast, brightness, frequency, phase, left, right, top, bottom.
        {"wpm1", "rpm1", "spm1", 1, 0, 8, false, false, {128, 128, 1344, 16, 0, 1024, 0, 768}},
        // VGA (second dialog): brightness, contrast, phase.
        {"wrv1", "rev1", nullptr, 1, 0, 3, false, false, {50, 50, 16}},
        // VGA colour: red, green, blue.
        {"winc", "rinc", nullptr, 1, 0, 3, true, false, {128, 128, 128}},
        // VGA second colour.
        {"wrv2", "rev2", nullptr, 1, 0, 3, false, false, {128, 128, 128}},
        // VGA sampling: ten values, a write sets the first four.
        {"WRV4", "REV4", nullptr, 1, 0, 4, false, false, {0, 0, 0, 1024, 0, 0, 0, 0, 0, 0}},
        // Video input: brightness, contrast.
        {"wpm2", "rpm2", nullptr, 1, 0, 2, false, false, {128, 128}},
        // Video picture crop: starts and lengths, then the limits of each.
        {nullptr,
         "rpm4",
         nullptr,
         1,
         0,
         0,
         false,
         false,
         {0, 720, 0, 576, 0, 720, 1, 721, 0, 576, 1, 577}},
        // Monitor output: contrast, brightness, left, width, top, height, four-split, motion.
        {"wpm3", "rpm3", "spm3", 2, 0, 8, false, true, {128, 128, 0, 720, 0, 576, 0, 0}},
        // Monitor output 2: contrast, brightness, left, width, top, height, motion.
        {"wpm5", "rpm5", nullptr, 2, 0, 7, false, false, {128, 128, 0, 720, 0, 576, 0}},
        // Monitor output 3: left, width, top, height, motion, four-split.
        {"wpm6", "rpm6", nullptr, 1, 0, 6, false, false, {0, 720, 0, 576, 0, 0}},
        // Monitor output 4: video standard, six values, then their lower and upper limits.
        {"wpm7",
         "rpm7",
         "spm7",
         2,
         1,
         6,
         false,
         false,
         {1, 128, 128, 0, 720, 0, 576, 0, 100, 600, 800, 0, 100, 500, 600}},
        // VGA automatic adjust: 1 off, 2 on, 3 adjust now.
        {"wvau", "rvau", nullptr, 1, 0, 1, true, false, {1}},
        // Input region: on/off, rectangle and eight byte values.
        {"hrgs", "hrgr", nullptr, 1, 0, 13, true, false, std::vector<int>(13, 0)},
        // VGA third set: one value.
        {"wrv3", nullptr, nullptr, 0, 0, 1, false, false, {0}},
    };
    return table;
}

QString recordKey(const ParamFamily& f, const std::vector<int>& address) {
    QString key = QString::fromLatin1(f.read ? f.read : f.write).toUpper();
    for (int a : address)
        key += u':' + QString::number(a);
    return key;
}

std::vector<int>& recordOf(ControllerState& state, const ParamFamily& f,
                           const std::vector<int>& address) {
    auto [it, inserted] = state.params.try_emplace(recordKey(f, address), f.defaults);
    return it->second;
}

CommandTable::Handler writeParams(const ParamFamily& f) {
    return [&f](ControllerState& state, const Request& r) -> Reply {
        auto v = numbers(r.fields, 0, f.addressCount + f.writeCount);
        if (!v || r.fields.size() != f.addressCount + f.writeCount)
            return refuse();
        const std::vector<int> address(v->begin(), v->begin() + f.addressCount);
        auto& record = recordOf(state, f, address);
        std::copy(v->begin() + f.addressCount, v->end(), record.begin() + f.writeOffset);
        return done(r);
    };
}

CommandTable::Handler readParams(const ParamFamily& f, bool reset) {
    return [&f, reset](ControllerState& state, const Request& r) -> Reply {
        auto address = numbers(r.fields, 0, f.addressCount);
        if (!address || r.fields.size() != f.addressCount)
            return refuse();
        auto& record = recordOf(state, f, *address);
        if (reset)
            record = f.defaults;
        std::vector<int> values;
        if (reset ? f.resetEchoesAddress : f.readEchoesAddress)
            values = *address;
        values.insert(values.end(), record.begin(), record.end());
        return withData(r, {dataLine(r.key, values)});
    };
}

const ParamFamily& familyReading(const char* word) {
    for (const ParamFamily& f : families()) {
        if (f.read && qstrcmp(f.read, word) == 0)
            return f;
    }
    Q_UNREACHABLE();
}

// One item of the video picture crop: 6, 8, 10, 12 are horizontal start and length and
// vertical start and length.
Reply writeVideoCrop(ControllerState& state, const Request& r) {
    auto v = numbers(r.fields, 0, 3);
    if (!v || r.fields.size() != 3)
        return refuse();
    const int item = (*v)[1];
    if (item < 6 || item > 12 || item % 2 != 0)
        return refuse();
    recordOf(state, familyReading("rpm4"), {(*v)[0]})[size_t((item - 6) / 2)] = (*v)[2];
    return done(r);
}

// Restores the video input's brightness, contrast and crop.
Reply resetVideo(ControllerState& state, const Request& r) {
    auto input = numbers(r.fields, 0, 1);
    if (!input || r.fields.size() != 1)
        return refuse();
    for (const char* word : {"rpm2", "rpm4"}) {
        const ParamFamily& f = familyReading(word);
        recordOf(state, f, *input) = f.defaults;
    }
    return done(r);
}

// Stores the values of a write under its first value (the input channel).
CommandTable::Handler keepByFirst(std::map<int, std::vector<int>> ControllerState::*member,
                                  int count) {
    return [member, count](ControllerState& state, const Request& r) -> Reply {
        auto v = numbers(r.fields, 0, count);
        if (!v || r.fields.size() != count)
            return refuse();
        (state.*member)[v->front()] = *v;
        return done(r);
    };
}

Reply writeEdid(ControllerState& state, const Request& r) {
    auto input = numberAt(r.fields, 0);
    if (!input || r.fields.size() != 2)
        return refuse();
    state.edid[*input] = r.fields[1];
    return done(r);
}

// The network block of an input card (type 1) changes what its record reports: the first
// 41 bytes of the record, or in the short form the twelve address bytes at offset 2.
constexpr uchar kNetworkBlockType = 1;
void applyNetworkBlock(ControllerState& state, int channel, const QByteArray& data) {
    QByteArray record = state.cardRecordFor(channel);
    if (data.size() == 41)
        record.replace(0, 41, data);
    else if (data.size() == 19)
        record.replace(2, 12, data.left(12));
    else
        return;
    state.cardRecords[channel] = record;
}

// A capture input's property record (channel, address, mask, gateway, ...) also sets the
// addresses its card reports.
Reply writeInputProperties(ControllerState& state, const Request& r) {
    auto v = numbers(r.fields, 0, 13);
    if (!v || r.fields.size() != 13)
        return refuse();
    state.inputProperties[v->front()] = *v;
    if (Card* c = state.card(v->front()); c && c->type != 0)
        std::copy_n(v->begin() + 1, 12, c->address.begin());
    return done(r);
}

// A card block: type, 16-bit length (low byte first) and data, in hexadecimal; the second
// field is the block's whole size.
Reply writeCardBlock(ControllerState& state, const Request& r) {
    auto v = numbers(r.fields, 0, 2);
    if (!v || r.fields.size() != 3)
        return refuse();
    const QByteArray block = QByteArray::fromHex(r.fields[2].toLatin1());
    if (block.size() < 3 || block.size() != (*v)[1] || r.fields[2].size() != 2 * block.size())
        return refuse();
    const int length = uchar(block[1]) | (uchar(block[2]) << 8);
    if (length != block.size() - 3)
        return refuse();
    state.cardBlocks[(*v)[0]] = block;
    if (uchar(block[0]) == kNetworkBlockType)
        applyNetworkBlock(state, (*v)[0], block.mid(3));
    return done(r);
}

// The card record in pages of at most 128 bytes: total pages, page number, byte count and
// the bytes in hexadecimal.
Reply readCardRecord(ControllerState& state, const Request& r) {
    auto channel = numberAt(r.fields, 0);
    if (!channel || r.fields.size() != 1)
        return refuse();
    if (*channel == 0)
        return done(r);
    const QByteArray record = state.cardRecordFor(*channel);
    constexpr int kPage = 128;
    const int total = int((record.size() + kPage - 1) / kPage);
    QStringList lines;
    for (int page = 1; page <= total; ++page) {
        const QByteArray part = record.mid((page - 1) * kPage, kPage);
        lines << dataLine(r.key, QStringList{QString::number(total), QString::number(page),
                                             QString::number(part.size()),
                                             QString::fromLatin1(part.toHex().toUpper())});
    }
    return withData(r, lines);
}

// Preview card settings: slot, twelve address bytes and one extra value.
Reply writePreviewConfig(ControllerState& state, const Request& r) {
    auto v = numbers(r.fields, 0, 14);
    if (!v || r.fields.size() != 14)
        return refuse();
    if (const auto p = state.previewCards.find((*v)[0]); p != state.previewCards.end()) {
        std::copy_n(v->begin() + 1, 12, p->second.address.begin());
        p->second.extra = (*v)[13];
        return done(r);
    }
    Card* c = state.card((*v)[0]);
    if (!c || c->type == 0)
        return refuse();
    std::copy_n(v->begin() + 1, 12, c->address.begin());
    c->previewExtra = (*v)[13];
    return done(r);
}

Reply readPreviewConfig(ControllerState& state, const Request& r) {
    auto slot = numberAt(r.fields, 0);
    if (!slot || r.fields.size() != 1)
        return refuse();
    std::vector<int> v;
    if (const auto p = state.previewCards.find(*slot); p != state.previewCards.end()) {
        v.assign(p->second.address.begin(), p->second.address.end());
        v.push_back(p->second.extra);
        return withData(r, {dataLine(r.key, v)});
    }
    const Card* c = state.card(*slot);
    if (!c || c->type == 0)
        return refuse();
    v.assign(c->address.begin(), c->address.end());
    v.push_back(c->previewExtra);
    return withData(r, {dataLine(r.key, v)});
}

// Groups of six: a decoder output and its five encoder input values.
Reply writeEncoderInputs(ControllerState& state, const Request& r) {
    if (r.fields.isEmpty() || r.fields.size() % 6 != 0)
        return refuse();
    auto v = numbers(r.fields, 0, int(r.fields.size()));
    if (!v)
        return refuse();
    for (size_t i = 0; i < v->size(); i += 6)
        std::copy_n(v->begin() + i + 1, 5, state.encoderInputs[(*v)[i]].begin());
    return done(r);
}

Reply readEncoderInputs(ControllerState& state, const Request& r) {
    auto output = numberAt(r.fields, 0);
    if (!output || r.fields.size() != 1)
        return refuse();
    const std::array<int, 5> values = state.encoderInputs[*output];
    std::vector<int> v{*output};
    v.insert(v.end(), values.begin(), values.end());
    return withData(r, {dataLine(r.key, v)});
}

}  // namespace

void addParameterCommands(CommandTable& table) {
    for (const ParamFamily& f : families()) {
        if (f.write)
            table.add(QString::fromLatin1(f.write), writeParams(f));
        if (f.read)
            table.add(QString::fromLatin1(f.read), readParams(f, false));
        if (f.reset)
            table.add(QString::fromLatin1(f.reset), readParams(f, true));
    }
    table.add(QStringLiteral("wpm4"), writeVideoCrop);
    table.add(QStringLiteral("spm4"), resetVideo);
    table.add(QStringLiteral("wdc2"), writeInputProperties);
    table.add(QStringLiteral("wdc3"), keepByFirst(&ControllerState::remoteDesktop, 7));
    table.add(QStringLiteral("EDID"), writeEdid);
    table.add(QStringLiteral("wipc"), writeCardBlock);
    table.add(QStringLiteral("ripc"), readCardRecord);
    table.add(QStringLiteral("wpr1"), writePreviewConfig);
    table.add(QStringLiteral("rpr1"), readPreviewConfig);
    table.add(QStringLiteral("WECI"), writeEncoderInputs);
    table.add(QStringLiteral("RECI"), readEncoderInputs);
}

}  // namespace vx::emu
