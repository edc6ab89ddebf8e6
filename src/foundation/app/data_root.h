#pragma once
// The application's data root: the folder that holds "Config/", the per-device folders,
// scene folders and databases. By default the executable's folder; the environment variable
// VX_DATA_ROOT or setDataRoot() (tests, the --data-root option) put it elsewhere.
//
// Names inside the root are resolved without regard to case, because files copied from
// Windows may say "config" where the code says "Config".

#include <QString>

namespace vx {

QString dataRoot();
void setDataRoot(const QString& folder);  // empty: back to the default

// A path below the data root. `relative` may use "/" or "\" and may name files that do not
// exist yet; every existing component is matched without regard to case.
QString appFile(const QString& relative);
// appFile("Config/" + name).
QString configFile(const QString& name);

// Resolves `relative` below `base` in the same way (without checking containment).
QString resolveCaseInsensitive(const QString& base, const QString& relative);

// Whether a write of `path` stays inside `root` (the data root by default) with every symbolic
// link on its way followed: the deepest part of the path that exists, resolved, must lie in
// the resolved root. A link there to a folder or file elsewhere, or to nothing, fails. A path
// that is not below `root` by its letters (an export the operator chose) is not asked about:
// true.
bool staysInsideDataRoot(const QString& path);
bool staysInsideDataRoot(const QString& path, const QString& root);

// A name from outside (a controller id, a scene name, a file name inside a package) may
// become a single path component only when this holds: not empty, not "." or "..", no path
// separator, drive colon or control character, at most 255 characters.
bool isBareName(const QString& name);

}  // namespace vx
