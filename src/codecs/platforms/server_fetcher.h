#pragma once
// Fetches a catalogue's server list off the window's thread: the platform exchange and the
// merge of the fetched local copies run on a worker this object owns, the pointer shows busy
// meanwhile, and the window's thread only takes the finished result (applyMergedFetch) when
// the fetch succeeded. Destroying the fetcher ends a fetch in progress; its result is dropped.
//
// Nothing asked for meanwhile is lost: a fetch asked for while one runs waits its turn and
// runs after it, and a merge whose local list was changed while it ran (a source added,
// removed or moved) is run again from the list as it is then; the group tree and the fields
// of sources may be changed at any time.

#include "codecs/platforms/platform_proxies.h"
#include "foundation/ui/busy_cursor.h"

#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace vx::codecs {

class JobThread;

class ServerFetcher : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<QString> failure, QString notice)>;

    // `interfaceIni` and `keepFolder` as in ServerFetchRequest.
    ServerFetcher(QString interfaceIni, QString keepFolder, QObject* parent = nullptr);
    ~ServerFetcher() override;

    // A fetch or its merge runs or waits.
    bool busy() const;
    PlatformLimits limits;
    // Runs on the worker before each merge (tests hold it there).
    std::function<void()> beforeMerge;
    // How often a merge is run again when the local list keeps changing under it before the
    // fetch gives up with SPlatformListChanged.
    static constexpr int kMergeRuns = 8;

    // Fetches for the catalogue's settings (taken when the fetch starts, so one asked for
    // while another runs uses the settings of its turn); `done` gets nullopt after the server
    // list was replaced, else the failure text (the list then stays as it was), and a notice
    // to show (may be empty). The catalogue must outlive the fetcher or the fetch.
    void fetch(DecSourceMgr& catalogue, Done done);

private:
    struct Turn {
        DecSourceMgr* catalogue;
        Done done;
    };
    void startNext();
    void merge(std::shared_ptr<ServerFetchOutcome> outcome, int run);
    void finish(std::optional<QString> failure, const QString& notice);
    void dispose(std::shared_ptr<void> garbage);

    QString interfaceIni_;
    QString keepFolder_;
    std::optional<Turn> current_;
    std::deque<Turn> waiting_;
    std::unique_ptr<JobThread> jobs_;
    BusyCursor busyCursor_{Qt::BusyCursor};
};

}  // namespace vx::codecs
