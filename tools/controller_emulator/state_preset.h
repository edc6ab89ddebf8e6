#pragma once
// How the emulator starts: a default controller (one 2 x 2 wall, four input cards), then a
// state file, then command-line overrides.
//
// State file (INI):
//   [Controller] Id=12-34-56-78, Version, Kind, Walls (1..4), Groups (0/1; default: more
//                than one wall), MaxScene, LoopOutBaud (hundreds of baud)
//   [Wall1]..[Wall4] Rows (screens down), Cols (screens across), SubRows, SubCols, Width,
//                Height (pixels of one screen), EdgeX, EdgeY, Mode (windows per output),
//                Valid, Led (1: an LED wall of one screen-sized LED screen per screen of
//                the grid)
//   [Cards] Slots=VGA,DVI,,HDMI (type names or numbers, an empty item is an empty slot)
//   [Signals] <slot>=1,0 (one value per port: 1 signal present)
//   [Network] IP, Mask, Gateway, MAC (00-1A-2B-3C-4D-5E)
//   [PassThrough] <msgtype>=<JSON answer> for every channel, <channel>.<msgtype>=... for
//                the card at one controller channel
//   [BaseMaps] Names=comma list
//   [Wall1.Scene9] Name=text, Window1..WindowN=id,channel,subchannel,left,top,right,bottom
//                (a scene the wall holds from the start, numbered 1..MaxScene)

#include "controller_emulator/controller_state.h"

#include <QList>
#include <QString>
#include <optional>

namespace vx::emu {

struct PresetOverrides {
    std::optional<int> walls{};
    std::optional<int> rows{};  // screens down, every wall
    std::optional<int> cols{};  // screens across, every wall
    std::optional<QString> id{};
    std::optional<QList<int>> cards{};
};

ControllerState defaultState();

// Reads a state file over `state`; false with a message when it cannot be read or holds a
// value out of range.
bool loadStateFile(const QString& path, ControllerState& state, QString* error);

// Applies command-line overrides; false with a message for a value out of range.
bool applyOverrides(const PresetOverrides& o, ControllerState& state, QString* error);

// Card types from a comma list of names or numbers; nullopt (with the bad item in error)
// when one is unknown.
std::optional<QList<int>> parseCardList(const QString& text, QString* error);

// A controller id must be four numbers joined by "-".
bool isValidControllerId(const QString& id);

// Sets the cards, one per slot, with their default ports and signal states.
void setCards(ControllerState& state, const QList<int>& types);

// The wall becomes an LED wall (irregular combination): its timing and sub-screens, and one
// LED screen of the screen size per screen of its grid, row by row.
void makeLedWall(Wall& wall);

// Fills what follows from the rest: the output map (one output per screen) when none was
// given.
void completeState(ControllerState& state);

}  // namespace vx::emu
