#pragma once
// How the box and card dialogs reach one codec: the target (its address, its slot and port on
// the wall controller, and whether it is asked over HTTP or through the controller), and a
// worker that runs each exchange off the window's thread with a codec client of its own.
// Results come back on the window's thread; a dialog that owns the worker and goes away
// takes its pending results with it, so nothing is written into a closed dialog.

#include "codecs/codec_transport.h"
#include "codecs/decoder_helper.h"
#include "codecs/job_thread.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace vx::codecs {

struct BoxTarget {
    QString ip;
    int cardSlot = 0;  // 0: not reachable through the controller
    int ctrlPort = 1;
    bool useHttp = true;
};

// What every box dialog shares: the controller pass-through (its messages start on the window's
// thread, which does not wait for them), the codecs' web and firmware ports, the time-outs and
// who may do maintenance.
struct BoxEnv {
    CodecPassThroughLink* passThrough = nullptr;
    int httpPort = kCodecHttpPort;
    quint16 firmwarePort = 6000;
    int connectTimeoutMs = 5000;
    int readTimeoutMs = 3000;
    // Reboot, factory restore, firmware and MAC changes; unset: the logged-in user is an
    // administrator.
    std::function<bool()> isAdmin;
    bool admin() const;
};

// Opens the modal dialogs and file choosers the box dialogs lead to; tests replace them.
struct BoxDialogHooks {
    // Runs a modal dialog; unset: exec().
    std::function<int(QDialog&)> exec;
    // The firmware file chooser; unset: the platform's open-file dialog.
    std::function<QString(QWidget* parent)> chooseFile;
    // The export file chooser: the path, and whether the CSV filter was chosen; unset: the
    // platform's save-file dialog.
    std::function<QString(QWidget* parent, bool& csv)> chooseSaveFile;
    int run(QDialog& d) const;
};

class BoxWorker : public QObject {
    Q_OBJECT
public:
    explicit BoxWorker(BoxEnv env, QObject* parent = nullptr);
    ~BoxWorker() override;

    const BoxEnv& env() const { return env_; }
    bool busy() const { return thread_->busy(); }
    JobThread& thread() { return *thread_; }

    // Runs job(client) on the worker with a client set up for `target`; done(result) on the
    // window's thread.
    template <typename Job, typename Done>
    void run(const BoxTarget& target, Job job, Done done) {
        thread_->run(
            [this, target, job = std::move(job)]() mutable {
                DecoderHelper d;
                configure(d, target);
                return job(d);
            },
            std::move(done));
    }

    // A client as the worker sets it up (the pass-through starts on the window's thread).
    void configure(DecoderHelper& d, const BoxTarget& target);

Q_SIGNALS:
    void busyChanged(bool busy);

private:
    class OwnerLink;
    BoxEnv env_;
    JobThread* threadPtr_ = nullptr;
    std::unique_ptr<OwnerLink> link_;
    std::unique_ptr<JobThread> thread_;
};

// The result texts the dialogs show: -1 "指令发送失败.", another non-zero code its text.
QString boxResultText(int result);

}  // namespace vx::codecs
