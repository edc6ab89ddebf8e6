// The host side of a matrix script run and the exchange with the console. This file is also
// compiled into the host program itself, which needs nothing else of the console but the
// system code page and hexadecimal digits.

#include "drivers/matrix/script_host.h"

#include "drivers/matrix/script_object.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/text/hex_digits.h"

#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

namespace vx::matrix {

// --- The "Matrix" object ---------------------------------------------------------------------

int ScriptMatrixObject::InPorts(int index) const {
    // Checked as an int before the cast, so a negative index never wraps to a huge size_t.
    return index >= 0 && index < int(inputs_.size()) ? inputs_[size_t(index)] : 0;
}

int ScriptMatrixObject::OutPorts(int index) const {
    return index >= 0 && index < int(outputs_.size()) ? outputs_[size_t(index)] : 0;
}

// A length equal to the limit still fits. Nothing here clears tooLong_ again, so one setter call
// over the limit fails the whole run, even if the script writes a shorter result afterwards.
bool ScriptMatrixObject::fits(qsizetype length) {
    if (length <= resultLimit_)
        return true;
    tooLong_ = true;
    return false;
}

void ScriptMatrixObject::SetRetLen(int len) {
    if (len > 0 && fits(len))
        result_.resize(len, '\0');
}

void ScriptMatrixObject::SetRetChar(int index, const QString& c) {
    // Only the low byte of the first UTF-16 unit is stored: "A" gives 0x41, U+4E2D gives 0x2D.
    if (inResult(index) && !c.isEmpty())
        result_[index] = char(c.at(0).unicode() & 0xFF);
}

QString ScriptMatrixObject::GetRetChar(int index) const {
    return inResult(index) ? QString(QChar(quint8(result_[index]))) : QString();
}

void ScriptMatrixObject::SetRetByte(int index, int c) {
    // Higher bits are dropped: 256 stores 0 and -1 stores 255.
    if (inResult(index))
        result_[index] = char(c & 0xFF);
}

int ScriptMatrixObject::GetRetByte(int index) const {
    return inResult(index) ? quint8(result_[index]) : 0;
}

void ScriptMatrixObject::SetRetCode(const QString& code) {
    // Every character takes at least one byte (a surrogate pair at least one for two units):
    // a text this long cannot fit, and is not converted at all.
    if (!fits((code.size() + 1) / 2))
        return;
    // The check above is only a lower bound: at a limit of 65536, a text of 131072 units passes
    // it. So the encoded size is checked again, and the earlier result stays if it is too long.
    QByteArray bytes = gbk::encode(code);
    if (fits(bytes.size()))
        result_ = std::move(bytes);
}

void ScriptMatrixObject::SetRetHex(const QString& code) {
    QByteArray taken;
    for (const QChar ch : code) {
        if (ch == u'.' || hexDigitValue(ch) >= 0) {
            // Asks for the size including the pair this character belongs to. At a limit of 2, the
            // first four characters ask for 1, 1, 2 and 2 bytes, and a fifth asks for 3 and fails
            // the run. Returning here leaves the earlier result in place.
            if (!fits(taken.size() / 2 + 1))
                return;
            taken += char(ch.unicode());
        }
    }
    result_ = hexPairsToBytes(taken, 0);
}

// --- The exchange ----------------------------------------------------------------------------

namespace {

// A script error's description is kept to this many characters.
constexpr qsizetype kMaxErrorText = 500;
// A request is the script and the routes; nothing near this.
constexpr qint64 kMaxRequestBytes = 16 * 1024 * 1024;

QJsonArray toArray(const std::vector<int>& values) {
    QJsonArray a;
    for (int v : values)
        a.append(v);
    return a;
}

// A value that is no array gives an empty list, and an element that is no integer becomes 0, so
// the later elements keep their positions.
std::vector<int> fromArray(const QJsonValue& value) {
    std::vector<int> out;
    for (const QJsonValue& v : value.toArray())
        out.push_back(v.toInt());
    return out;
}

std::optional<QJsonObject> objectOf(QByteArrayView json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

}  // namespace

QByteArray encodeHostRequest(const ScriptHostRequest& r) {
    const QJsonObject o{
        {QStringLiteral("factory"), r.factory},
        {QStringLiteral("script"), r.script},
        {QStringLiteral("mode"), r.request.mode},
        {QStringLiteral("cmd"), r.request.cmd},
        {QStringLiteral("devAddr"), r.request.devAddr},
        {QStringLiteral("sceneId"), r.request.sceneId},
        {QStringLiteral("inputs"), toArray(r.request.inputs)},
        {QStringLiteral("outputs"), toArray(r.request.outputs)},
        {QStringLiteral("enabled"), r.request.enabled},
        {QStringLiteral("resultLimit"), r.resultLimit},
    };
    // Compact JSON holds no raw line break, and those inside the script are escaped. The request
    // is therefore a single line, and the "\n" the sender adds can mark its end.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<ScriptHostRequest> decodeHostRequest(QByteArrayView json) {
    const std::optional<QJsonObject> o = objectOf(json);
    if (!o)
        return std::nullopt;
    // Only text that is no JSON object is refused. A missing field, or one of the wrong type,
    // takes its empty, zero or false value.
    ScriptHostRequest r;
    r.factory = o->value(QStringLiteral("factory")).toString();
    r.script = o->value(QStringLiteral("script")).toString();
    r.request.mode = o->value(QStringLiteral("mode")).toString();
    r.request.cmd = o->value(QStringLiteral("cmd")).toString();
    r.request.devAddr = o->value(QStringLiteral("devAddr")).toInt();
    r.request.sceneId = o->value(QStringLiteral("sceneId")).toInt();
    r.request.inputs = fromArray(o->value(QStringLiteral("inputs")));
    r.request.outputs = fromArray(o->value(QStringLiteral("outputs")));
    r.request.enabled = o->value(QStringLiteral("enabled")).toBool();
    // A request can lower the limit but not raise it: 100000 becomes 65536. A missing limit
    // becomes 0, under which any non-empty result fails.
    r.resultLimit =
        std::clamp(o->value(QStringLiteral("resultLimit")).toInt(), 0, kMaxScriptResultBytes);
    return r;
}

QByteArray encodeHostReply(const ScriptHostReply& r) {
    QJsonObject o;
    switch (r.failure) {
        case ScriptHostReply::Failure::None:
            // A run that went through is marked by having no "failure" key. Base64 carries
            // arbitrary bytes as JSON text; the longest command, 65536 bytes, takes 87384
            // characters, well inside the output the console accepts.
            o.insert(QStringLiteral("bytes"), QString::fromLatin1(r.bytes.toBase64()));
            break;
        case ScriptHostReply::Failure::Script:
            o.insert(QStringLiteral("failure"), QStringLiteral("script"));
            o.insert(QStringLiteral("line"), r.line);
            o.insert(QStringLiteral("text"), r.text.left(kMaxErrorText));
            break;
        case ScriptHostReply::Failure::ResultTooLong:
            o.insert(QStringLiteral("failure"), QStringLiteral("result"));
            break;
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<ScriptHostReply> decodeHostReply(QByteArrayView json) {
    const std::optional<QJsonObject> o = objectOf(json);
    if (!o)
        return std::nullopt;
    ScriptHostReply r;
    const QString failure = o->value(QStringLiteral("failure")).toString();
    if (failure == u"script") {
        r.failure = ScriptHostReply::Failure::Script;
        r.line = o->value(QStringLiteral("line")).toInt();
        r.text = o->value(QStringLiteral("text")).toString().left(kMaxErrorText);
    } else if (failure == u"result") {
        r.failure = ScriptHostReply::Failure::ResultTooLong;
    } else if (failure.isEmpty() && o->value(QStringLiteral("bytes")).isString()) {
        // A damaged text makes the whole reply invalid; lenient decoding would hand on an altered
        // command. An empty text is valid and means a run that wrote no bytes.
        const auto bytes =
            QByteArray::fromBase64Encoding(o->value(QStringLiteral("bytes")).toString().toLatin1(),
                                           QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes)
            return std::nullopt;
        r.bytes = *bytes;
    } else {
        return std::nullopt;
    }
    return r;
}

// --- A run -----------------------------------------------------------------------------------

namespace {

// An engine set up for one run, its "Matrix" object in place: the request fills the object in.
class PreparedEngine {
public:
    PreparedEngine() : object_(new ScriptMatrixObject) {  // owned by the engine's object
        engine_.globalObject().setProperty(QStringLiteral("Matrix"), engine_.newQObject(object_));
    }

    // Good for one call per engine: result_ and tooLong_ are not reset here, and globals a script
    // sets stay in the engine.
    ScriptHostReply run(const ScriptHostRequest& r) {
        ScriptMatrixObject* object = object_;
        object->factory_ = r.factory;
        object->mode_ = r.request.mode;
        object->cmd_ = r.request.cmd;
        object->devAddr_ = r.request.devAddr;
        object->sceneId_ = r.request.sceneId;
        object->inputs_ = r.request.inputs;
        object->outputs_ = r.request.outputs;
        object->enabled_ = r.request.enabled;
        object->resultLimit_ = r.resultLimit;

        QStringList trace;
        const QJSValue value =
            engine_.evaluate(r.script, QStringLiteral("matrix-script"), 1, &trace);
        ScriptHostReply reply;
        // A setter over the limit throws nothing, so the script runs on and may fail later too.
        // The length is then the failure reported.
        if (object->tooLong_) {
            reply.failure = ScriptHostReply::Failure::ResultTooLong;
        } else if (value.isError() || !trace.isEmpty()) {
            // The trace catches thrown values that are no Error, such as throw "x". A script that
            // merely ends with an Error object as its value counts as failed as well. For a trace
            // entry "%entry:12:5:...", section 1 is the line, 12.
            reply.failure = ScriptHostReply::Failure::Script;
            // A thrown value that is no Error has its line in the trace: "%entry:line:column:...".
            reply.line = value.isError() ? value.property(QStringLiteral("lineNumber")).toInt()
                                         : trace.first().section(u':', 1, 1).toInt();
            reply.text = value.toString().left(kMaxErrorText);
        } else {
            reply.bytes = object->result_;
        }
        return reply;
    }

private:
    QJSEngine engine_;
    ScriptMatrixObject* object_;
};

}  // namespace

ScriptHostReply runInEngine(const ScriptHostRequest& r) {
    return PreparedEngine().run(r);
}

int serveMatrixScriptRuns(const std::function<qint64(char*, qint64)>& readSome,
                          const std::function<bool(QByteArrayView)>& write,
                          const std::function<void()>& beforeRun) {
    QByteArray input;  // what came after the last request read
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        // The next run's engine is ready before the console hears "R": the run's time limit
        // counts from the request, and the set-up of the engine is not in it.
        auto engine = std::make_unique<PreparedEngine>();
        if (!write("R\n"))
            return 3;
        // The last read may have brought the next request along, so the kept bytes are searched
        // before readSome can block.
        qsizetype end = input.indexOf('\n');
        while (end < 0) {
            // Tested before each read, so the input can pass the limit by one chunk at most. A
            // line break found in that last chunk may lie beyond the limit, which is why end is
            // tested again after the loop.
            if (input.size() > kMaxRequestBytes)
                return 2;
            const qint64 n = readSome(chunk.data(), qint64(chunk.size()));
            // An end of input is normal only between requests. With part of a request already
            // read, it counts as an error, as a failed read does.
            if (n <= 0)
                return n == 0 && input.isEmpty() ? 0 : 2;
            // Searches only the new bytes, so a long request is not scanned again from its start
            // for every chunk.
            const qsizetype searchFrom = input.size();
            input.append(chunk.data(), qsizetype(n));
            end = input.indexOf('\n', searchFrom);
        }
        if (end > kMaxRequestBytes)
            return 2;
        // The view points into input, so decoding must come before the removal below. The decoded
        // request holds its own values.
        const std::optional<ScriptHostRequest> request =
            decodeHostRequest(QByteArrayView(input).first(end));
        input.remove(0, end + 1);
        if (!request)
            return 2;
        if (beforeRun)
            beforeRun();
        // The line break goes out in the same write as the reply, since the console takes a reply
        // only once its line is complete.
        const QByteArray reply = encodeHostReply(engine->run(*request)) + '\n';
        if (!write(reply))
            return 3;
    }
}

}  // namespace vx::matrix
