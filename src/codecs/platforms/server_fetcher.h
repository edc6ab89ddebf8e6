#pragma once
// Fetches a catalogue's server list off the window's thread: the platform exchange runs on a
// worker this object owns, the pointer shows busy meanwhile, and the result is applied to the
// catalogue on the owner's thread only when the fetch succeeded. Destroying the fetcher ends a
// fetch in progress; its result is dropped.

#include "codecs/platforms/platform_proxies.h"
#include "foundation/ui/busy_cursor.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace vx::codecs {

class JobThread;

class ServerFetcher : public QObject {
    Q_OBJECT
public:
    // `interfaceIni` and `keepFolder` as in ServerFetchRequest.
    ServerFetcher(QString interfaceIni, QString keepFolder, QObject* parent = nullptr);
    ~ServerFetcher() override;

    bool busy() const;
    PlatformLimits limits;
    // Fetches for the catalogue's settings; `done` gets nullopt after the server list was
    // replaced, else the failure text (the list then stays as it was), and a notice to show
    // (may be empty).
    void fetch(DecSourceMgr& catalogue,
               std::function<void(std::optional<QString> failure, QString notice)> done);

private:
    QString interfaceIni_;
    QString keepFolder_;
    std::unique_ptr<JobThread> jobs_;
    BusyCursor busyCursor_{Qt::BusyCursor};
};

}  // namespace vx::codecs
