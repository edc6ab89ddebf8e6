/*
 * Carries out the operator's matrix requests: switching routes, selecting an output, renaming
 * ports and pressing keypad keys. A switch takes one of three ways: a driver that builds its
 * commands later goes through switchLater, a single route is handed to the port, and a batch for a
 * driver with several switches per command is built here and sent through sendCommands. Results
 * come back in callbacks, which release the busy count, tell the operator of failures and, for
 * commands built in this layer, emit switched(). The settings, files and message display come from
 * the environment, the sending from the port.
 */
#include "drivers/matrix/matrix_console.h"

#include "drivers/matrix/matrix_driver.h"
#include "foundation/commands/cmd_list.h"
#include "foundation/delphi/format_text.h"
#include "foundation/device/device_magr.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/users/user_mgr.h"

#include <QPointer>
#include <utility>
#include <vector>

namespace vx::matrix {

namespace {

const QString kParamSection = QStringLiteral("RemoteCtrlParams");

constexpr RegisteredText kMatrixConsoleTexts[] = {
    {"SMatrixSwitchNotSent", u"矩阵切换命令发送失败！"},
    {"SMatrixSwitchUnanswered", u"矩阵没有应答切换命令：切换可能没有生效，也可能稍后生效。"},
    {"SMatrixSwitchLate", u"矩阵迟后应答了切换命令：%s 已切换到 %s。"},
    {"SMatrixSwitchLateRefused", u"矩阵迟后拒绝了切换命令：%s 没有切换到 %s。"},
    {"SMatrixSwitchRefused", u"矩阵拒绝了切换命令：切换没有生效。"},
};

void registerConsoleTexts() {
    // The initializer of a local static runs once, so the functions that look up these texts can
    // call this each time at no cost.
    static const bool registered = [] {
        registerLanguageTexts(kMatrixConsoleTexts);
        return true;
    }();
    (void)registered;
}

// Why a switch did not go out: the port's reason, else the general one.
QString notSentText(const QString& why = QString()) {
    registerConsoleTexts();
    return why.isEmpty() ? resText("SMatrixSwitchNotSent") : why;
}

// What a switch whose commands were sent came to: nothing when they all went out (and a
// matrix that answers answered them), else why not.
QString outcomeText(int outcome) {
    registerConsoleTexts();
    if (outcome == 0)
        return {};
    if (outcome == DeviceMagr::kDeviceRefused)
        return resText("SMatrixSwitchRefused");
    // Any other outcome that is not zero gets the general "not sent" text.
    return outcome == DeviceMagr::kDeviceUnanswered ? resText("SMatrixSwitchUnanswered")
                                                    : notSentText();
}

QByteArrayList commandsOf(const CmdList& list) {
    QByteArrayList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.getCmd(i);
    return out;
}

// Routes sent one at a time: the operator hears of the first failure once, when every
// route has gone out or failed.
struct RouteTally {
    int waiting = 1;  // the batch itself until every route was asked for
    QString error;
    std::function<void(const QString&)> report;

    void fail(const QString& why) {
        // Later errors are dropped, so the message belongs to the route whose failure was heard of
        // first.
        if (error.isEmpty())
            error = notSentText(why);
    }
    void settle() {
        // Needs exactly one call per unit counted in waiting: one too few and the operator hears
        // nothing, one too many and the report comes before the last answer.
        if (--waiting == 0 && !error.isEmpty() && report)
            report(error);
    }
};

}  // namespace

std::span<const RegisteredText> matrixConsoleTexts() {
    return kMatrixConsoleTexts;
}

QString lateSwitchText(const QString& input, const QString& output, bool made) {
    registerConsoleTexts();
    // Both texts take the input first and the output second.
    return delphiFormat(resText(made ? "SMatrixSwitchLate" : "SMatrixSwitchLateRefused"),
                        {input, output});
}

// --- The device manager as port --------------------------------------------------------------

bool DeviceMagrMatrixPort::switchMatrix(ComType kind, quint8 code, const MatrixRoute& route,
                                        QObject* receiver, std::function<void(int)> done,
                                        QString* why) {
    // done is moved away here even if the start fails, so a caller that still needs it must keep
    // its own copy, as routeThen does.
    const bool started = magr_.switchMatrixLater(kind, code, route, receiver, std::move(done));
    // The reason is fetched right after the failed start, before another request can replace it.
    if (!started && why)
        *why = magr_.lastMatrixError();
    return started;
}

void DeviceMagrMatrixPort::sendDeviceCommands(const QByteArrayList& commands, ComType kind,
                                              QObject* receiver, std::function<void(int)> done) {
    // The wrapper drops the second value the device manager reports and lets callers pass an empty
    // done.
    magr_.sendDeviceCommandsLater(commands, kind, receiver,
                                  [done = std::move(done)](int outcome, bool) {
                                      if (done)
                                          done(outcome);
                                  });
}

void DeviceMagrMatrixPort::sendSwitchCommands(const QByteArrayList& commands, ComType kind,
                                              std::vector<std::pair<int, int>> routes,
                                              QObject* receiver, std::function<void(int)> done) {
    magr_.sendSwitchCommandsLater(commands, kind, std::move(routes), receiver,
                                  [done = std::move(done)](int outcome, bool) {
                                      if (done)
                                          done(outcome);
                                  });
}

void DeviceMagrMatrixPort::sendHex(const QByteArray& hexText, ComType device, QObject* receiver,
                                   std::function<void(int)> done) {
    magr_.sendHexToDeviceLater(hexText, device, receiver, std::move(done));
}

void DeviceMagrMatrixPort::pause(int ms, QObject* receiver, std::function<void()> done) {
    QPointer<QObject> guard(receiver);
    // guarded tells two cases apart in which the pointer is null: with no receiver given done
    // still runs, with a receiver destroyed during the pause it does not.
    magr_.delayLater(ms, [guard, guarded = receiver != nullptr, done = std::move(done)] {
        if ((!guarded || guard) && done)
            done();
    });
}

bool DeviceMagrMatrixPort::isBusy() const {
    // This is the device manager's own state, apart from the count of open requests MatrixConsole
    // keeps in waiting_.
    return magr_.isBusy();
}

// --- The matrix layer ------------------------------------------------------------------------

MatrixConsole::MatrixConsole(Environment env, MatrixPort& port, QObject* parent)
    : QObject(parent), env_(std::move(env)), port_(port) {}

MatrixConsole::~MatrixConsole() = default;

void MatrixConsole::reload() {
    // Without a provider the file is null, and both tables are loaded with that. They are loaded
    // before the signal, so its receivers see new names and new links together.
    EncryptIniFile* file = env_.deviceFile ? env_.deviceFile() : nullptr;
    names_.load(env_.settings, file);
    links_.load(env_.settings, file);
    Q_EMIT changed();
}

bool MatrixConsole::reloadDrivers() {
    const bool all = loadMatrixDrivers(env_.settings);
    if (!all && env_.showError)
        env_.showError(resText("SMatrixCfgWrong"));
    // Sent after a failed load too, so views look again at whatever drivers there are now.
    Q_EMIT changed();
    return all;
}

bool MatrixConsole::isEnabled(ComType kind) const {
    return isMatrixEnabled(env_.settings, kind);
}

bool MatrixConsole::isReady(ComType kind) const {
    // A kind can be enabled in the settings and still have no driver object; ready means both.
    return isEnabled(kind) && matrixObj(kind) != nullptr;
}

QList<ComType> MatrixConsole::validKinds(bool withAudio) const {
    QList<ComType> kinds;
    // Walks the kinds by number, so the matrix kinds must stay adjacent in the enumeration and the
    // result is in that order.
    for (int k = kFirstMatrixKind; k <= kLastMatrixKind; ++k) {
        const auto kind = ComType(k);
        if (kind == ComType::ctMatrixAudio && !withAudio)
            continue;
        if (env_.settings(kind).valid)
            kinds << kind;
    }
    return kinds;
}

bool MatrixConsole::isPortListed(ComType kind, int port) const {
    return links_.isPortListed(env_.settings, kind, port);
}

bool MatrixConsole::route(ComType kind, int input, int output, bool avSync, bool report) {
    if (MatrixDriver* driver = matrixDriver(kind); driver && driver->buildsLater()) {
        // These arrays end with this call; switchLater copies them before it asks the driver. True
        // here means only that the request was taken, since a failure arrives later through
        // showError.
        const int in[] = {input};
        const int out[] = {output};
        switchLater(*driver, kind, in, out, avSync, report);
        return true;
    }
    return routeThen(kind, input, output, avSync, [this, report](const QString& error) {
        if (!error.isEmpty() && report && env_.showError)
            env_.showError(error);
    });
}

// Sends one route and calls done once with an empty text or the reason of the failure, also when
// nothing could be started. done must be callable, as it is not tested.
bool MatrixConsole::routeThen(ComType kind, int input, int output, bool avSync,
                              std::function<void(const QString&)> done) {
    QString why;
    // Held before the port is asked, so the count is right even if the answer comes within the
    // call.
    holdBusy(true);
    const bool started = port_.switchMatrix(
        kind, matrixSwitchCode(kind, avSync), MatrixRoute{input, 0, output, 1}, this,
        [this, done](int r) {
            holdBusy(false);
            done(outcomeText(r));
        },
        &why);
    // Releases the hold taken above. This relies on the port not running the callback when it
    // returns false; otherwise the hold would be released twice.
    if (!started) {
        holdBusy(false);
        done(notSentText(why));
    }
    return started;
}

bool MatrixConsole::batchSwitch(ComType kind, std::span<const int> inputs,
                                std::span<const int> outputs) {
    // Inputs and outputs are paired by position, and what is left over in the longer list is
    // ignored.
    const int n = int(qMin(inputs.size(), outputs.size()));
    if (n == 0)
        return false;
    MatrixDriver* driver = matrixDriver(kind);
    if (driver && driver->buildsLater()) {
        switchLater(*driver, kind, inputs.first(size_t(n)), outputs.first(size_t(n)), false, true);
        return true;
    }
    // Without a driver the routes go one by one to the port, which reports the failure.
    const int perCmd = driver ? driver->getMaxSwitchsPerCmd() : 1;
    if (perCmd <= 1) {
        auto tally = std::make_shared<RouteTally>();
        tally->report = [this](const QString& error) {
            if (env_.showError)
                env_.showError(error);
        };
        bool all = true;
        for (int k = 0; k < n; ++k) {
            // Counted before the route is asked for, because routeThen may answer at once. With
            // three routes waiting can reach 4, and the batch's own unit keeps it above zero until
            // the loop is over.
            ++tally->waiting;
            // The call stands to the left of && on purpose: with all first, one failed start would
            // keep the remaining routes from being sent.
            all = routeThen(kind, inputs[size_t(k)], outputs[size_t(k)], false,
                            [tally](const QString& error) {
                                if (!error.isEmpty())
                                    tally->fail(error);
                                tally->settle();
                            }) &&
                  all;
        }
        // Gives back the batch's own unit; if the routes have all answered by now, the error is
        // reported here.
        tally->settle();
        return all;
    }
    // Several switches per command: the inputs are raised by the link's first input port
    // here (a single switch has it added by the device manager).
    const MatrixSet set = env_.settings(kind);
    // A copy is raised because the original numbers are still needed for the switched() signal.
    // With a first port of 10, input 3 goes into the command as 13 and is told as 3.
    std::vector<int> raised(inputs.begin(), inputs.begin() + n);
    for (int& input : raised)
        input += set.comSet.portStart;
    // Ten routes at four per command give the ranges 0..3, 4..7 and 8..9; last is inclusive.
    for (int first = 0; first < n; first += perCmd) {
        const int last = qMin(first + perCmd - 1, n - 1);
        CmdList list;
        const MatrixResult r = driver->addMultiSwitchCmds(
            quint8(set.devAddr), matrixSwitchCode(kind, false), raised, outputs, first, last, list);
        // Stops the batch, but commands of earlier rounds are already handed over and are not
        // taken back.
        if (!r.ok()) {
            if (env_.showError)
                env_.showError(r.error);
            return false;
        }
        // The routes are told once their command went out.
        std::vector<std::pair<int, int>> routes;
        for (int k = first; k <= last; ++k)
            routes.emplace_back(inputs[size_t(k)], outputs[size_t(k)]);
        sendCommands(
            list, kind,
            [this, kind, routes](int outcome) {
                // Each command is judged by itself: a failed one shows its own message and emits
                // nothing, while the others still tell their routes.
                if (outcome != 0) {
                    if (env_.showError)
                        env_.showError(outcomeText(outcome));
                    return;
                }
                for (const auto& [input, output] : routes)
                    Q_EMIT switched(kind, input, output);
            },
            routes);
    }
    return true;
}

void MatrixConsole::sendCommands(const CmdList& list, ComType kind, std::function<void(int)> done,
                                 std::vector<std::pair<int, int>> routes) {
    holdBusy(true);
    // The hold is released before done runs, so done may start a new request or ask for the busy
    // state. An empty done is allowed for senders that do not care about the result.
    auto finished = [this, done](int outcome) {
        holdBusy(false);
        if (done)
            done(outcome);
    };
    // With routes the port learns which switches the commands stand for; other commands, such as
    // keys or an output selection, go the plain way.
    if (routes.empty())
        port_.sendDeviceCommands(commandsOf(list), kind, this, std::move(finished));
    else
        port_.sendSwitchCommands(commandsOf(list), kind, std::move(routes), this,
                                 std::move(finished));
}

namespace {

// Switches whose commands come later: the operator hears of the first failure once, when
// every answer came. With several switches per command the commands after a refused one are
// not sent, as batches that build at once stop there.
struct LaterSwitches {
    std::vector<int> inputs;  // as the operator numbers them
    std::vector<int> raised;  // raised by the link's first input port
    std::vector<int> outputs;
    // Counts commands being built and commands being sent; at zero the batch has no answer
    // outstanding.
    int waiting = 0;
    // Set only when a command holds several switches; answers that come after it are dropped.
    bool stopped = false;
    // waiting can reach zero more than once when a driver answers within the call, so this flag
    // keeps the message to one per batch.
    bool told = false;
    QString error;
};

// Once every answer came, the first failure, once.
void tellOnce(LaterSwitches& batch, const std::function<void(const QString&)>& showError) {
    // Called after each answer; it does nothing while answers are outstanding or when there is no
    // error.
    if (batch.waiting != 0 || batch.told || batch.error.isEmpty())
        return;
    batch.told = true;
    if (showError)
        showError(batch.error);
}

}  // namespace

void MatrixConsole::switchLater(MatrixDriver& driver, ComType kind, std::span<const int> inputs,
                                std::span<const int> outputs, bool avSync, bool report) {
    const MatrixSet set = env_.settings(kind);
    // Shared by the callbacks, which may run long after this call has returned and the caller's
    // arrays are gone.
    auto batch = std::make_shared<LaterSwitches>();
    batch->inputs.assign(inputs.begin(), inputs.end());
    batch->outputs.assign(outputs.begin(), outputs.end());
    batch->raised = batch->inputs;
    for (int& input : batch->raised)
        input += set.comSet.portStart;
    const int n = int(batch->inputs.size());
    // At least 1, since a step of zero would keep the loop below from ever advancing.
    const int perCmd = qMax(1, driver.getMaxSwitchsPerCmd());
    const quint8 addr = quint8(set.devAddr);
    const quint8 code = matrixSwitchCode(kind, avSync);
    for (int first = 0; first < n; first += perCmd) {
        const int last = qMin(first + perCmd - 1, n - 1);
        // Counted and held before the driver is asked, as it may call ready before it returns.
        ++batch->waiting;
        holdBusy(true);
        auto ready = [this, kind, batch, first, last, perCmd, report](const MatrixResult& r,
                                                                      const CmdList& list) {
            --batch->waiting;
            if (batch->stopped) {
                // A command of this batch was refused before: nothing more goes out.
            } else if (!r.ok()) {
                batch->error = r.error;
                // With one switch per command the routes do not depend on each other, so a refusal
                // leaves the others running.
                batch->stopped = perCmd > 1;
            } else {
                // The batch ends once its commands went out or failed; its routes are told
                // once they went out.
                ++batch->waiting;
                std::vector<std::pair<int, int>> routes;
                for (int k = first; k <= last; ++k)
                    routes.emplace_back(batch->inputs[size_t(k)], batch->outputs[size_t(k)]);
                // Takes its own busy hold before the one for building is released below, so no
                // "not busy" signal slips in between the two.
                sendCommands(
                    list, kind,
                    [this, kind, batch, first, last, report](int outcome) {
                        if (outcome != 0 && batch->error.isEmpty())
                            batch->error = outcomeText(outcome);
                        if (outcome == 0) {
                            for (int k = first; k <= last; ++k)
                                Q_EMIT switched(kind, batch->inputs[size_t(k)],
                                                batch->outputs[size_t(k)]);
                        }
                        --batch->waiting;
                        // Without report an empty function is passed: the batch is marked as told
                        // but nothing is shown.
                        tellOnce(*batch, report ? env_.showError : nullptr);
                    },
                    std::move(routes));
            }
            holdBusy(false);
            tellOnce(*batch, report ? env_.showError : nullptr);
        };
        // The multi-switch call gets the whole lists and the inclusive range. In the other branch
        // a step is one route, so first alone names it.
        if (perCmd > 1)
            driver.addMultiSwitchCmdsLater(addr, code, batch->raised, batch->outputs, first, last,
                                           this, std::move(ready));
        else
            driver.addSwitchCmdsLater(
                addr, code,
                MatrixRoute{batch->raised[size_t(first)], 0, batch->outputs[size_t(first)], 1},
                this, std::move(ready));
    }
}

// Counts open requests and signals just the change between none and some: for two overlapping
// sends the count goes 0, 1, 2, 1, 0 and busyChanged comes twice. Each hold needs exactly one
// release, or the console stays busy for good.
void MatrixConsole::holdBusy(bool hold) {
    const bool before = waiting_ > 0;
    waiting_ += hold ? 1 : -1;
    if (before != (waiting_ > 0))
        Q_EMIT busyChanged(waiting_ > 0);
}

bool MatrixConsole::selectOutput(ComType kind, int port) {
    MatrixDriver* driver = matrixDriver(kind);
    if (!driver || !driver->needSelectOutput() || port <= 0)
        return false;
    CmdList list;
    // A driver that accepts the request but adds no command counts as a failure, so true means
    // something was handed to the port.
    if (!driver->addSelectOutputCmds(quint8(env_.settings(kind).devAddr), 0, port, list).ok() ||
        list.count() == 0)
        return false;
    sendCommands(list, kind, {});
    return true;
}

void MatrixConsole::recordSwitch(ComType kind, int input, int output) {
    // When the link table reports false, nothing is written and no signal is sent.
    if (!links_.recordSwitch(kind, input, output))
        return;
    // Views are told even without a device file; the new state is then held in memory only.
    if (EncryptIniFile* file = env_.deviceFile ? env_.deviceFile() : nullptr)
        links_.saveStatus(*file);
    Q_EMIT linksChanged();
}

bool MatrixConsole::mayRename() const {
    // Without a rights check in the environment renaming is allowed. The refusal is shown here, so
    // callers just return false.
    if (env_.mayRename && !env_.mayRename()) {
        if (env_.showError)
            env_.showError(rightsErrorText());
        return false;
    }
    return true;
}

void MatrixConsole::saveNames() {
    if (EncryptIniFile* file = env_.deviceFile ? env_.deviceFile() : nullptr)
        names_.save(env_.settings, *file);
    // Reads names and links again and emits changed(), so the rename methods need no signal of
    // their own.
    reload();
}

bool MatrixConsole::renameInput(ComType kind, int input, const QString& name) {
    // The rights are tested first, so a refused user changes nothing in memory; a rename the table
    // rejects is not saved either.
    if (!mayRename() || !names_.renameInput(kind, input, name))
        return false;
    saveNames();
    return true;
}

bool MatrixConsole::renameOutput(ComType kind, int output, const QString& name) {
    if (!mayRename() || !names_.renameOutput(kind, output, name))
        return false;
    saveNames();
    return true;
}

bool MatrixConsole::setInputNames(ComType kind, const QStringList& names) {
    if (!mayRename())
        return false;
    // Sets the names of the kind in one go, with one save and one reload instead of one per name.
    names_.setInputs(kind, names);
    saveNames();
    return true;
}

// --- Keypad ----------------------------------------------------------------------------------

std::optional<ComType> MatrixConsole::keypadKind() const {
    // Direct control counts as supported when the environment has no such check.
    if (env_.supportDirect && !env_.supportDirect())
        return std::nullopt;
    bool anyValid = false;
    for (int k = kFirstMatrixKind; k <= kLastMatrixKind; ++k)
        anyValid = anyValid || env_.settings(ComType(k)).valid;
    if (!anyValid)
        return std::nullopt;
    // The first kind in number order whose driver knows remote keys gets the keypad.
    for (int k = kFirstMatrixKind; k <= kLastMatrixKind; ++k) {
        const MatrixDriver* d = matrixDriver(ComType(k));
        if (d && d->supportsRemoteKeys())
            return ComType(k);
    }
    return std::nullopt;
}

std::unique_ptr<RemoteCtrl> MatrixConsole::buildKeypad() const {
    const std::optional<ComType> kind = keypadKind();
    if (!kind)
        return nullptr;
    auto keypad = std::make_unique<RemoteCtrl>();
    // The driver sets the keys and starting values first; the stored values are laid over them, so
    // the order matters. keypadKind has already made sure this driver exists.
    matrixDriver(*kind)->buildRemoteKeys(*keypad);
    const EncryptIniFile* file = env_.configFile ? env_.configFile() : nullptr;
    // Without a configuration file the loop is skipped and the driver's values stay.
    for (int r = 0; file && r < keypad->count(); ++r) {
        const RemoteKeyRow* row = keypad->getRow(r);
        for (int i = 0; i < row->count(); ++i) {
            // Rows mix keys and parameters; the cast picks out the parameters. A name missing in
            // the file keeps the driver's value, which is passed as the default.
            if (auto* p = dynamic_cast<RemoteParam*>(row->getItem(i)))
                p->value = file->readInteger(kParamSection, p->name, p->value);
        }
    }
    return keypad;
}

bool MatrixConsole::sendKey(const RemoteCtrl& keypad, const RemoteKey& key, int action) {
    // The kind is looked up anew for each key, so keypad should come from a buildKeypad call made
    // under the same settings.
    const std::optional<ComType> kind = keypadKind();
    if (!kind)
        return false;
    const MatrixSet set = env_.settings(*kind);
    CmdList list;
    const MatrixResult r = matrixDriver(*kind)->addRemoteKeyCmds(quint8(set.devAddr), 0, keypad,
                                                                 key, quint8(action), list);
    // A refusal or an empty list returns false without a message; showing one is left to the
    // caller.
    if (!r.ok() || list.count() == 0)
        return false;
    // The device link sends command sequences in the order asked: a key released or pressed
    // while an earlier one is still sent follows it.
    sendCommands(list, *kind, {});
    return true;
}

void MatrixConsole::setParam(RemoteParam& param, int value) {
    // The value counts at once for keys sent with this keypad. It is stored under the section and
    // name buildKeypad reads, so the next keypad starts with it.
    param.value = value;
    if (EncryptIniFile* file = env_.configFile ? env_.configFile() : nullptr)
        file->writeInteger(kParamSection, param.name, value);
}

}  // namespace vx::matrix
