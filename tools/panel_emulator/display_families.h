#pragma once
// Commercial displays and projection engines the emulated wall also understands: Samsung
// MDC frames, NEC external control frames, the WP remote-key frames, the WP2 frames, the
// ChangRui driver frames (WP3 uses them too) and the Lumens text lines. Each panel of the
// wall answers to its id (row by row from 1) in every family.

#include "panel_emulator/panel_wall.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace vx::emu {

// AA CM ID LEN DATA... CK (CK: 8-bit sum of the bytes after AA); ID FE is the whole wall.
// Hisense frames (AA BB 02 ...) are not Samsung frames.
bool isSamsungFrame(const QByteArray& frame);
// Power (11), input (14), volume (12) and auto adjust (3D); LEN 0 reads the value. A panel
// answers AA FF ID 03 'A' CM VALUE CK, or 'N' CM 01 for a command it does not know; the
// whole wall does not answer. A frame whose check byte is wrong is ignored.
std::optional<QByteArray> handleSamsung(PanelWall& wall, const QByteArray& frame, QString* note);

// SOH '0' DD '0' TYPE L L STX message ETX BCC CR (L L: the message length with STX and ETX
// in two hex digits; BCC: XOR of the bytes after SOH through ETX); DD is 40 + id, '*' the wall.
bool isNecFrame(const QByteArray& frame);
// 'A' "C203D6" + mode (0001 on, 0002..0004 off) and 'A' "01D6" (power read); 'E' sets and
// 'C' reads the parameter of an op code (0060 input, 0062 volume, others kept as sent).
// A panel answers SOH '0' '0' DD with 'B', 'F' or 'D'; the whole wall does not answer.
std::optional<QByteArray> handleNec(PanelWall& wall, const QByteArray& frame, QString* note);

// D5 EE AD KY 01 A8: one remote key (10 toggles power, 4E auto adjust, 51 auto colour,
// 20..25 inputs); AD FF is the whole wall. No answer.
bool isWpKeyFrame(const QByteArray& frame);
void handleWpKey(PanelWall& wall, const QByteArray& frame, QString* note);

// B2 00 00 CM P1 P2 P3 CK (CK: XOR of bytes 1..6) for the panels P1..P2 (01..FF: all):
// power 29 (P3 00 on, 01 off), the wall's power state ahead of it 3A, input 30. No answer.
bool isWp2Frame(const QByteArray& frame);
void handleWp2(PanelWall& wall, const QByteArray& frame, QString* note);

// D5 A B CM VL AA: A = left << 4 | top, B = right << 4 | bottom (11 FF: the wall); power 10,
// input 20, scene save A0 and load A1 (scene VL). No answer.
bool isChangRuiFrame(const QByteArray& frame);
void handleChangRui(PanelWall& wall, const QByteArray& frame, QString* note);

// "Y n1 n2 ... C" or "J ..." with CR: decimal numbers whose sum with the check number C is
// 65535 modulo 65536. Y: address (4000: the wall), then 0 43690 43690 43690 power on,
// 0 21845 21845 21845 power off, 2 2 100 SRC or 2 2 28 SRC input, 2 A B VALUE a setting B.
// "J 99 9999 43690 ..." powers the whole wall. No answer.
// The display-control line "Y k 2 2 100 SRC C" comes without CR: its displays are numbered
// from 0 (k is panel k + 1) and its check number C = -1 - ((k + 104) mod 65536) leaves SRC out
// (a negative C tells it from the engine lines, whose check numbers are never negative).
bool isLumensLine(const QByteArray& line);
void handleLumens(PanelWall& wall, const QByteArray& line, QString* note);

// The length of the frame of these binary families (and of a display-control Lumens line,
// which has no terminator) at the start of a byte stream: 0 while it is incomplete, -1 when
// the stream does not start with one of them.
int displayFrameLength(const QByteArray& buffer);

}  // namespace vx::emu
