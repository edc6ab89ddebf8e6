/*
 * Runs one table row against a driver found by its protocol identifier and checks the bytes or the
 * refusal. Tests enter through expectCase: it asks run for the single command and, for a refused
 * row, also sends the request through runList, which must give an error and no commands. Both
 * create a new driver per call, so a row cannot depend on state left by an earlier one. Both must
 * read the row's fields in the same way for each operation.
 */
#include "drivers/matrix/matrix_cases.h"

namespace vx::matrix::test {

// fromHex skips characters that are not hex digits, so a mistyped digit shows only as a mismatch
// later.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Has to stay in the namespace of CmdCase, where GoogleTest's PrintToString finds it. The
// operation prints as its number: Op::Call reads op1.
std::ostream& operator<<(std::ostream& os, const CmdCase& c) {
    return os << c.id << " op" << int(c.op) << " addr " << c.addr << " kind " << c.kind << " ("
              << c.a << ", " << c.b << ")";
}

// The casts to quint8 keep the low eight bits, so scene 300 would reach the driver as 44; the
// input and output of a route stay int.
MatrixCmd run(const CmdCase& c) {
    const auto driver = matrixRegistry().create(QString::fromLatin1(c.id));
    if (!driver)
        return MatrixCmd::refused(QStringLiteral("no protocol %1").arg(QLatin1String(c.id)));
    switch (c.op) {
        case Op::Switch:
            return driver->getSwitchCmd(quint8(c.addr), quint8(c.kind),
                                        MatrixRoute{c.a, 0, c.b, 1});
        case Op::Call:
            return driver->getCallSceneCmd(quint8(c.addr), quint8(c.a), quint8(c.kind));
        case Op::Save:
            return driver->getSaveSceneCmd(quint8(c.addr), quint8(c.a), quint8(c.kind));
        case Op::OutputOff:
            return driver->getOutputOffCmd(quint8(c.addr), quint8(c.kind), c.b);
        case Op::CycleGroup:
            return driver->getCycleGroupCmd(quint8(c.addr), quint8(c.a), quint8(c.b),
                                            quint8(c.kind));
        case Op::Multi: {
            // With three inputs, -2 becomes index 2. Other values, -1 included, go to the driver
            // as written.
            const int last = c.last == -2 ? int(c.inputs.size()) - 1 : c.last;
            return driver->getMultiSwitchCmd(quint8(c.addr), quint8(c.kind), c.inputs, c.outputs,
                                             c.first, last);
        }
    }
    return {};
}

QByteArray runList(const CmdCase& c, MatrixResult* result) {
    const auto driver = matrixRegistry().create(QString::fromLatin1(c.id));
    // run reports a missing driver as a refusal, which alone would satisfy a refused row; this
    // check makes an unknown identifier fail the test.
    EXPECT_TRUE(driver) << c.id;
    if (!driver)
        return {};
    CmdList list;
    MatrixResult r;
    switch (c.op) {
        case Op::Switch:
            r = driver->addSwitchCmds(quint8(c.addr), quint8(c.kind), MatrixRoute{c.a, 0, c.b, 1},
                                      list);
            break;
        case Op::Call:
            r = driver->addCallSceneCmds(quint8(c.addr), quint8(c.a), quint8(c.kind), list);
            break;
        case Op::Save:
            r = driver->addSaveSceneCmds(quint8(c.addr), quint8(c.a), quint8(c.kind), list);
            break;
        case Op::OutputOff:
            r = driver->addOutputOffCmds(quint8(c.addr), quint8(c.kind), c.b, list);
            break;
        case Op::CycleGroup:
            r = driver->addCycleGroupCmds(quint8(c.addr), quint8(c.a), quint8(c.b), quint8(c.kind),
                                          list);
            break;
        case Op::Multi: {
            const int last = c.last == -2 ? int(c.inputs.size()) - 1 : c.last;
            r = driver->addMultiSwitchCmds(quint8(c.addr), quint8(c.kind), c.inputs, c.outputs,
                                           c.first, last, list);
            break;
        }
    }
    if (result)
        *result = r;
    QByteArrayList parts;
    for (int i = 0; i < list.count(); ++i)
        parts << list.getCmd(i);
    return parts.join('|');
}

void expectCase(const CmdCase& c) {
    SCOPED_TRACE(::testing::PrintToString(c));
    const MatrixCmd cmd = run(c);
    if (c.refused) {
        // The single command is refused or empty; the list operation says why.
        EXPECT_TRUE(!cmd.ok() || cmd.bytes.isEmpty()) << cmd.bytes.toHex(' ').constData();
        MatrixResult r;
        EXPECT_TRUE(runList(c, &r).isEmpty());
        EXPECT_FALSE(r.ok());
        return;
    }
    EXPECT_TRUE(cmd.ok()) << qPrintable(cmd.error);
    // Compared as hex text so that control bytes such as 02 and 03 can be read in a failure.
    EXPECT_EQ(cmd.bytes.toHex(' '), c.expected.toHex(' '))
        << "got \"" << cmd.bytes.constData() << "\" want \"" << c.expected.constData() << "\"";
}

}  // namespace vx::matrix::test
