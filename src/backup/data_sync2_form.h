#pragma once
// The advanced data sync dialog: offers this console's names and accounts over HTTP and
// fetches another console's, unpacks them and restarts the console. Modal. The names are
// gathered and the accounts saved on the window's thread; the package is written and a
// fetched one unpacked on the disk worker, and the service opens only once its package is
// whole.

#include "backup/sync_package.h"
#include "backup/sync_form_base.h"
#include "foundation/net/failure_throttle.h"

#include <functional>
#include <memory>
#include <utility>

namespace vx::backup {

class HttpSyncClient;
class HttpSyncServer;

class DiskJobs;

struct Sync2Hooks {
    std::function<SyncTextData()> gatherTexts;
    std::function<bool()> saveUsers;
    std::function<void()> restart;
    QString secret;
    SyncFolders folders;
    // Where the package is written and a fetched one unpacked; none: in the call.
    DiskJobs* disk = nullptr;
    // Wrong secrets slow their callers here; the console shares one across both syncs, which
    // take the same secret, and keeps it while it runs (none: the window's own).
    std::shared_ptr<net::FailureThrottle> throttle;
};

class DataSync2Form : public SyncFormBase {
    Q_OBJECT
public:
    DataSync2Form(Sync2Hooks hooks, bool groupMode, const QString& remoteIP,
                  QWidget* parent = nullptr);
    ~DataSync2Form() override;

    HttpSyncServer& server() { return *server_; }
    HttpSyncClient& client() { return *client_; }
    QString remoteIP() const;

    void toggleService();
    void sync();

protected:
    void updateHints() override;
    QString translationName() const override { return QStringLiteral("TfrmDataSync2"); }

private:
    void onFetched(bool ok, const QString& error);
    void onPacked(bool ok, const QString& error, quint16 port);
    void onRestored(bool ok, const QString& error);
    // `work` on the disk worker (or in the call), then `then` here with its outcome while
    // this dialog exists.
    void onDisk(std::function<std::pair<bool, QString>()> work,
                std::function<void(bool ok, const QString& error)> then);
    QString packagePath() const;
    QString fetchPath() const;

    Sync2Hooks hooks_;
    bool groupMode_;
    HttpSyncServer* server_ = nullptr;
    HttpSyncClient* client_ = nullptr;
};

// The dialog, modally; true on close with the edited address in `remoteIP`.
bool showDataSync2Form(Sync2Hooks hooks, bool groupMode, QString& remoteIP, QWidget* parent);

}  // namespace vx::backup
