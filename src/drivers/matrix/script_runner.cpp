#include "drivers/matrix/script_runner.h"

#include "drivers/matrix/script_object.h"
#include "foundation/app/debug_log.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/text/hex_digits.h"

#include <QJSEngine>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vx::matrix {

// --- The "Matrix" object ---------------------------------------------------------------------

int ScriptMatrixObject::InPorts(int index) const {
    return index >= 0 && index < int(inputs_.size()) ? inputs_[size_t(index)] : 0;
}

int ScriptMatrixObject::OutPorts(int index) const {
    return index >= 0 && index < int(outputs_.size()) ? outputs_[size_t(index)] : 0;
}

void ScriptMatrixObject::SetRetLen(int len) {
    if (len > 0)
        result_.resize(len, '\0');
}

void ScriptMatrixObject::SetRetChar(int index, const QString& c) {
    if (inResult(index) && !c.isEmpty())
        result_[index] = char(c.at(0).unicode() & 0xFF);
}

QString ScriptMatrixObject::GetRetChar(int index) const {
    return inResult(index) ? QString(QChar(quint8(result_[index]))) : QString();
}

void ScriptMatrixObject::SetRetByte(int index, int c) {
    if (inResult(index))
        result_[index] = char(c & 0xFF);
}

int ScriptMatrixObject::GetRetByte(int index) const {
    return inResult(index) ? quint8(result_[index]) : 0;
}

void ScriptMatrixObject::SetRetCode(const QString& code) {
    result_ = gbk::encode(code);
}

void ScriptMatrixObject::SetRetHex(const QString& code) {
    QByteArray taken;
    for (const QChar ch : code) {
        if (ch == u'.' || hexDigitValue(ch) >= 0)
            taken += char(ch.unicode());
    }
    result_ = hexPairsToBytes(taken, 0);
}

// --- Runs ------------------------------------------------------------------------------------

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

// Interrupts the engine when the run has not ended within the limit.
class Watchdog {
public:
    Watchdog(QJSEngine& engine, int limitMs)
        : thread_([this, &engine, limitMs] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, std::chrono::milliseconds(limitMs),
                                  [this] { return finished_; })) {
                  fired_ = true;
                  engine.setInterrupted(true);
              }
          }) {}
    ~Watchdog() { stop(); }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    bool fired() {
        std::lock_guard lock(mutex_);
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    bool fired_ = false;
    std::thread thread_;
};

}  // namespace

ScriptRunResult MatrixScriptRunner::run(const MatrixScript& script,
                                        const ScriptRequest& request) const {
    ScriptRunResult out;
    if (!isJavaScriptLanguage(script.scriptLanguage)) {
        out.error = QStringLiteral("矩阵脚本 %1 使用的脚本语言 %2 不受支持，只能使用 JavaScript")
                        .arg(script.idStr, script.scriptLanguage);
        debugLog(QStringLiteral("MatrixScript"), out.error);
        return out;
    }
    auto* object = new ScriptMatrixObject;  // owned by the engine's object
    object->factory_ = script.factroy;
    object->mode_ = request.mode;
    object->cmd_ = request.cmd;
    object->devAddr_ = request.devAddr;
    object->sceneId_ = request.sceneId;
    object->inputs_ = request.inputs;
    object->outputs_ = request.outputs;
    object->enabled_ = request.enabled;

    QJSEngine engine;
    engine.globalObject().setProperty(QStringLiteral("Matrix"), engine.newQObject(object));
    QJSValue value;
    QStringList trace;
    {
        Watchdog watchdog(engine, timeLimitMs_);
        value = engine.evaluate(script.script, QStringLiteral("matrix-script:") + script.idStr, 1,
                                &trace);
        watchdog.stop();
        if (watchdog.fired()) {
            out.error = QStringLiteral("矩阵脚本 %1 运行超过 %2 毫秒，已被中止")
                            .arg(script.idStr)
                            .arg(timeLimitMs_);
            debugLog(QStringLiteral("MatrixScript"), out.error);
            return out;
        }
    }
    if (value.isError() || !trace.isEmpty()) {
        const int line = value.isError() ? value.property(QStringLiteral("lineNumber")).toInt()
                                         : trace.first().section(u':', -1).toInt();
        out.error = QStringLiteral("矩阵脚本 %1 第 %2 行出错: %3")
                        .arg(script.idStr)
                        .arg(line)
                        .arg(value.toString());
        debugLog(QStringLiteral("MatrixScript"), out.error);
        return out;
    }
    out.bytes = object->result_;
    return out;
}

ScriptRunResult MatrixScriptRunner::runSwitch(const MatrixScript& script, const QString& mode,
                                              int devAddr, std::vector<int> inputs,
                                              std::vector<int> outputs, bool enabled) const {
    if (inputs.size() != outputs.size())
        return {{}, QStringLiteral("输入与输出的数目不同")};
    ScriptRequest r;
    r.mode = mode;
    r.cmd = QStringLiteral("switch");
    r.devAddr = devAddr;
    r.inputs = std::move(inputs);
    r.outputs = std::move(outputs);
    r.enabled = enabled;
    return run(script, r);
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

}  // namespace vx::matrix
