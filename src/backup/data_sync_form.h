#pragma once
// The data sync window: at once a server that offers this console's package (project
// settings and user data) and a client that fetches another console's package, restores it
// and restarts the console. Not modal. The service opens only once its package is whole; a
// restore that succeeded is followed by the restart, one that failed says why and the
// console goes on.

#include "backup/sync_form_base.h"
#include "foundation/net/failure_throttle.h"

#include <functional>
#include <memory>

namespace vx::backup {

class TcpSyncClient;
class TcpSyncServer;

// How a pack or a restore ended: ok, else why not (the reason may be empty).
using SyncStepDone = std::function<void(bool ok, const QString& error)>;

// The window's hooks. The pack and the restore do their disk work off the window's thread:
// each returns at once, and its `done` runs later on the window's thread, once (not at all
// when the hooks' owner ends first). The window may be gone by then.
struct SyncHooks {
    // Writes the package to offer.
    std::function<void(const QString& file, SyncStepDone done)> pack;
    // Restores a fetched package and then removes it (a package that could not be restored
    // stays for a look at it).
    std::function<void(const QString& file, SyncStepDone done)> restore;
    // Starts the console again and ends this process.
    std::function<void()> restart;
    QString secret;
    QString packagePath;  // the package offered
    QString fetchPath;    // where a fetched package is written
    // Wrong secrets slow their callers here; the console shares one across both syncs, which
    // take the same secret, and keeps it while it runs (none: the window's own).
    std::shared_ptr<net::FailureThrottle> throttle;
};

class DataSyncForm : public SyncFormBase {
    Q_OBJECT
public:
    explicit DataSyncForm(SyncHooks hooks, QWidget* parent = nullptr);
    ~DataSyncForm() override;

    TcpSyncServer& server() { return *server_; }
    TcpSyncClient& client() { return *client_; }

    // "打开服务(&O)" (packs, then opens the service) / "关闭服务(&C)".
    void toggleService();
    // "同步(&S)".
    void sync();

protected:
    void updateHints() override;
    QString translationName() const override { return QStringLiteral("TfrmDataSync"); }

private:
    void onFetched(bool ok, const QString& error);
    void onPacked(bool ok, const QString& error, const QString& bindIP, quint16 port);
    void onRestored(bool ok, const QString& error);

    SyncHooks hooks_;
    TcpSyncServer* server_ = nullptr;
    TcpSyncClient* client_ = nullptr;
};

}  // namespace vx::backup
