#pragma once
// What the two data sync windows share: the service group (bind address and port, the
// service button), the sync group (server address and port, the sync button), the log and
// the close button.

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

protected:
    SyncFormBase(quint16 defaultPort, const QString& remoteIP, QWidget* parent);
    // The captions; the service button says `serviceText`, the sync button shows when a
    // fetch runs.
    void applyTexts(const char* captionName, const char* serviceName, bool fetching);
    void appendLog(const QString& line);
};

}  // namespace vx::backup
