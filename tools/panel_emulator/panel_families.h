#pragma once
// Panel makes the emulated wall understands besides the maker's boards, one of each kind of
// command set: the Hisense LCD frame (bytes with a check byte), the Konze text lines and the
// BARCO wall's HTTP JSON power actions.

#include "panel_emulator/panel_wall.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace vx::emu {

// AA BB 02 ID CM VL P1 P2 55 55 55 CK (CK: the 8-bit sum of bytes 2..10); ID 00 is the wall.
bool isHisenseFrame(const QByteArray& frame);
// Power (15), auto adjust (01), input (08) and tiling (0A: width, height, cell number).
// The panels do not answer.
void handleHisense(PanelWall& wall, const QByteArray& frame, QString* note);

// "WORD" + address ("00": the wall, else the panel id in decimal) + four digits + CR.
bool isKonzeLine(const QByteArray& line);
// POWR 0001/0000, ASNC 0001 and INPS nnnn; the panels do not answer.
void handleKonze(PanelWall& wall, const QByteArray& line, QString* note);

// The body of a POST to /ol/wall/actions: {action:{name:switchOn}} or
// {action:{name:switchIdle}}. The answer's body, or nothing for an action not known.
std::optional<QByteArray> handleBarcoAction(PanelWall& wall, const QByteArray& body, QString* note);

}  // namespace vx::emu
