#pragma once
// Small helpers the command handlers share: reading decimal fields and writing replies.

#include "controller_emulator/command_table.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vx::emu {

// "ERR": the command is refused.
Reply refuse();
// "<WORD>,OK": a write was done.
Reply done(const Request& request);
// Data lines followed by the closing line "<WORD>,OK".
Reply withData(const Request& request, const QStringList& dataLines);

// "<key>,v1,v2,...".
QString dataLine(const QString& key, const std::vector<int>& values);
QString dataLine(const QString& key, const QStringList& values);

// The decimal field at index (0 = first field after the word).
std::optional<int> numberAt(const QStringList& fields, int index);
// `count` decimal fields from index on; nullopt when one is missing or not a number.
std::optional<std::vector<int>> numbers(const QStringList& fields, int from, int count);

// Fields of a command that may end with the wall group number: exactly `count` values, or
// `count` values and the group.
struct GroupedValues {
    std::vector<int> values;
    int group = 0;
};
std::optional<GroupedValues> valuesWithGroup(const QStringList& fields, int count);

// The wall index of a request's group number, checked against the walls present.
std::optional<int> wallFor(const ControllerState& state, int group);

// The values of a command addressed to a wall, with the wall its group names; nullopt when
// the fields do not fit valuesWithGroup or the group names no wall present.
struct WallValues : GroupedValues {
    int wall = 0;
};
std::optional<WallValues> wallWithValues(const ControllerState& state, const QStringList& fields,
                                         int count);

}  // namespace vx::emu
