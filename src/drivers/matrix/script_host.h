#pragma once
// The matrix script host: the small program ("videowall-matrix-script", beside the console's
// executable) in which every run of a user-written matrix protocol takes place, so that a
// script never runs on the window's thread, its memory is bounded by the limits the console
// starts the program with, and a runaway script is ended by ending the program.
//
// The exchange: the console starts the program, which sets up its engine and then reads one
// request (JSON) from its standard input until the input ends. It writes "R" when the script
// starts, then the reply (JSON) and ends. A program that ends otherwise (killed at the time
// limit, ended by its memory limit) has no reply.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QIODevice;

namespace vx::matrix {

// The longest command a script may build; a longer result fails the run and sends nothing.
inline constexpr int kMaxScriptResultBytes = 64 * 1024;

// What a run asks the script for.
struct ScriptRequest {
    QString mode;  // signal kind name (scriptKindName)
    QString cmd;   // "switch", "call" or "save"
    int devAddr = 0;
    int sceneId = 0;
    std::vector<int> inputs;
    std::vector<int> outputs;
    bool enabled = false;
};

// One run as the console hands it to the host.
struct ScriptHostRequest {
    QString factory;  // the vendor name the script reads
    QString script;
    ScriptRequest request;
    int resultLimit = kMaxScriptResultBytes;
};

// What the host answers.
struct ScriptHostReply {
    enum class Failure { None, Script, ResultTooLong };
    Failure failure = Failure::None;
    QByteArray bytes;  // the command, when the run went through
    int line = 0;      // the line of a script error
    QString text;      // the engine's description of a script error
};

QByteArray encodeHostRequest(const ScriptHostRequest& request);
std::optional<ScriptHostRequest> decodeHostRequest(QByteArrayView json);
QByteArray encodeHostReply(const ScriptHostReply& reply);
std::optional<ScriptHostReply> decodeHostReply(QByteArrayView json);

// The host program's whole work: reads the request from `in` until it ends, runs it in a
// fresh engine whose only object of the console is "Matrix", writes "R" before the script
// starts and the reply after it (`out` writes through at once). Returns the program's exit
// code (0 when a reply was written).
int serveMatrixScriptRun(QIODevice& in, QIODevice& out);

// Runs a request in an engine of this process (the host's own step); `starting` is called
// once the engine is ready, just before the script starts.
ScriptHostReply runInEngine(const ScriptHostRequest& request,
                            const std::function<void()>& starting = {});

}  // namespace vx::matrix
