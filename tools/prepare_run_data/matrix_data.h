#pragma once
// What a rehearsal of the matrices needs besides the matrix settings: custom command buttons
// for the main display wall's link, the device names of the codec matrix, and monitors left
// of the wall fed by the VGA matrix, one of which bars an input.

#include <QString>

namespace vx::run {

// Config/UserCustom.ini with the commands "On" and "Off" (the text lines the panel emulator
// takes as whole-wall power) and an auto adjustment of all panels, in two columns; an
// installer's file already there stays as it is.
bool writeCustomCommands(const QString& dataRoot);
// Config/ClearOneMM.ini naming inputs 1..count "E1".. and outputs "D1".., the matrix
// emulator's encoders and decoders; names already there stay.
bool writeCodecMatrixNames(int count);
// Two monitors left of the wall of controller deviceId, on VGA matrix outputs 3 and 4; the
// second bars input 5. Monitors already configured there stay.
bool writeMatrixMonitors(const QString& deviceId);

// The VGA input of the main wall's panels of controller deviceId wired to VGA matrix outputs
// 5 to 8 (panel n on output 4 + n), so matrix inputs go onto the panels in direct mode; links
// already there stay.
bool writeWallMatrixLinks(const QString& deviceId);

// The two VGA inputs of controller deviceId (the card in slot 1) fed by VGA matrix outputs 1
// and 2, so a matrix input dropped on the wall opens in a window; links already there stay.
bool writeInputMatrixLinks(const QString& deviceId);

// A command of the display wall's boards to every panel (address 0) with its check byte, as
// a command line of hexadecimal byte pairs.
QString boardCommand(quint8 command, quint8 p1);

}  // namespace vx::run
