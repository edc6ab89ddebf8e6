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

// The host's start-up and reading of the request, before the script starts.
constexpr int kHostStartMs = 10000;
// The host writes "R" and a reply of at most the command in base64 and a short description.
constexpr qsizetype kMaxHostOutput = 256 * 1024;

}  // namespace

// A started host program and what it wrote.
class ScriptHostProcess : public QObject {
public:
    enum class Ending { Running, Finished, TimedOut, Stalled, Flooded };

    explicit ScriptHostProcess(const ScriptLimits& limits) : limits_(limits) {
        process.setProgram(matrixScriptHostPath());
        process.setStandardErrorFile(QProcess::nullDevice());
        const qint64 memory = limits.memoryBytes;
        const int cpuSeconds = (limits.timeMs + kHostStartMs) / 1000 + 1;
#ifdef VX_SCRIPT_HOST_ASAN
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   asan + (asan.isEmpty() ? QString() : QStringLiteral(":")) +
                       QStringLiteral("hard_rss_limit_mb=%1").arg(memory / (1024 * 1024) + 512));
        process.setProcessEnvironment(env);
#endif
        // Runs in the child before the program starts: only system calls.
        process.setChildProcessModifier([memory, cpuSeconds] {
            const auto limit = [](int resource, rlim_t value) {
                const rlimit l{value, value};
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
    QTimer deadline;  // of a run that answers later
    QByteArray output;
    bool started = false;  // the script started ("R" came)
    Ending ending = Ending::Running;

    void start() {
        process.start(QIODevice::ReadWrite);
    }
    bool alive() const {
        return process.state() != QProcess::NotRunning;
    }
    void send(const QByteArray& request) {
        process.write(request);
        process.closeWriteChannel();
    }
    // Takes what the program wrote; true when the script has just started. Too much output
    // ends the program.
    bool take() {
        output += process.readAllStandardOutput();
        if (output.size() > kMaxHostOutput && ending == Ending::Running)
            end(Ending::Flooded);
        if (started || output.isEmpty())
            return false;
        started = output.startsWith('R');
        return started;
    }
    // Ends the program for a reason; the first reason stays.
    void end(Ending why) {
        if (ending == Ending::Running)
            ending = why;
        process.kill();
    }
    // After the program ended.
    ScriptRunResult result(const QString& idStr) const {
        switch (ending) {
            case Ending::TimedOut:
                return failed(scriptText("SMatrixScriptTimeout", {idStr, limits_.timeMs}));
            case Ending::Stalled:
                return failed(scriptText("SMatrixScriptNoHost",
                                         {QDir::toNativeSeparators(process.program())}));
            case Ending::Flooded:
                return aborted(idStr);
            case Ending::Running:
            case Ending::Finished:
                break;
        }
        if (process.error() == QProcess::FailedToStart)
            return failed(
                scriptText("SMatrixScriptNoHost", {QDir::toNativeSeparators(process.program())}));
        const std::optional<ScriptHostReply> reply =
            started ? decodeHostReply(QByteArrayView(output).sliced(1)) : std::nullopt;
        if (!reply)
            return aborted(idStr);
        switch (reply->failure) {
            case ScriptHostReply::Failure::Script:
                return failed(scriptText("SMatrixScriptError", {idStr, reply->line, reply->text}));
            case ScriptHostReply::Failure::ResultTooLong:
                return failed(scriptText("SMatrixScriptTooLong", {idStr, kMaxScriptResultBytes}));
            case ScriptHostReply::Failure::None:
                break;
        }
        return {reply->bytes, {}};
    }

private:
    ScriptRunResult aborted(const QString& idStr) const {
        return failed(
            scriptText("SMatrixScriptAborted", {idStr, int(limits_.memoryBytes / (1024 * 1024))}));
    }

    ScriptLimits limits_;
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
    if (!host.process.waitForStarted(kHostStartMs))
        return host.result(script.idStr);
    host.send(encodeHostRequest(hostRequest(script, request)));
    QDeadlineTimer deadline(kHostStartMs);
    while (host.alive() && host.ending == ScriptHostProcess::Ending::Running) {
        if (deadline.hasExpired()) {
            host.end(host.started ? ScriptHostProcess::Ending::TimedOut
                                  : ScriptHostProcess::Ending::Stalled);
            break;
        }
        host.process.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 0)));
        if (host.take())
            deadline.setRemainingTime(limits_.timeMs);
    }
    host.process.waitForFinished(kHostStartMs);
    host.take();
    return host.result(script.idStr);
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
    for (ScriptHostProcess* host : {running_.get(), spare_.get()}) {
        if (host) {
            host->process.disconnect();
            host->deadline.disconnect();
            // Ended at once: the wait only reaps it.
            host->process.kill();
            host->process.waitForFinished(1000);
        }
    }
    running_.reset();
    spare_.reset();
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

void ScriptRunQueue::dispose(std::unique_ptr<ScriptHostProcess> host) {
    // Possibly called from one of its own signals: it goes once they are done.
    host->setParent(this);
    host.release()->deleteLater();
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

void ScriptRunQueue::startSpare() {
    if (spare_ && spare_->alive())
        return;
    if (spare_)
        dispose(std::move(spare_));
    spare_ = std::make_unique<ScriptHostProcess>(limits_);
    spare_->start();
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
    startSpare();
    running_ = std::move(spare_);
    ScriptHostProcess* host = running_.get();
    connect(&host->process, &QProcess::readyReadStandardOutput, this, [this, host] {
        if (host->take())
            host->deadline.start(limits_.timeMs);
    });
    connect(&host->process, &QProcess::finished, this, [this, host] {
        host->deadline.stop();
        host->take();
        finishRun(host->result(jobs_.front().idStr));
    });
    connect(&host->process, &QProcess::errorOccurred, this, [this, host](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            finishRun(host->result(jobs_.front().idStr));
    });
    host->deadline.setSingleShot(true);
    connect(&host->deadline, &QTimer::timeout, this, [host] {
        host->end(host->started ? ScriptHostProcess::Ending::TimedOut
                                : ScriptHostProcess::Ending::Stalled);
    });
    if (host->process.error() == QProcess::FailedToStart && !host->alive()) {
        finishRun(host->result(job.idStr));
        return;
    }
    host->send(encodeHostRequest(job.request));
    host->deadline.start(kHostStartMs);
    // The next run's host starts while this one runs.
    startSpare();
}

void ScriptRunQueue::finishRun(const ScriptRunResult& result) {
    if (running_) {
        running_->process.disconnect(this);
        running_->deadline.disconnect(this);
        dispose(std::move(running_));
    }
    answer(std::move(jobs_.front()), result);
    jobs_.pop_front();
    if (jobs_.empty())
        Q_EMIT busyChanged(false);
    scheduleNext();
}

}  // namespace vx::matrix
