#pragma once
// A running emulator (default state unless a test changes it first) and a UDP link to it.

#include "emulator_links.h"

#include <gtest/gtest.h>

namespace vx::emu::test {

class EmulatorTest : public ::testing::Test {
protected:
    void SetUp() override { start(testState()); }

    void start(ControllerState state) {
        link.reset();
        run = std::make_unique<RunningEmulator>(std::move(state));
        ASSERT_TRUE(run->started) << run->error.toStdString();
        link = std::make_unique<UdpLink>(emu().udpPort());
    }

    ControllerEmulator& emu() { return *run->emulator; }
    ControllerState& state() { return emu().state(); }
    QStringList ask(const QByteArray& frame) { return link->exchange(frame); }

    std::unique_ptr<RunningEmulator> run;
    std::unique_ptr<UdpLink> link;
};

inline QStringList lines(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* i : items)
        out << QString::fromLatin1(i);
    return out;
}

}  // namespace vx::emu::test
