/*
 * Builds the text lines of replies and reads the decimal fields of commands. The readers build on
 * each other: numbers calls numberAt for each field, valuesWithGroup adds an optional trailing
 * group, and wallWithValues resolves that group to a wall. A failure at one level comes back as
 * nullopt through the levels above, so a handler can refuse before it changes the state.
 */
#include "controller_emulator/reply_text.h"

#include "foundation/delphi/number_text.h"

namespace vx::emu {

Reply refuse() {
    return {{QStringLiteral("ERR")}};
}

Reply done(const Request& request) {
    return {{request.key + QStringLiteral(",OK")}};
}

Reply withData(const Request& request, const QStringList& dataLines) {
    Reply r{dataLines};
    // With no data lines the reply is just this closing line, which is how an empty list is
    // reported.
    r.lines << request.key + QStringLiteral(",OK");
    return r;
}

QString dataLine(const QString& key, const std::vector<int>& values) {
    QString line = key;
    for (int v : values)
        line += u',' + QString::number(v);
    return line;
}

QString dataLine(const QString& key, const QStringList& values) {
    QString line = key;
    for (const QString& v : values)
        line += u',' + v;
    return line;
}

std::optional<int> numberAt(const QStringList& fields, int index) {
    if (index < 0 || index >= fields.size())
        return std::nullopt;
    const QString& f = fields[index];
    // Text such as "+5" or " 5" is turned away here; a lone "-" still goes on to strToInt.
    if (f.isEmpty() || (!f[0].isDigit() && f[0] != u'-'))
        return std::nullopt;
    return strToInt(f);
}

// Fields after the last one read are ignored, so a caller that needs an exact field count must
// check the size itself.
std::optional<std::vector<int>> numbers(const QStringList& fields, int from, int count) {
    std::vector<int> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        auto v = numberAt(fields, from + i);
        if (!v)
            return std::nullopt;
        out.push_back(*v);
    }
    return out;
}

std::optional<GroupedValues> valuesWithGroup(const QStringList& fields, int count) {
    // With count 1, "5" gives value 5 and group 0, "5,2" gives value 5 and group 2, and three
    // fields fail.
    if (fields.size() != count && fields.size() != count + 1)
        return std::nullopt;
    auto values = numbers(fields, 0, count);
    if (!values)
        return std::nullopt;
    GroupedValues out{std::move(*values), 0};
    if (fields.size() == count + 1) {
        auto g = numberAt(fields, count);
        if (!g)
            return std::nullopt;
        out.group = *g;
    }
    return out;
}

std::optional<int> wallFor(const ControllerState& state, int group) {
    return state.wallOfGroup(group);
}

std::optional<WallValues> wallWithValues(const ControllerState& state, const QStringList& fields,
                                         int count) {
    auto in = valuesWithGroup(fields, count);
    if (!in)
        return std::nullopt;
    auto wall = wallFor(state, in->group);
    if (!wall)
        return std::nullopt;
    return WallValues{{std::move(*in)}, *wall};
}

}  // namespace vx::emu
