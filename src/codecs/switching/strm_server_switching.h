#pragma once
// Puts a network video source on a controller input fed by a stream media server: the server
// opens the camera on the output wired to the input (one window of it when the output is
// split), using the source's vendor profile. The same server is told the input's window mode.
//
// An input names its server by position in the server list and the server output by its
// 1-based number ("InMapPort").

#include "codecs/switching/decoder_inputs.h"

#include <QString>
#include <functional>
#include <optional>

namespace vx::codecs {

class DecSource;
class JobThread;
class StrmMediaServerHelper;
class StrmMediaSrvMgr;
struct StrmMediaSrvItem;

struct StrmServerInput {
    int serverIndex = -1;  // position in the server list
    int serverOutput = 0;  // 1-based server output wired to the input; 0 not set
    DecMode mode = DecMode::single;
};

// The operator's text for an open-stream status of the server at host:port; empty for
// success. A failure here (status -22) names the server, says the switch failed and gives
// the client's own reason, `lastMessage`.
QString strmServerFailureText(int status, const QString& lastMessage, const QString& host,
                              int port);
// The window of the server output a source goes to: the clicked pane (1-based, 0 none) minus
// one for four and nine panes, else the first.
int strmWindowIndex(DecMode mode, int clickedPane);

class StrmServerSwitcher {
public:
    // Boxes for the operator (caption "提示").
    using ShowInformation = std::function<void(const QString&)>;

    StrmServerSwitcher(StrmMediaServerHelper& helper, const StrmMediaSrvMgr& servers,
                       ShowInformation showInformation)
        : helper_(helper), servers_(servers), show_(std::move(showInformation)) {}

    // Points the client at the input's server; false when the list has no such server.
    bool pointAt(const StrmServerInput& input);
    // Opens the source on the input's server output; true when the server took it.
    bool switchSource(const DecSource& source, const StrmServerInput& input, int window,
                      bool showErrors);
    // The same with the exchange on `jobs`: `done` gets the outcome later on this thread (at
    // once when nothing goes out): whether the server took it and, when not, whether the
    // command went out without an answer (a stopped server may still carry it out). The source
    // and the server list are read here.
    void switchSourceLater(JobThread& jobs, const DecSource& source, const StrmServerInput& input,
                           int window, bool showErrors,
                           std::function<void(bool took, bool unanswered)> done);
    // Asks the input's server on `jobs` what its window `window` shows: `done` gets nothing
    // when the server does not answer (or there is no server), else whether the window shows
    // the source.
    void windowShowsLater(JobThread& jobs, const DecSource& source, const StrmServerInput& input,
                          int window, std::function<void(std::optional<bool>)> done);
    // Tells the server the input's window mode; false when there is no server to tell.
    bool setChannelMode(const StrmServerInput& input, DecMode mode);
    // The same with the exchange on `jobs`.
    bool setChannelModeLater(JobThread& jobs, const StrmServerInput& input, DecMode mode);

private:
    struct Open;
    const StrmMediaSrvItem* serverOf(const StrmServerInput& input) const;
    // What opening the source sends and where; nothing (told with showErrors) when it cannot go.
    std::optional<Open> openOf(const DecSource& source, const StrmServerInput& input, int window,
                               bool showErrors);
    // The server's status told to the operator; true for success.
    bool tellOutcome(int status, const QString& text, bool showErrors) const;

    StrmMediaServerHelper& helper_;
    const StrmMediaSrvMgr& servers_;
    ShowInformation show_;
};

}  // namespace vx::codecs
