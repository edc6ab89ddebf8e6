#pragma once
// Runs a user-written matrix protocol: the script text is executed once, top to bottom, in a
// fresh JavaScript engine whose only object of the console is "Matrix". The script reads the
// request from it (which command, which signal kind, which address, routes or scene) and
// writes the command bytes into it.
//
// Every run takes place in the script host program (script_host.h), started with a memory
// limit, so that no script runs on the window's thread or takes more memory than allowed. A
// run's time limit counts from the moment its request is handed to a ready host until the
// reply is read: the host's start-up and the set-up of its engine are not counted. A run that
// takes longer than its time limit (the host is killed), ends for lack of memory, builds a
// command longer than kMaxScriptResultBytes or stops at a script error gives an error and no
// bytes (bytes set before the error are never a command); so does a script language other
// than JavaScript, for which nothing runs.
//
// MatrixScriptRunner waits for its run in a host of its own and is for threads that may wait
// (never the window's); ScriptRunQueue runs without waiting and answers later, in the order of
// the requests, in one host it keeps for all its runs.

#include "drivers/matrix/script_host.h"
#include "foundation/config/matrix_script.h"
#include "foundation/lang/resource_texts.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace vx::matrix {

class ScriptHostProcess;

struct ScriptRunResult {
    QByteArray bytes;
    // Empty when the run went through; else what went wrong, for the operator (line and
    // description of a script error, the time limit, the memory limit, an unknown language).
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The signal kind name a script sees: 161 "VIDEO", 162 "AUDIO", 163 "VGA_A", 164 "AV",
// 165 "DVI", 166 "DVI_A", every other code "VGA".
QString scriptKindName(quint8 signalKind);

// True for the language names that mean JavaScript ("JavaScript", "JScript", "ECMAScript",
// "JS", without regard to case; an empty name means the default, JavaScript).
bool isJavaScriptLanguage(const QString& language);

// The texts a run's failures are told with (registered on first use), with their built-in
// Chinese.
std::span<const RegisteredText> matrixScriptTexts();

// Where the script host program is: "videowall-matrix-script" beside the running executable,
// unless another path was set.
QString matrixScriptHostPath();
void setMatrixScriptHostPath(const QString& path);

// False in a build with AddressSanitizer: its shadow memory counts as data, so there the
// host's memory is bounded by the sanitizer's own, coarser limit of resident memory instead.
bool scriptMemoryLimitIsExact();

// What one run may take.
struct ScriptLimits {
    static constexpr int kDefaultTimeMs = 2000;
    static constexpr qint64 kDefaultMemoryBytes = qint64{128} * 1024 * 1024;
    // From the moment the request is handed to a ready host until its reply is read (the
    // host's start-up and the set-up of its engine are not counted).
    int timeMs = kDefaultTimeMs;
    // The host's data (heap and private mappings), its engine included.
    qint64 memoryBytes = kDefaultMemoryBytes;
};

// One run of the script for the request, as the host is handed it.
ScriptHostRequest hostRequest(const MatrixScript& script, const ScriptRequest& request);

class MatrixScriptRunner {
public:
    static constexpr int kDefaultTimeLimitMs = ScriptLimits::kDefaultTimeMs;

    explicit MatrixScriptRunner(int timeLimitMs = kDefaultTimeLimitMs)
        : limits_{timeLimitMs, ScriptLimits::kDefaultMemoryBytes} {}
    explicit MatrixScriptRunner(const ScriptLimits& limits) : limits_(limits) {}

    const ScriptLimits& limits() const { return limits_; }

    // Waits for the run.
    ScriptRunResult run(const MatrixScript& script, const ScriptRequest& request) const;
    // One switch run with the routes inputs[k] -> outputs[k]; arrays of different length are
    // refused without running the script.
    ScriptRunResult runSwitch(const MatrixScript& script, const QString& mode, int devAddr,
                              std::vector<int> inputs, std::vector<int> outputs,
                              bool enabled) const;
    ScriptRunResult runCall(const MatrixScript& script, const QString& mode, int devAddr,
                            int sceneId) const;
    ScriptRunResult runSave(const MatrixScript& script, const QString& mode, int devAddr,
                            int sceneId) const;

private:
    ScriptLimits limits_;
};

// The request of a switch with the routes inputs[k] -> outputs[k]; nothing (the reason in
// `error`) when the arrays differ in length.
std::optional<ScriptRequest> switchRequest(const QString& mode, int devAddr,
                                           std::vector<int> inputs, std::vector<int> outputs,
                                           bool enabled, QString* error);

// Runs one after the other without waiting, in one host program started at the first run and
// kept for the next ones; a host that ends (killed at a run's time limit, ended by its memory
// limit, gone by itself) is replaced by a new one. The answer of each run comes through its
// callback, posted to its context's thread (the queue's) and so never before submit returns,
// after the answers of the runs submitted before it, and not at all when the context is gone
// by then. Runs left when the queue goes are answered as cancelled.
class ScriptRunQueue : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const ScriptRunResult&)>;

    explicit ScriptRunQueue(const ScriptLimits& limits = {}, QObject* parent = nullptr);
    ~ScriptRunQueue() override;

    // `script` is copied: it may change or go before the run.
    void submit(const MatrixScript& script, const ScriptRequest& request, QObject* context,
                Done done);
    // `then` runs as an answer would, after the answers of the runs submitted before; nothing
    // runs for it.
    void after(QObject* context, std::function<void()> then);
    // Runs submitted and not yet answered.
    int pending() const { return int(jobs_.size()); }

Q_SIGNALS:
    // Runs are waiting (true) or all are answered (false).
    void busyChanged(bool busy);

private:
    struct Job {
        bool run = true;  // false: only a place in the order
        QString idStr;
        QString language;  // runs only when it names JavaScript
        ScriptHostRequest request;
        QPointer<QObject> context;
        Done done;
    };
    void enqueue(Job job);
    void scheduleNext();
    void startNext();
    void startHost();
    void handOver();
    void hostSpoke(ScriptHostProcess* host);
    void hostEnded(ScriptHostProcess* host);
    void finishRun(const ScriptRunResult& result);
    static void answer(Job job, const ScriptRunResult& result);

    ScriptLimits limits_;
    std::deque<Job> jobs_;  // the front one runs
    std::unique_ptr<ScriptHostProcess> host_;
    bool running_ = false;    // the front job's run is on
    bool restarted_ = false;  // its host was replaced once already before it was handed over
    bool scheduled_ = false;
};

}  // namespace vx::matrix
