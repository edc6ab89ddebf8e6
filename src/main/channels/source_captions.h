#pragma once
// Texts by which sources that reach the wall through a controller input are named: a
// matrix input on the input's window, a network source by its id.

#include <QString>

namespace vx {

class ChannelData;
class FreeInputSearch;

// The name of matrix input `input` shown on a window of a matrix-fed entry: the port name
// of the first-level matrix that feeds it, or, when that port is a cascade link, the name
// of the second-level input carried over it; `def` when links are simple, no matrix feeds
// the entry, or there is no name.
QString getMatrixInputCaption(const FreeInputSearch& search, const ChannelData* entry, int input,
                              const QString& def);

// The display name of a network source by id: a decoder source's, else a meeting source's;
// when that still gives `def`, a screen-capture client's.
QString getSourceDisplayName(const FreeInputSearch& search, const QString& id, const QString& def);

// The decoder source with that id comes from a GB28181CS profile.
bool isGB28181CSSource(const FreeInputSearch& search, const QString& id);

}  // namespace vx
