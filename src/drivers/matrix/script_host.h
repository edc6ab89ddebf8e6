#pragma once
// The matrix script host: the small program ("videowall-matrix-script", beside the console's
// executable) in which every run of a user-written matrix protocol takes place, so that a
// script never runs on the window's thread, its memory is bounded by the limits the console
// starts the program with, and a runaway script is ended by ending the program.
//
// The exchange, one line each way: the program sets up a fresh engine and writes "R" (ready).
// The console then hands it one request (JSON); the program runs it and writes the reply
// (JSON), sets up the next fresh engine and writes "R" again, and so on until its input ends.
// So one program serves the runs of a console one after the other, its start-up and the set-up
// of each engine happening while no run waits for them. A program that ends otherwise (killed
// at the time limit, ended by its memory limit) has no reply.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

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

// The host program's whole work: reads requests from `readSome` (which blocks until bytes
// come: the count read, 0 when the input ended, less on an error) and writes "R" and replies
// through `write` (which writes all or fails), as above; `beforeRun` is called when a request
// has come, just before its script starts. Returns the program's exit code: 0 when the input
// ended between requests, 2 for a request too long or not understood, 3 when writing failed.
int serveMatrixScriptRuns(const std::function<qint64(char*, qint64)>& readSome,
                          const std::function<bool(QByteArrayView)>& write,
                          const std::function<void()>& beforeRun = {});

// Runs a request in a fresh engine of this process (the host's own step).
ScriptHostReply runInEngine(const ScriptHostRequest& request);

}  // namespace vx::matrix
