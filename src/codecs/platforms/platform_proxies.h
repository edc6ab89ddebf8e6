#pragma once
// Platform interface proxies: each wraps one getter, hands it the catalogue's platform address
// and credentials, and turns the groups and cameras it reports into the server tree and server
// list of a catalogue. Proxies are found by display name; the name chosen in the source
// editor is stored in the catalogue.
//
// A fetch fills a catalogue of its own on a worker; the caller applies it to the catalogue in
// use only when it succeeded, so a failed fetch leaves the active list as it was. Fetched
// sources keep identifiers derived from the platform's own ids, so scenes and plans that name
// them keep working after the next fetch.

#include "codecs/platforms/platform_getters.h"
#include "codecs/platforms/platform_http.h"
#include "codecs/sources/dec_source.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace vx::codecs {

struct DecSrcProxyInfo {
    QString displayName;
    QString description;
};
// The registered proxies, sorted by display name ignoring case: Dornel, Harrowfen, Pellan,
// Quiltra.
const std::vector<DecSrcProxyInfo>& decSrcProxies();
// The proxy of that display name ignoring case; an empty name gives the default (Quiltra),
// an unknown one -1.
int findDecSrcProxy(const QString& name);
QString defaultDecSrcProxyName();

// The failure text of a fetch code ("连接服务器失败！" or the login text; empty for 0).
QString fetchFailureText(int code);

struct ServerFetchRequest {
    QString proxyName;  // unknown names use the default proxy
    QString serverUrl;
    QString userName;
    QString password;
    bool addToLocalList = false;
    const DecSrcFactoryMgr* factories = nullptr;
    PlatformLimits limits;
    const std::atomic<bool>* stop = nullptr;
    // InterfaceCFG.ini of the site platform's column names, and the folder a malformed
    // device list is kept in.
    QString interfaceIni;
    QString keepFolder;
};

struct ServerFetchOutcome {
    int code = kFetchFailed;
    QString errorText;  // the operator's text of a failed fetch
    QString detail;     // what went wrong, for the log
    QString notice;     // shown after a fetch that succeeded (a malformed list kept aside)
    // The fetched server tree and list; the copies for the local list (addToLocalList) are
    // in its local list and root.
    std::unique_ptr<DecSourceMgr> fetched;
};

// Runs the whole fetch (blocking; on a worker).
ServerFetchOutcome fetchServerSources(const ServerFetchRequest& request);
// The request for a catalogue's settings.
ServerFetchRequest fetchRequestFor(const DecSourceMgr& catalogue);
// Replaces the catalogue's server tree and list with a successful fetch and merges its local
// copies into the local list (a copy whose identifier is there already replaces that source
// in place; the others are appended to the list and its root group). A failed outcome
// changes nothing; false then. Runs the three steps below one after the other.
bool applyServerFetch(DecSourceMgr& catalogue, ServerFetchOutcome& outcome);

// The merge in three steps, so that only the first and the last run on the window's thread:
// 1. copyLocalList (window's thread): the identifiers of the local list, in order.
// 2. mergeServerFetch (a worker): works out the merged local list from that copy and the
//    fetched copies, without touching the catalogue.
// 3. applyMergedFetch (window's thread): swaps the fetched server tree and list in, puts the
//    new values into the sources they replace (the objects stay, so groups and everything
//    else that points at them stay right), appends the new sources to the list and its root
//    group and takes the identifier index worked out by the worker.
// Changes made meanwhile to the group tree or to a source's fields stay (a source the fetch
// replaces takes the fetched values, as in a merge made at once). When sources were added to
// the local list, removed or moved meanwhile, applyMergedFetch changes nothing and returns
// false: the merge is then run again from a new copy.
struct LocalListCopy {
    std::vector<QString> ids;
    std::uint64_t revision = 0;  // of the local list when copied
};
LocalListCopy copyLocalList(const DecSourceMgr& catalogue);

struct MergedFetch {
    std::uint64_t revision = 0;  // of the local list the merge started from
    // (position in the local list, the fetched value that replaces the source there)
    std::vector<std::pair<int, DecSource>> replaced;
    std::vector<std::unique_ptr<DecSource>> added;
    QHash<QString, int> index;  // the local list's identifier index after the merge
};
// `fetched` is a successful outcome's catalogue; only read.
MergedFetch mergeServerFetch(const LocalListCopy& local, const DecSourceMgr& fetched);
// False, changing nothing, when the local list changed since the copy the merge started
// from. Afterwards `merged` holds the values that were replaced and `outcome.fetched` the
// server tree and list that were there (free them anywhere).
bool applyMergedFetch(DecSourceMgr& catalogue, MergedFetch& merged, ServerFetchOutcome& outcome);

// The first group named `name` below (not including) `root`, depth first.
DecSourceNode* findDecSourceNode(DecSourceNode& root, const QString& name);

}  // namespace vx::codecs
