/*
 * Converts between Pelco-D bytes and joystick actions. Decoding checks size, sync byte and
 * checksum, then takes the first matching row of a rule table. Encoding uses the same checksum
 * function, so both directions agree.
 */
#include "main/joystick/pelco_d.h"

#include <array>

namespace vx {
namespace {

struct ActionRule {
    int action;
    int commandByte;  // 1 or 2
    quint8 bits;      // all of them set
    int dataByte;     // 0 none, 1 data 1, 2 data 2
};

// In the order they are tested.
constexpr std::array<ActionRule, 14> kRules{{
    {1, 1, 0x04, 0},
    {2, 1, 0x02, 0},
    {3, 1, 0x01, 0},
    {4, 2, 0x80, 0},
    {5, 2, 0x40, 0},
    {6, 2, 0x20, 0},
    {11, 2, 0x14, 2},
    {12, 2, 0x0C, 2},
    {13, 2, 0x12, 2},
    {14, 2, 0x0A, 2},
    {7, 2, 0x10, 2},
    {8, 2, 0x08, 2},
    {9, 2, 0x04, 1},
    {10, 2, 0x02, 1},
}};

quint8 at(QByteArrayView b, int i) {
    return static_cast<quint8>(b[i]);
}

}  // namespace

quint8 pelcoDChecksum(QByteArrayView frame) {
    unsigned sum = 0;
    // Byte 6 is left out of the sum, and the size check lets encodePelcoD() pass its six bytes
    // before the checksum is appended.
    for (int i = 1; i <= 5 && i < frame.size(); ++i)
        sum += at(frame, i);
    return static_cast<quint8>(sum & 0xFF);
}

std::optional<JoystickFrame> decodePelcoD(QByteArrayView frame) {
    if (frame.size() < kPelcoDFrameSize || at(frame, 0) != kPelcoDSync ||
        at(frame, 6) != pelcoDChecksum(frame))
        return std::nullopt;
    JoystickFrame f;
    f.address = at(frame, 1);
    // Index 0 is a filler so that the rules can count bytes from 1; a rule with data byte 0 thus
    // gets the value 0.
    const quint8 command[3] = {0, at(frame, 2), at(frame, 3)};
    const int data[3] = {0, at(frame, 4), at(frame, 5)};
    for (const ActionRule& r : kRules) {
        // A command 2 of 0x14 also satisfies the rules for actions 7 and 9, so the one for 11 has
        // to come first.
        if ((command[r.commandByte] & r.bits) == r.bits) {
            f.action = r.action;
            f.value = data[r.dataByte];
            break;
        }
    }
    f.stopFrame = command[1] == 0 && command[2] == 0;
    return f;
}

QByteArray encodePelcoD(quint8 address, quint8 command1, quint8 command2, quint8 data1,
                        quint8 data2) {
    QByteArray f;
    f.reserve(kPelcoDFrameSize);
    for (quint8 b : {kPelcoDSync, address, command1, command2, data1, data2})
        f.append(char(b));
    f.append(char(pelcoDChecksum(f)));
    return f;
}

}  // namespace vx
