#pragma once
// The advanced data sync dialog: offers this console's names and accounts over HTTP and
// fetches another console's, unpacks them and restarts the console. Modal.

#include "backup/sync_package.h"
#include "backup/sync_form_base.h"

#include <functional>

namespace vx::backup {

class HttpSyncClient;
class HttpSyncServer;

struct Sync2Hooks {
    std::function<SyncTextData()> gatherTexts;
    std::function<bool()> saveUsers;
    std::function<void()> restart;
    QString secret;
    SyncFolders folders;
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
