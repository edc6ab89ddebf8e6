#pragma once
// Pelco-D frames of a camera-control joystick keyboard: 7 bytes, 0xFF (sync), address,
// command 1, command 2, data 1 (pan speed), data 2 (tilt speed), and the checksum
// (address + command 1 + command 2 + data 1 + data 2) mod 256.
//
// Actions, tested in this order (the first that holds wins):
//    1 iris close   command 1 bit 0x04        8 up          command 2 bit 0x08, data 2
//    2 iris open    command 1 bit 0x02        9 left        command 2 bit 0x04, data 1
//    3 focus near   command 1 bit 0x01       10 right       command 2 bit 0x02, data 1
//    4 focus far    command 2 bit 0x80       11 down-left   command 2 bits 0x14, data 2
//    5 zoom wide    command 2 bit 0x40       12 up-left     command 2 bits 0x0C, data 2
//    6 zoom tele    command 2 bit 0x20       13 down-right  command 2 bits 0x12, data 2
//    7 down         command 2 bit 0x10, data 2   14 up-right command 2 bits 0x0A, data 2
// (11..14 are tested before 7..10), 0 for anything else; a frame whose command bytes are both
// 0 is a stop frame.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace vx {

inline constexpr int kPelcoDFrameSize = 7;
inline constexpr quint8 kPelcoDSync = 0xFF;

struct JoystickFrame {
    int address = 0;
    int action = 0;
    int value = 0;
    bool stopFrame = false;

    bool operator==(const JoystickFrame&) const = default;
};

// The checksum byte of a frame's bytes 1..5.
quint8 pelcoDChecksum(QByteArrayView frame);

// The decoded frame of 7 bytes starting with the sync byte and with a matching checksum;
// nullopt otherwise. A stop frame keeps action 0 here (the reader repeats the last action).
std::optional<JoystickFrame> decodePelcoD(QByteArrayView frame);

// A frame's bytes with its checksum (for tests and emulators).
QByteArray encodePelcoD(quint8 address, quint8 command1, quint8 command2, quint8 data1,
                        quint8 data2);

}  // namespace vx
