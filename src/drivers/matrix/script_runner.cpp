#include "drivers/matrix/script_runner.h"

#include "foundation/app/debug_log.h"
#include "foundation/delphi/format_text.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"

#include <sys/resource.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTimer>
#include <array>

// A build with AddressSanitizer maps its shadow memory as private data, which a data limit
// would refuse at the host's start: there the sanitizer's own limit of the resident memory
// takes the place of the data limit.
#if defined(__SANITIZE_ADDRESS__)
#define VX_SCRIPT_HOST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_SCRIPT_HOST_ASAN 1
#endif
#endif

namespace vx::matrix {

QString scriptKindName(quint8 signalKind) {
    switch (signalKind) {
        case 161:
            return QStringLiteral("VIDEO");
        case 162:
            return QStringLiteral("AUDIO");
        case 163:
            return QStringLiteral("VGA_A");
        case 164:
            return QStringLiteral("AV");
        case 165:
            return QStringLiteral("DVI");
        case 166:
            return QStringLiteral("DVI_A");
        default:
            return QStringLiteral("VGA");
    }
}

bool isJavaScriptLanguage(const QString& language) {
    const QString l = language.trimmed().toLower();
    return l.isEmpty() || l == u"javascript" || l == u"jscript" || l == u"ecmascript" || l == u"js";
}

namespace {

// --- Texts -----------------------------------------------------------------------------------

constexpr std::array<RegisteredText, 8> kScriptTexts{{
    {"SMatrixScriptLanguage", u"矩阵脚本 %s 使用的脚本语言 %s 不受支持，只能使用 JavaScript"},
    {"SMatrixScriptTimeout", u"矩阵脚本 %s 运行超过 %d 毫秒，已被中止"},
    {"SMatrixScriptError", u"矩阵脚本 %s 第 %d 行出错: %s"},
    {"SMatrixScriptTooLong", u"矩阵脚本 %s 生成的命令超过 %d 字节，没有发送"},
    {"SMatrixScriptAborted", u"矩阵脚本 %s 异常结束（可能超过了 %d MB 的内存限制），没有发送命令"},
    {"SMatrixScriptNoHost", u"无法运行矩阵脚本程序 %s"},
    {"SMatrixScriptCancelled", u"矩阵脚本 %s 的运行已取消，没有发送命令"},
    {"SMatrixScriptRouteCount", u"输入与输出的数目不同"},
}};

QString scriptText(const char* name, std::initializer_list<QVariant> args = {}) {
    static const bool registered = [] {
        registerLanguageTexts(kScriptTexts);
        return true;
    }();
    (void)registered;
    return delphiFormat(resText(name), args);
}

ScriptRunResult failed(const QString& why) {
    debugLog(QStringLiteral("MatrixScript"), why);
    return {{}, why};
}

QString languageError(const QString& idStr, const QString& language) {
    return scriptText("SMatrixScriptLanguage", {idStr, language});
}

// --- The host program ------------------------------------------------------------------------

QString& hostPathOverride() {
    static QString path;
    return path;
}

// The host's start-up (or the set-up of its next engine) while a run waits for it: not counted
// in the run's time, but a host that never gets ready is given up.
constexpr int kHostStartMs = 30000;
// The host writes "R" and replies of at most the command in base64 and a short description.
constexpr qsizetype kMaxHostOutput = 256 * 1024;

}  // namespace

// A started host program and where its exchange stands.
class ScriptHostProcess : public QObject {
public:
    // Why the console ended the program.
    enum class Ending { Running, TimedOut, Stalled, Flooded };
    // Getting ready (its start-up or the set-up of its next engine), ready for a request, or
    // running the request handed over.
    enum class Phase { Starting, Ready, Running };

    explicit ScriptHostProcess(const ScriptLimits& limits) : limits_(limits) {
        process.setProgram(matrixScriptHostPath());
        process.setStandardErrorFile(QProcess::nullDevice());
        const qint64 memory = limits.memoryBytes;
        // For the start-up and one run; the host renews it before each run.
        const int cpuSeconds = (limits.timeMs + kHostStartMs) / 1000 + 1;
#ifdef VX_SCRIPT_HOST_ASAN
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        // The host lives for many runs: what its runs freed is given back rather than held.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   asan + (asan.isEmpty() ? QString() : QStringLiteral(":")) +
                       QStringLiteral("hard_rss_limit_mb=%1:quarantine_size_mb=16")
                           .arg(memory / (1024 * 1024) + 512));
        process.setProcessEnvironment(env);
#endif
        // Runs in the child before the program starts: only system calls.
        process.setChildProcessModifier([memory, cpuSeconds] {
            const auto limit = [](int resource, rlim_t value) {
                rlimit l{};
                getrlimit(resource, &l);
                // The hard limit stays: the host moves its processor time limit on by itself.
                l.rlim_cur = l.rlim_max == RLIM_INFINITY ? value : std::min(value, l.rlim_max);
                if (resource != RLIMIT_CPU)
                    l.rlim_max = l.rlim_cur;
                setrlimit(resource, &l);
            };
#ifndef VX_SCRIPT_HOST_ASAN
            limit(RLIMIT_DATA, rlim_t(memory));
#else
            (void)memory;
#endif
            limit(RLIMIT_CPU, rlim_t(cpuSeconds));
            limit(RLIMIT_CORE, 0);
        });
    }

    QProcess process;
    // Of the run handed over (its time limit), or of the wait for the host to get ready.
    QTimer deadline;
    Phase phase = Phase::Starting;
    bool wasReady = false;  // it got ready once: it could start
    bool handed = false;    // the request of the current run was handed over
    std::optional<QByteArray> reply;  // of the current run, once it came
    Ending ending = Ending::Running;

    void start() {
        process.start(QIODevice::ReadWrite);
    }
    bool alive() const {
        return process.state() != QProcess::NotRunning && ending == Ending::Running;
    }
    // A run's request to a ready host: its time starts now.
    void hand(const QByteArray& request) {
        process.write(request + '\n');
        phase = Phase::Running;
        handed = true;
        reply.reset();
    }
    // Takes what the program wrote: "R" makes it ready, a line while it runs is the reply.
    // Anything else, or too much, ends the program.
    void take() {
        output_ += process.readAllStandardOutput();
        while (ending == Ending::Running) {
            const qsizetype end = output_.indexOf('\n');
            if (end < 0) {
                if (output_.size() > kMaxHostOutput)
                    this->end(Ending::Flooded);
                return;
            }
            const QByteArray line = output_.first(end);
            output_.remove(0, end + 1);
            if (phase == Phase::Starting && line == "R") {
                phase = Phase::Ready;
                wasReady = true;
            } else if (phase == Phase::Running) {
                reply = line;
                phase = Phase::Starting;
            } else {
                this->end(Ending::Flooded);
            }
        }
    }
    // Ends the program for a reason; the first reason stays.
    void end(Ending why) {
        if (ending == Ending::Running)
            ending = why;
        process.kill();
    }
    // The current run's result, once its reply came or the program ended.
    ScriptRunResult result(const QString& idStr) const {
        if (reply) {
            const std::optional<ScriptHostReply> r = decodeHostReply(*reply);
            if (!r)
                return aborted(idStr);
            switch (r->failure) {
                case ScriptHostReply::Failure::Script:
                    return failed(scriptText("SMatrixScriptError", {idStr, r->line, r->text}));
                case ScriptHostReply::Failure::ResultTooLong:
                    return failed(
                        scriptText("SMatrixScriptTooLong", {idStr, kMaxScriptResultBytes}));
                case ScriptHostReply::Failure::None:
                    break;
            }
            return {r->bytes, {}};
        }
        switch (ending) {
            case Ending::TimedOut:
                return failed(scriptText("SMatrixScriptTimeout", {idStr, limits_.timeMs}));
            case Ending::Stalled:
                return noHost();
            case Ending::Flooded:
                return aborted(idStr);
            case Ending::Running:
                break;
        }
        // Gone before the request was handed over: the script never ran.
        if (!handed || process.error() == QProcess::FailedToStart)
            return noHost();
        return aborted(idStr);
    }

private:
    ScriptRunResult aborted(const QString& idStr) const {
        return failed(
            scriptText("SMatrixScriptAborted", {idStr, int(limits_.memoryBytes / (1024 * 1024))}));
    }
    ScriptRunResult noHost() const {
        return failed(
            scriptText("SMatrixScriptNoHost", {QDir::toNativeSeparators(process.program())}));
    }

    ScriptLimits limits_;
    QByteArray output_;  // not yet a whole line
};

bool scriptMemoryLimitIsExact() {
#ifdef VX_SCRIPT_HOST_ASAN
    return false;
#else
    return true;
#endif
}

std::span<const RegisteredText> matrixScriptTexts() {
    return kScriptTexts;
}

QString matrixScriptHostPath() {
    if (!hostPathOverride().isEmpty())
        return hostPathOverride();
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("videowall-matrix-script"));
}

void setMatrixScriptHostPath(const QString& path) {
    hostPathOverride() = path;
}

ScriptHostRequest hostRequest(const MatrixScript& script, const ScriptRequest& request) {
    ScriptHostRequest r;
    r.factory = script.factroy;
    r.script = script.script;
    r.request = request;
    return r;
}

std::optional<ScriptRequest> switchRequest(const QString& mode, int devAddr,
                                           std::vector<int> inputs, std::vector<int> outputs,
                                           bool enabled, QString* error) {
    if (inputs.size() != outputs.size()) {
        if (error)
            *error = scriptText("SMatrixScriptRouteCount");
        return std::nullopt;
    }
    ScriptRequest r;
    r.mode = mode;
    r.cmd = QStringLiteral("switch");
    r.devAddr = devAddr;
    r.inputs = std::move(inputs);
    r.outputs = std::move(outputs);
    r.enabled = enabled;
    return r;
}

// --- Runs that wait --------------------------------------------------------------------------

ScriptRunResult MatrixScriptRunner::run(const MatrixScript& script,
                                        const ScriptRequest& request) const {
    if (!isJavaScriptLanguage(script.scriptLanguage))
        return failed(languageError(script.idStr, script.scriptLanguage));
    ScriptHostProcess host(limits_);
    host.start();
    // Waits for the host to get ready, then for the reply to the request handed over.
    QDeadlineTimer deadline(kHostStartMs);
    while (host.alive() && !host.reply) {
        if (deadline.hasExpired()) {
            host.end(host.handed ? ScriptHostProcess::Ending::TimedOut
                                 : ScriptHostProcess::Ending::Stalled);
            break;
        }
        host.process.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 0)));
        host.take();
        if (host.phase == ScriptHostProcess::Phase::Ready && !host.handed) {
            host.hand(encodeHostRequest(hostRequest(script, request)));
            deadline.setRemainingTime(limits_.timeMs);
        }
    }
    host.take();
    const ScriptRunResult result = host.result(script.idStr);
    // Ended at once: the wait only reaps it.
    host.process.kill();
    host.process.waitForFinished(kHostStartMs);
    return result;
}

ScriptRunResult MatrixScriptRunner::runSwitch(const MatrixScript& script, const QString& mode,
                                              int devAddr, std::vector<int> inputs,
                                              std::vector<int> outputs, bool enabled) const {
    QString error;
    const std::optional<ScriptRequest> r =
        switchRequest(mode, devAddr, std::move(inputs), std::move(outputs), enabled, &error);
    return r ? run(script, *r) : ScriptRunResult{{}, error};
}

ScriptRunResult MatrixScriptRunner::runCall(const MatrixScript& script, const QString& mode,
                                            int devAddr, int sceneId) const {
    ScriptRequest r{mode, QStringLiteral("call"), devAddr, sceneId, {}, {}, false};
    return run(script, r);
}

ScriptRunResult MatrixScriptRunner::runSave(const MatrixScript& script, const QString& mode,
                                            int devAddr, int sceneId) const {
    ScriptRequest r{mode, QStringLiteral("save"), devAddr, sceneId, {}, {}, false};
    return run(script, r);
}

// --- Runs that answer later ------------------------------------------------------------------

ScriptRunQueue::ScriptRunQueue(const ScriptLimits& limits, QObject* parent)
    : QObject(parent), limits_(limits) {}

ScriptRunQueue::~ScriptRunQueue() {
    if (host_) {
        host_->process.disconnect();
        host_->deadline.disconnect();
        // Ended at once: the wait only reaps it.
        host_->process.kill();
        host_->process.waitForFinished(1000);
        host_.reset();
    }
    for (Job& job : jobs_) {
        if (!job.context)
            continue;
        const ScriptRunResult cancelled =
            job.run ? failed(scriptText("SMatrixScriptCancelled", {job.idStr})) : ScriptRunResult{};
        answer(std::move(job), cancelled);
    }
}

void ScriptRunQueue::answer(Job job, const ScriptRunResult& result) {
    // Through the context's event queue: a callback never runs inside the queue's own work
    // (it may free the queue), and answers keep the order they were given in.
    if (job.context)
        QMetaObject::invokeMethod(
            job.context, [done = std::move(job.done), result] { done(result); },
            Qt::QueuedConnection);
}

void ScriptRunQueue::submit(const MatrixScript& script, const ScriptRequest& request,
                            QObject* context, Done done) {
    Job job;
    job.idStr = script.idStr;
    job.language = script.scriptLanguage;
    job.request = hostRequest(script, request);
    job.context = context;
    job.done = std::move(done);
    enqueue(std::move(job));
}

void ScriptRunQueue::enqueue(Job job) {
    jobs_.push_back(std::move(job));
    if (jobs_.size() == 1)
        Q_EMIT busyChanged(true);
    scheduleNext();
}

void ScriptRunQueue::after(QObject* context, std::function<void()> then) {
    Job job;
    job.run = false;
    job.context = context;
    job.done = [then = std::move(then)](const ScriptRunResult&) { then(); };
    enqueue(std::move(job));
}

void ScriptRunQueue::scheduleNext() {
    if (scheduled_ || running_ || jobs_.empty())
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(this, &ScriptRunQueue::startNext, Qt::QueuedConnection);
}

void ScriptRunQueue::startHost() {
    auto owned = std::make_unique<ScriptHostProcess>(limits_);
    ScriptHostProcess* host = owned.get();
    connect(&host->process, &QProcess::readyReadStandardOutput, this,
            [this, host] { hostSpoke(host); });
    connect(&host->process, &QProcess::finished, this, [this, host] { hostEnded(host); });
    connect(&host->process, &QProcess::errorOccurred, this,
            [this, host](QProcess::ProcessError e) {
                if (e == QProcess::FailedToStart)
                    hostEnded(host);
            });
    host->deadline.setSingleShot(true);
    connect(&host->deadline, &QTimer::timeout, this, [host] {
        host->end(host->handed ? ScriptHostProcess::Ending::TimedOut
                               : ScriptHostProcess::Ending::Stalled);
    });
    host_ = std::move(owned);
    host->start();
}

void ScriptRunQueue::startNext() {
    scheduled_ = false;
    if (running_ || jobs_.empty())
        return;
    const Job& job = jobs_.front();
    if (!job.run) {
        finishRun({});
        return;
    }
    if (!isJavaScriptLanguage(job.language)) {
        finishRun(failed(languageError(job.idStr, job.language)));
        return;
    }
    running_ = true;
    restarted_ = false;
    if (!host_)
        startHost();
    // A host that could not start has answered the run already.
    if (!host_ || !running_)
        return;
    host_->handed = false;
    host_->reply.reset();
    if (host_->phase == ScriptHostProcess::Phase::Ready)
        handOver();
    else
        host_->deadline.start(kHostStartMs);
}

void ScriptRunQueue::handOver() {
    host_->hand(encodeHostRequest(jobs_.front().request));
    host_->deadline.start(limits_.timeMs);
}

void ScriptRunQueue::hostSpoke(ScriptHostProcess* host) {
    if (host != host_.get())
        return;
    host->take();
    if (running_ && host->reply) {
        host->deadline.stop();
        const ScriptRunResult result = host->result(jobs_.front().idStr);
        host->handed = false;
        host->reply.reset();
        finishRun(result);
    }
    if (running_ && !host->handed && host->phase == ScriptHostProcess::Phase::Ready)
        handOver();
}

void ScriptRunQueue::hostEnded(ScriptHostProcess* host) {
    if (host != host_.get())
        return;
    host->deadline.stop();
    host->take();
    std::unique_ptr<ScriptHostProcess> gone = std::move(host_);
    gone->process.disconnect(this);
    gone->deadline.disconnect(this);
    // Possibly called from one of its own signals: it goes once they are done.
    gone->setParent(this);
    gone.release()->deleteLater();
    if (!running_)
        return;  // ended while no run waited: the next run starts another
    const bool everReady = host->wasReady;
    if (!host->handed && !host->reply && host->ending == ScriptHostProcess::Ending::Running &&
        everReady && !restarted_) {
        // A ready host that went before the run was handed to it: the run waits for another.
        restarted_ = true;
        startHost();
        if (host_ && running_)
            host_->deadline.start(kHostStartMs);
        return;
    }
    finishRun(host->result(jobs_.front().idStr));
    // The next runs find a host ready, unless it never got ready.
    if (everReady && !host_)
        startHost();
}

void ScriptRunQueue::finishRun(const ScriptRunResult& result) {
    running_ = false;
    answer(std::move(jobs_.front()), result);
    jobs_.pop_front();
    if (jobs_.empty())
        Q_EMIT busyChanged(false);
    scheduleNext();
}

}  // namespace vx::matrix
