#pragma once
// The controller's serial port as a pseudo-terminal: the emulator keeps the master side
// and a serial port opens the slave path. Frames are cut from the byte stream; bytes
// outside frames are meant for the devices behind the controller and go to the loop-out
// record (a device answer configured for them comes back on the line).

#include "controller_emulator/emulator_core.h"
#include "controller_emulator/frame_splitter.h"
#include "controller_emulator/reply_writer.h"
#include "emulator_links/emulator_links.h"

#include <QObject>
#include <QString>
#include <memory>

namespace vx::emu {

class PtyFrontEnd : public QObject {
    Q_OBJECT
public:
    PtyFrontEnd(EmulatorCore& core, QObject* parent = nullptr);
    ~PtyFrontEnd() override;

    bool open(QString* error) { return port_.open(error); }
    QString slavePath() const { return port_.slavePath(); }
    void sendToPeers(const QByteArray& bytes);

private:
    void read(const QByteArray& bytes);

    EmulatorCore& core_;
    emulinks::PtyPort port_;
    FrameSplitter splitter_;
    ReplyWriter* writer_ = nullptr;
};

}  // namespace vx::emu
