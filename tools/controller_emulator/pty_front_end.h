#pragma once
// The controller's serial port as a pseudo-terminal: the emulator keeps the master side
// and a serial port opens the slave path. Frames are cut from the byte stream; bytes
// outside frames are meant for the devices behind the controller and go to the loop-out
// record (a device answer configured for them comes back on the line).

#include "controller_emulator/emulator_core.h"
#include "controller_emulator/frame_splitter.h"
#include "controller_emulator/reply_writer.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <memory>

namespace vx::emu {

class PtyFrontEnd : public QObject {
    Q_OBJECT
public:
    PtyFrontEnd(EmulatorCore& core, QObject* parent = nullptr);
    ~PtyFrontEnd() override;

    bool open(QString* error);
    QString slavePath() const { return slavePath_; }
    void sendToPeers(const QByteArray& bytes);

private:
    void readMaster();
    void writeMaster(const QByteArray& bytes);
    void close();

    EmulatorCore& core_;
    int master_ = -1;
    int slave_ = -1;  // kept open so the master never sees a hang-up between clients
    QString slavePath_;
    std::unique_ptr<QSocketNotifier> notifier_;
    FrameSplitter splitter_;
    ReplyWriter* writer_ = nullptr;
};

}  // namespace vx::emu
