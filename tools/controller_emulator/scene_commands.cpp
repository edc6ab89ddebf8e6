// Scenes stored in the controller: save the windows of a wall under a number, recall a
// scene (which also lists its windows; number 0 lists the wall's current windows), list,
// rename and delete them.

#include "controller_emulator/command_table.h"
#include "controller_emulator/reply_text.h"

namespace vx::emu {

namespace {

enum class LineFormat { Plain, WithCrop };

// Scene names travel as UTF-8 bytes, each written "%xx".
QString percentEncode(const QString& text) {
    QString out;
    // Every byte is coded, even plain letters ("A" becomes "%41"), so a comma in a name cannot
    // split the field. The uchar cast keeps bytes above 0x7F at two digits; a negative char would
    // widen to eight.
    for (char c : text.toUtf8())
        out += QStringLiteral("%%1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0'));
    return out;
}

// The codes become bytes first and are read as UTF-8 afterwards, so "%c3%a9" gives the single
// letter "é".
QString percentDecode(const QString& text) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toLatin1()));
}

QString windowLine(const QString& key, const Window& w, LineFormat format) {
    std::vector<int> v{w.id,         w.channel,     w.rect.left, w.rect.top,
                       w.rect.right, w.rect.bottom, w.subChannel};
    if (format == LineFormat::WithCrop) {
        // An uncropped window sends a default Rect, so a WithCrop line has eleven values after the
        // key in either case.
        const Rect crop = w.cropped ? w.crop : Rect();
        v.insert(v.end(), {crop.left, crop.top, crop.right, crop.bottom});
    }
    return dataLine(key, v);
}

// Returns a handler bound to one line format. Recalling a stored scene replaces the wall's live
// windows before they are listed, while number 0 skips that step and changes nothing.
CommandTable::Handler recallScene(LineFormat format) {
    return [format](ControllerState& state, const Request& r) -> Reply {
        auto in = wallWithValues(state, r.fields, 1);
        if (!in)
            return refuse();
        const int number = in->values[0];
        // This must stay a reference: the assignment below changes the wall itself, and the loop
        // then lists the windows just recalled.
        auto& live = state.walls[size_t(in->wall)].windows;
        if (number != 0) {
            const auto it = state.scenes.find({in->wall, number});
            if (it == state.scenes.end()) {
                // The probe number answers with an empty list so the console learns the
                // reply format; any other unknown scene is refused.
                return number == state.probeSceneNumber ? done(r) : refuse();
            }
            live = it->second.windows;
        }
        QStringList lines;
        for (const Window& w : live)
            lines << windowLine(r.key, w, format);
        return withData(r, lines);
    };
}

Reply saveScene(ControllerState& state, const Request& r) {
    auto in = wallWithValues(state, r.fields, 1);
    if (!in)
        return refuse();
    const int number = in->values[0];
    // Number 0 is kept out because recallScene reads it as the wall's current windows.
    if (number < 1 || number > state.maxSceneNumber)
        return refuse();
    // The index operator creates the scene if it is new. For an existing one only the windows are
    // replaced, so its name survives a second save.
    state.scenes[{in->wall, number}].windows = state.walls[size_t(in->wall)].windows;
    return done(r);
}

// One line per scene of the wall: group, position, count, number and the coded name.
Reply listScenes(ControllerState& state, const Request& r) {
    // With a count of 0 the only field accepted is the group, and without it group 0 is listed.
    auto in = wallWithValues(state, r.fields, 0);
    if (!in)
        return refuse();
    // The wall's scenes are collected first because each line carries their total. Two scenes
    // numbered 3 and 7 give positions 1 and 2, both with count 2.
    std::vector<std::pair<int, const Scene*>> scenes;
    for (const auto& [key, scene] : state.scenes) {
        if (key.first == in->wall)
            scenes.emplace_back(key.second, &scene);
    }
    QStringList lines;
    int position = 0;
    for (const auto& [number, scene] : scenes) {
        lines << dataLine(r.key,
                          QStringList{QString::number(in->group), QString::number(++position),
                                      QString::number(scenes.size()), QString::number(number),
                                      percentEncode(scene->name)});
    }
    return withData(r, lines);
}

Reply deleteScene(ControllerState& state, const Request& r) {
    auto in = wallWithValues(state, r.fields, 1);
    // The check of the fields comes first, so the values are read only when present. An erase
    // count of 0 means there was no such scene, and the command is refused instead of confirmed.
    if (!in || state.scenes.erase({in->wall, in->values[0]}) == 0)
        return refuse();
    return done(r);
}

// The fields are number, coded name and optional group. The name stands between the numbers, so
// valuesWithGroup cannot read them and the group is handled here. Renaming does not create a
// scene; an unknown number is refused.
Reply renameScene(ControllerState& state, const Request& r) {
    if (r.fields.size() != 2 && r.fields.size() != 3)
        return refuse();
    auto number = numberAt(r.fields, 0);
    // A missing group means 0, but one that is present and unreadable leads to a refusal.
    auto group = r.fields.size() == 3 ? numberAt(r.fields, 2) : std::optional<int>(0);
    if (!number || !group)
        return refuse();
    auto wall = wallFor(state, *group);
    if (!wall)
        return refuse();
    const auto it = state.scenes.find({*wall, *number});
    if (it == state.scenes.end())
        return refuse();
    it->second.name = percentDecode(r.fields[1]);
    return done(r);
}

}  // namespace

void addSceneCommands(CommandTable& table) {
    table.add(QStringLiteral("call"), recallScene(LineFormat::Plain));
    table.add(QStringLiteral("dycj"), recallScene(LineFormat::Plain));
    table.add(QStringLiteral("CAL2"), recallScene(LineFormat::WithCrop));
    table.add(QStringLiteral("DYCJ2"), recallScene(LineFormat::WithCrop));
    table.add(QStringLiteral("save"), saveScene);
    table.add(QStringLiteral("RLST"), listScenes);
    table.add(QStringLiteral("sdel"), deleteScene);
    table.add(QStringLiteral("sren"), renameScene);
}

}  // namespace vx::emu
