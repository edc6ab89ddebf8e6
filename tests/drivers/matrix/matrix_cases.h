#pragma once
// Table rows for the matrix protocol tests: one request to one registered protocol and the
// bytes it must give (or the refusal it must give).

#include "drivers/matrix/matrix_registry.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <ostream>
#include <vector>

namespace vx::matrix::test {

// "96 01 A0" -> the three bytes.
QByteArray hex(const char* text);

enum class Op { Switch, Call, Save, Multi, OutputOff, CycleGroup };

struct CmdCase {
    const char* id;  // protocol identifier
    Op op;
    int addr;
    int kind;
    // Switch/OutputOff: input, output (OutputOff: output in b). Call/Save: scene in a.
    // CycleGroup: group in a, output in b.
    int a;
    int b;
    QByteArray expected;  // empty with refused = true: the request is refused
    bool refused = false;
    std::vector<int> inputs = {};   // Multi
    std::vector<int> outputs = {};  // Multi: first = 0, last = size - 1
    int first = 0;
    int last = -2;  // -2: the whole arrays
};

std::ostream& operator<<(std::ostream& os, const CmdCase& c);

// The single command the case's request gives (refusals as a MatrixCmd with an error).
MatrixCmd run(const CmdCase& c);
// The command list a list operation gives, joined with "|" between commands.
QByteArray runList(const CmdCase& c, MatrixResult* result = nullptr);

// Checks a table row: the bytes, or the refusal.
void expectCase(const CmdCase& c);

}  // namespace vx::matrix::test
