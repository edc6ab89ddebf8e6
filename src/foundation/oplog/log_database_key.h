#pragma once
// The key the operation-log database is encrypted under. It is a setting: the built-in
// default below applies unless the settings name another key.

#include <QByteArray>
#include <QString>

namespace vx {

// The default key, 36 characters in GUID form.
inline constexpr char kDefaultLogDatabaseKey[] = "8E3F1C62-47A9-4D0B-9C55-2B7E16A0D3F4";

// Overrides the key for this process. Empty: no override.
void setLogDatabaseKey(const QString& key);
// The override, else [Security] LogDatabaseKey of the settings, else the default.
QByteArray logDatabaseKey();

}  // namespace vx
