#pragma once
// The data sync window: at once a server that offers this console's package (project
// settings and user data) and a client that fetches another console's package, restores it
// and restarts the console. Not modal.

#include "backup/sync_form_base.h"

#include <functional>

namespace vx::backup {

class TcpSyncClient;
class TcpSyncServer;

struct SyncHooks {
    // Writes the package to offer; false with the reason.
    std::function<bool(const QString& file, QString* error)> pack;
    // Restores a fetched package; false with the reason.
    std::function<bool(const QString& file, QString* error)> restore;
    // Starts the console again and ends this process.
    std::function<void()> restart;
    QString secret;
    QString packagePath;  // the package offered
    QString fetchPath;    // where a fetched package is written
};

class DataSyncForm : public SyncFormBase {
    Q_OBJECT
public:
    explicit DataSyncForm(SyncHooks hooks, QWidget* parent = nullptr);
    ~DataSyncForm() override;

    TcpSyncServer& server() { return *server_; }
    TcpSyncClient& client() { return *client_; }

    // "打开服务(&O)" / "关闭服务(&C)".
    void toggleService();
    // "同步(&S)".
    void sync();

protected:
    void updateHints() override;
    QString translationName() const override { return QStringLiteral("TfrmDataSync"); }

private:
    void onFetched(bool ok, const QString& error);

    SyncHooks hooks_;
    TcpSyncServer* server_ = nullptr;
    TcpSyncClient* client_ = nullptr;
};

}  // namespace vx::backup
