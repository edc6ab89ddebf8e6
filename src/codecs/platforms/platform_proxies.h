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
#include <memory>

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
// in place). A failed outcome changes nothing; false then.
bool applyServerFetch(DecSourceMgr& catalogue, ServerFetchOutcome& outcome);

// The first group named `name` below (not including) `root`, depth first.
DecSourceNode* findDecSourceNode(DecSourceNode& root, const QString& name);

}  // namespace vx::codecs
