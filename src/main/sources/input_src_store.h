#pragma once
// The custom source tree in the device-data "Config.ini". Every node has a section of its
// own named by its path: the root's section is the given one ("InputSrc"), the i-th child
// of the node with section S has the section S + "\" + i, so "InputSrc\0\2" holds the third
// child of the first top-level node. A group stores "Caption", "Count" and "Expanded"; a
// child stores "ClassName" and its key ("Channel"/"SubChannel", "Matrix"/"Channel",
// "IDStr").
//
// Saving writes over the sections in place and removes nothing: the sections of nodes that
// are gone stay in the file, unreachable, because loading follows "Count" and "ClassName".

#include <QString>

namespace vx {

class EncryptIniFile;
class InputRoot;

inline constexpr const char* kInputSrcSection = "InputSrc";
// Children read per group at most, so a damaged count cannot make the loader run for long.
inline constexpr int kMaxInputSrcChildren = 4096;

// Clears the root and reads it from `section`. Children whose "ClassName" is not one of the
// five node classes are skipped with their subtree; loaded screen-capture leaves are of the
// plain VNC kind.
void loadInputSrcTree(const EncryptIniFile& ini, const QString& section, InputRoot& root);
// Writes the root and every node below it.
void saveInputSrcTree(EncryptIniFile& ini, const QString& section, const InputRoot& root);

}  // namespace vx
