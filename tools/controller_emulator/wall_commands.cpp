// Wall layout commands: output timing and screen combination (regular and LED walls),
// layers per output, background colour, rotation, output map and adjustment, test
// patterns, logos and base maps.

#include "controller_emulator/command_table.h"
#include "controller_emulator/reply_text.h"

#include <algorithm>

namespace vx::emu {

namespace {

// The wall of a read that names its group as the only, optional field.
std::optional<int> wallOfOptionalGroup(const ControllerState& state, const Request& r) {
    // Asks for zero values ahead of the group, so the group is all that is left to read.
    auto in = wallWithValues(state, r.fields, 0);
    return in ? std::optional<int>(in->wall) : std::nullopt;
}

// Takes 18 values and then the group. Everything is parsed before the first assignment, so a
// refused frame leaves the wall as it was.
Reply writeCombination(ControllerState& state, const Request& r) {
    auto in = wallWithValues(state, r.fields, 18);
    if (!in)
        return refuse();
    const auto& v = in->values;
    Combination& c = state.walls[size_t(in->wall)].combination;
    // Values 0 to 9 are the timing and value 10 the vsync, which is kept as text. Values 11 and 12
    // are screens across, then screens down.
    std::copy_n(v.begin(), 10, c.timing.begin());
    c.vsync = QString::number(v[10]);
    c.scrLine = v[11];
    c.scrColumn = v[12];
    c.edgeX = v[13];
    c.edgeY = v[14];
    c.scrSubLine = v[15];
    c.scrSubColumn = v[16];
    c.mode = v[17];
    return done(r);
}

// Answers in the order writeCombination takes its values, from timing to mode, but without the
// group at the end, unlike readIrregular.
Reply readCombination(ControllerState& state, const Request& r) {
    auto wall = wallOfOptionalGroup(state, r);
    if (!wall)
        return refuse();
    const Combination& c = state.walls[size_t(*wall)].combination;
    QStringList values;
    for (int t : c.timing)
        values << QString::number(t);
    values << c.vsync;
    // This order is the wire order and must stay in step with the assignments in writeCombination.
    for (int x : {c.scrLine, c.scrColumn, c.edgeX, c.edgeY, c.scrSubLine, c.scrSubColumn, c.mode})
        values << QString::number(x);
    return withData(r, {dataLine(r.key, values)});
}

// The fields are a flat list of triples: 6 fields give two entries, while 4 or none are refused.
// The old list is cleared only after all numbers have parsed, and it is replaced as a whole.
Reply writeScreenSettings(ControllerState& state, const Request& r) {
    if (r.fields.isEmpty() || r.fields.size() % 3 != 0)
        return refuse();
    auto v = numbers(r.fields, 0, int(r.fields.size()));
    if (!v)
        return refuse();
    state.screenSettings.clear();
    for (size_t i = 0; i < v->size(); i += 3)
        state.screenSettings.push_back({(*v)[i], (*v)[i + 1], (*v)[i + 2]});
    return done(r);
}

// Fields 0 to 9 are the timing, 10 the vsync, 11 to 13 the values v1 to v3, and 14 the group. The
// size test refuses a longer frame.
Reply writeIrregular(ControllerState& state, const Request& r) {
    auto v = numbers(r.fields, 0, 15);
    if (!v || r.fields.size() != 15)
        return refuse();
    auto wall = wallFor(state, (*v)[14]);
    if (!wall)
        return refuse();
    IrregularCombination c;
    std::copy_n(v->begin(), 10, c.timing.begin());
    c.vsync = QString::number((*v)[10]);
    c.v1 = (*v)[11];
    c.v2 = (*v)[12];
    c.v3 = (*v)[13];
    Wall& w = state.walls[size_t(*wall)];
    // Setting this makes the wall an LED wall: readIrregular and readLedScreens answer for it from
    // now on. With v3 at 4, stored screens 5 and 6 are then removed, while 1 to 4 keep their data.
    w.irregular = c;
    // The screens follow this frame, numbered 1..count: those beyond the count are gone.
    std::erase_if(w.ledScreens, [&c](const LedScreen& s) { return s.number > c.v3; });
    return done(r);
}

// Here the group comes first, not last. The other seven fields fill LedScreen in its member order:
// number, width, height, two owners, x and y.
Reply writeLedScreen(ControllerState& state, const Request& r) {
    auto v = numbers(r.fields, 0, 8);
    if (!v || r.fields.size() != 8)
        return refuse();
    auto wall = wallFor(state, (*v)[0]);
    if (!wall)
        return refuse();
    const LedScreen s{(*v)[1], (*v)[2], (*v)[3], (*v)[4], (*v)[5], (*v)[6], (*v)[7]};
    auto& screens = state.walls[size_t(*wall)].ledScreens;
    // The number identifies a screen within its wall, so sending it again replaces that screen in
    // place and a new number is appended. The list therefore follows arrival order, which is why
    // readLedScreens sorts.
    auto it = std::find_if(screens.begin(), screens.end(),
                           [&](const LedScreen& x) { return x.number == s.number; });
    if (it != screens.end())
        *it = s;
    else
        screens.push_back(s);
    return done(r);
}

// A wall without an irregular combination refuses the LED reads, which tells the console
// that its walls are regular.
Reply readIrregular(ControllerState& state, const Request& r) {
    auto wall = wallOfOptionalGroup(state, r);
    if (!wall || !state.walls[size_t(*wall)].irregular)
        return refuse();
    const IrregularCombination& c = *state.walls[size_t(*wall)].irregular;
    QStringList values;
    for (int t : c.timing)
        values << QString::number(t);
    // Ends with the group as the request gave it, or 0 when it gave none, not with the wall's
    // index. The dereference counts on wallOfOptionalGroup having parsed the same field above.
    values << c.vsync << QString::number(c.v1) << QString::number(c.v2) << QString::number(c.v3)
           << QString::number(r.fields.isEmpty() ? 0 : *numberAt(r.fields, 0));
    return withData(r, {dataLine(r.key, values)});
}

Reply readLedScreens(ControllerState& state, const Request& r) {
    auto wall = wallOfOptionalGroup(state, r);
    if (!wall || !state.walls[size_t(*wall)].irregular)
        return refuse();
    const int wallNumber = r.fields.isEmpty() ? 0 : *numberAt(r.fields, 0);
    // Sorts a copy, so a read does not reorder the stored screens.
    std::vector<LedScreen> screens = state.walls[size_t(*wall)].ledScreens;
    std::stable_sort(screens.begin(), screens.end(),
                     [](const LedScreen& a, const LedScreen& b) { return a.number < b.number; });
    QStringList lines;
    // Each screen is one data line in the field order writeLedScreen accepts; a wall whose list is
    // empty gives no lines.
    for (const LedScreen& s : screens)
        lines << dataLine(r.key, std::vector<int>{wallNumber, s.number, s.width, s.height, s.owner1,
                                                  s.owner2, s.x, s.y});
    return withData(r, lines);
}

// Sets the same field as the last value of writeCombination, so whichever command came later
// decides the mode. Zero and negative modes are refused here.
Reply writeLayerMode(ControllerState& state, const Request& r) {
    auto v = numbers(r.fields, 0, 2);
    if (!v || r.fields.size() != 2 || (*v)[0] <= 0)
        return refuse();
    auto wall = wallFor(state, (*v)[1]);
    if (!wall)
        return refuse();
    state.walls[size_t(*wall)].combination.mode = (*v)[0];
    return done(r);
}

// The group is required here, unlike in the combination read, and comes back after the mode,
// matching the field order of the write.
Reply readLayerMode(ControllerState& state, const Request& r) {
    auto v = numbers(r.fields, 0, 1);
    if (!v || r.fields.size() != 1)
        return refuse();
    auto wall = wallFor(state, (*v)[0]);
    if (!wall)
        return refuse();
    return withData(
        r,
        {dataLine(r.key, std::vector<int>{state.walls[size_t(*wall)].combination.mode, (*v)[0]})});
}

Reply writeBackground(ControllerState& state, const Request& r) {
    auto v = numbers(r.fields, 0, 4);
    if (!v || r.fields.size() != 4)
        return refuse();
    // 255 addresses all channels. Clearing first removes single-channel colours that would
    // otherwise still win in readBackground; the new colour is then stored under 255 itself.
    if ((*v)[0] == 255)
        state.backgroundColors.clear();  // every channel takes the colour
    state.backgroundColors[(*v)[0]] = {(*v)[1], (*v)[2], (*v)[3]};
    return done(r);
}

Reply readBackground(ControllerState& state, const Request& r) {
    auto range = numberAt(r.fields, 0);
    if (!range || r.fields.size() != 1)
        return refuse();
    // A channel's own colour comes first, then the one under 255, then 0, 0, 0. After writing 255
    // and then channel 3, reading 3 gives its own colour and reading 4 the common one.
    auto it = state.backgroundColors.find(*range);
    if (it == state.backgroundColors.end())
        it = state.backgroundColors.find(255);
    const std::array<int, 3> rgb =
        it == state.backgroundColors.end() ? std::array<int, 3>{} : it->second;
    // Echoes the channel asked for, even when the colour came from the entry under 255.
    return withData(r, {dataLine(r.key, std::vector<int>{*range, rgb[0], rgb[1], rgb[2]})});
}

Reply writeRotation(ControllerState& state, const Request& r) {
    auto v = numberAt(r.fields, 0);
    if (!v || r.fields.size() != 1)
        return refuse();
    state.rotation = *v;
    return done(r);
}

// There is one rotation for the whole controller, so the request's fields are not looked at.
Reply readRotation(ControllerState& state, const Request& r) {
    return withData(r, {dataLine(r.key, std::vector<int>{state.rotation})});
}

// Replaces the whole map with up to 1024 numbers, stored as sent without comparing them to the
// wall grids. A field that is no number refuses the frame and keeps the old map.
Reply writeOutputMap(ControllerState& state, const Request& r) {
    if (r.fields.size() > 1024)
        return refuse();
    auto v = numbers(r.fields, 0, int(r.fields.size()));
    if (!v)
        return refuse();
    state.outputMap = std::move(*v);
    return done(r);
}

// A controller without an output map refuses the read.
Reply readOutputMap(ControllerState& state, const Request& r) {
    if (state.outputMap.empty())
        return refuse();
    return withData(r, {dataLine(r.key, state.outputMap)});
}

Reply readOutputAdjust(ControllerState& state, const Request& r) {
    auto output = numberAt(r.fields, 0);
    if (!output || r.fields.size() != 1)
        return refuse();
    // An output without an entry answers with three zeros instead of a refusal, and find keeps the
    // read from adding one.
    const auto it = state.outputAdjust.find(*output);
    const std::array<int, 3> abc =
        it == state.outputAdjust.end() ? std::array<int, 3>{} : it->second;
    return withData(r, {dataLine(r.key, std::vector<int>{*output, abc[0], abc[1], abc[2]})});
}

// Test patterns: colour (three values), grid (two) and mode (one), each per wall.
template <int N>
CommandTable::Handler testPattern(std::array<int, N> Wall::*member) {
    // N sets both the number of values demanded and the size of the array, so the copy fills the
    // array exactly. The handler keeps only a pointer to member and picks the wall on each
    // request.
    return [member](ControllerState& state, const Request& r) -> Reply {
        auto in = wallWithValues(state, r.fields, N);
        if (!in)
            return refuse();
        std::copy_n(in->values.begin(), N, (state.walls[size_t(in->wall)].*member).begin());
        return done(r);
    };
}

// Separate from testPattern because the mode is a single int in Wall, not an array.
Reply testMode(ControllerState& state, const Request& r) {
    auto in = wallWithValues(state, r.fields, 1);
    if (!in)
        return refuse();
    state.walls[size_t(in->wall)].testMode = in->values[0];
    return done(r);
}

Reply writeLogoEnable(ControllerState& state, const Request& r) {
    auto v = numberAt(r.fields, 0);
    if (!v || r.fields.size() != 1)
        return refuse();
    // Only 1 switches the logo on; another number, such as 2, switches it off and is still
    // acknowledged.
    state.logoEnabled = *v == 1;
    return done(r);
}

Reply readLogoEnable(ControllerState& state, const Request& r) {
    return withData(r, {dataLine(r.key, std::vector<int>{state.logoEnabled ? 1 : 0})});
}

Reply writeChannelLogo(ControllerState& state, const Request& r) {
    auto v = numbers(r.fields, 0, 11);
    if (!v || r.fields.size() != 11)
        return refuse();
    // The first two fields form the key and the other nine become the values. The entry is made if
    // needed, and an existing entry keeps its shown flag.
    state.channelLogos[{(*v)[0], (*v)[1]}].values.assign(v->begin() + 2, v->end());
    return done(r);
}

Reply showChannelLogo(ControllerState& state, const Request& r) {
    auto v = numbers(r.fields, 0, 3);
    if (!v || r.fields.size() != 3)
        return refuse();
    // Also creates the entry if needed, so a logo can be shown before its values have been
    // written; writing them later does not hide it.
    state.channelLogos[{(*v)[0], (*v)[1]}].shown = (*v)[2] == 1;
    return done(r);
}

Reply readChannelLogo(ControllerState& state, const Request& r) {
    auto v = numbers(r.fields, 0, 2);
    if (!v || r.fields.size() != 2)
        return refuse();
    // Uses find, so asking about an unknown logo answers 0 without creating an entry. The flag
    // comes first in the answer but last in showChannelLogo's request.
    const auto it = state.channelLogos.find({(*v)[0], (*v)[1]});
    const bool shown = it != state.channelLogos.end() && it->second.shown;
    return withData(r, {dataLine(r.key, std::vector<int>{shown ? 1 : 0, (*v)[0], (*v)[1]})});
}

// One 128-byte page of the logo picture as 256 hexadecimal characters.
Reply writeLogoPage(ControllerState& state, const Request& r) {
    auto page = numberAt(r.fields, 0);
    if (!page || *page < 1 || r.fields.size() != 2 || r.fields[1].size() != 256)
        return refuse();
    // fromHex skips characters that are not hexadecimal, so a text of the right length can still
    // decode short: two bad characters leave 254 digits, or 127 bytes, which the next test
    // refuses.
    const QByteArray bytes = QByteArray::fromHex(r.fields[1].toLatin1());
    if (bytes.size() != 128)
        return refuse();
    // Pages are numbered from 1 and can arrive in any order; sending one again replaces it.
    state.logoPages[*page] = bytes;
    return done(r);
}

// Keeps the fields as text, without parsing or counting them, so readBaseMaps returns the list
// just as it was stored. An empty request empties the list.
Reply writeBaseMaps(ControllerState& state, const Request& r) {
    state.baseMaps = r.fields;
    return done(r);
}

Reply readBaseMaps(ControllerState& state, const Request& r) {
    return withData(r, {dataLine(r.key, state.baseMaps)});
}

// These names are separate from the list above: they come from the state, where a state file's
// [BaseMaps] section can set them, and no command in this table changes them.
Reply readBaseMapNames(ControllerState& state, const Request& r) {
    return withData(r, {dataLine(r.key, state.baseMapNames)});
}

}  // namespace

// Connects each command key to its handler. Read handlers build their data lines from r.key, not a
// fixed name, so a key is spelled only here.
void addWallCommands(CommandTable& table) {
    table.add(QStringLiteral("scn2"), writeCombination);
    table.add(QStringLiteral("rcn2"), readCombination);
    table.add(QStringLiteral("scn1"), writeScreenSettings);
    table.add(QStringLiteral("syx1"), writeIrregular);
    table.add(QStringLiteral("syx2"), writeLedScreen);
    table.add(QStringLiteral("ryx1"), readIrregular);
    table.add(QStringLiteral("ryx2"), readLedScreens);
    table.add(QStringLiteral("wnum"), writeLayerMode);
    table.add(QStringLiteral("rnum"), readLayerMode);
    table.add(QStringLiteral("SCOR"), writeBackground);
    table.add(QStringLiteral("RCOR"), readBackground);
    table.add(QStringLiteral("wrot"), writeRotation);
    table.add(QStringLiteral("rrot"), readRotation);
    table.add(QStringLiteral("wotm"), writeOutputMap);
    table.add(QStringLiteral("rotm"), readOutputMap);
    table.add(QStringLiteral("rotc"), readOutputAdjust);
    // The template argument must equal the length of the member array; a mismatch does not
    // compile.
    table.add(QStringLiteral("tcol"), testPattern<3>(&Wall::testColor));
    table.add(QStringLiteral("tgrd"), testPattern<2>(&Wall::testGrid));
    table.add(QStringLiteral("tmod"), testMode);
    table.add(QStringLiteral("wlog"), writeLogoEnable);
    table.add(QStringLiteral("rlog"), readLogoEnable);
    table.add(QStringLiteral("wpcd"), writeChannelLogo);
    table.add(QStringLiteral("spis"), showChannelLogo);
    table.add(QStringLiteral("rpis"), readChannelLogo);
    table.add(QStringLiteral("wpid"), writeLogoPage);
    table.add(QStringLiteral("SBMS"), writeBaseMaps);
    table.add(QStringLiteral("RBMS"), readBaseMaps);
    table.add(QStringLiteral("RBML"), readBaseMapNames);
}

}  // namespace vx::emu
