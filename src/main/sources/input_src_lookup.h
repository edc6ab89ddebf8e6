#pragma once
// Lookups between the custom source tree and the controller inputs: the input that shows a
// leaf's source, and the leaf that best names what a wall window shows.

namespace vx {

class ChannelData;
class FreeInputSearch;
class InputGroup;
class InputSrc;

// The input showing a leaf's source: a controller leaf's channel, the matrix-fed input
// showing a matrix leaf's input, the decoder or capture input showing a network source.
// Null for groups and for sources no input shows.
ChannelData* findChannelForInputSrc(const InputSrc& leaf, const FreeInputSearch& search);

// The leaf that names what the input `entry` (a wall window's channel) shows: its controller
// leaf; for a network input showing a source, that source's capture or decoder leaf; for a
// matrix-fed input, the matrix leaf of the input switched onto it, or of the second-level
// input carried over the cascade link. Null when the tree names none of them.
InputSrc* findInputSrcForChannel(const InputGroup& tree, const ChannelData* entry,
                                 const FreeInputSearch& search);

}  // namespace vx
