#pragma once
// Runs a user-written matrix protocol: the script text is executed once, top to bottom, in a
// fresh JavaScript engine whose only object of the console is "Matrix". The script reads the
// request from it (which command, which signal kind, which address, routes or scene) and
// writes the command bytes into it. A script that runs longer than the time limit is
// interrupted. A script error, an interrupted run or a script language other than
// JavaScript gives an error and no bytes: bytes set before the error are never a command.

#include "foundation/config/matrix_script.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace vx::matrix {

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

struct ScriptRunResult {
    QByteArray bytes;
    // Empty when the run went through; else what went wrong (line and description of a
    // script error, the time-out, an unknown language).
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The signal kind name a script sees: 161 "VIDEO", 162 "AUDIO", 163 "VGA_A", 164 "AV",
// 165 "DVI", 166 "DVI_A", every other code "VGA".
QString scriptKindName(quint8 signalKind);

// True for the language names that mean JavaScript ("JavaScript", "JScript", "ECMAScript",
// "JS", without regard to case; an empty name means the default, JavaScript).
bool isJavaScriptLanguage(const QString& language);

class MatrixScriptRunner {
public:
    static constexpr int kDefaultTimeLimitMs = 2000;

    explicit MatrixScriptRunner(int timeLimitMs = kDefaultTimeLimitMs)
        : timeLimitMs_(timeLimitMs) {}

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
    int timeLimitMs_;
};

}  // namespace vx::matrix
