#pragma once
// A matrix driven only by the keys of its keyboard: every operation is a sequence of key
// presses and releases (select a monitor with MON, the digits and ENT; put a camera on it
// with CAM, the digits and ENT). It also publishes its keypad for the matrix panel.

#include "drivers/matrix/matrix_driver.h"

namespace vx::matrix {

class KeyMatrix : public MatrixDriver {
public:
    // Key codes of the digits 0..9.
    static constexpr int kNumberKeys[10] = {75, 62, 63, 64, 66, 67, 68, 70, 71, 72};
    static constexpr int kMon = 61;
    static constexpr int kMonUp = 65;
    static constexpr int kMonDown = 69;
    static constexpr int kCam = 73;
    static constexpr int kEnt = 76;

    bool supportsRemoteKeys() const override { return true; }
    bool needSelectOutput() const override { return true; }
    void buildRemoteKeys(RemoteCtrl& keypad) const override;
    MatrixResult addRemoteKeyCmds(quint8 addr, quint8 kind, const RemoteCtrl& keypad,
                                  const RemoteKey& key, quint8 state, CmdList& list) override;
    MatrixResult addSelectOutputCmds(quint8 addr, quint8 kind, int output, CmdList& list) override;
    MatrixResult addSwitchCmds(quint8 addr, quint8 kind, const MatrixRoute& route,
                               CmdList& list) override;
    // The monitor selected by commands that went out becomes the selected one.
    void commandsSent(bool sent) override;

    // The monitor the matrix has selected as far as sent commands tell; 0 = unknown.
    int selectedOutput() const { return selected_; }

    // "*8" + pad2(addr) + "K0," + pad2(key) + "," + value + CR.
    static QByteArray keyCmd(quint8 addr, int keyCode, int value);

private:
    static void addKeyPress(quint8 addr, int keyCode, CmdList& list);
    static MatrixResult addNumber(quint8 addr, int n, CmdList& list);
    MatrixResult selectOutput(quint8 addr, int output, CmdList& list);

    int selected_ = 0;
    int pending_ = -1;  // selection built but not yet reported sent
};

}  // namespace vx::matrix
