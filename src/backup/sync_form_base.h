#pragma once
// What the two data sync windows share: the service group (bind address and port, the
// service button), the sync group (server address and port, the sync button), the log and
// the close button; the busy state while a package is packed or restored off the window's
// thread.

#include "foundation/ui/cn_translate_form.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vx::backup {

// The machine's first non-loopback IPv4 address, "0.0.0.0" without one.
QString localIPv4Address();
// Reads a port edit: its number, `fallback` when it is not a port (1..65535).
quint16 portFromText(const QString& text, quint16 fallback);

class SyncFormBase : public CnTranslateForm {
    Q_OBJECT
public:
    QGroupBox* grpService = nullptr;
    QGroupBox* grpSync = nullptr;
    QGroupBox* grpLog = nullptr;
    QLabel* lblBindIP = nullptr;
    QLabel* lblBindPort = nullptr;
    QLabel* lblServerIP = nullptr;
    QLabel* lblPort = nullptr;
    QLineEdit* edBindIP = nullptr;
    QLineEdit* edBindPort = nullptr;
    QLineEdit* edServerIP = nullptr;
    QLineEdit* edPort = nullptr;
    QPushButton* btnService = nullptr;
    QPushButton* btnSync = nullptr;
    QPushButton* btnClose = nullptr;
    QPlainTextEdit* memoLog = nullptr;

    // A package being packed to offer, or a fetched one being restored (on the disk worker).
    bool packing() const { return packing_; }
    bool restoring() const { return restoring_; }

    // While a restore runs the window stays open: a close only says why (the restart follows
    // the restore, and the window tells its outcome).
    void done(int result) override;

protected:
    SyncFormBase(quint16 defaultPort, const QString& remoteIP, QWidget* parent);
    // The captions and the buttons' state; the service button says `serviceText` (or that a
    // pack runs), the sync button shows when a fetch or a restore runs. Nothing is started
    // twice: the buttons of a running step are disabled, and all of them while a restore
    // runs.
    void applyTexts(const char* captionName, const char* serviceName, bool fetching);
    void appendLog(const QString& line);
    // A log line with the date and time: the text of `name`, then the reason when there is one.
    void logWithReason(const char* name, const QString& why);

    bool packing_ = false;
    bool restoring_ = false;
};

}  // namespace vx::backup
