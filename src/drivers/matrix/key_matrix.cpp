/*
 * Turns matrix operations into presses and releases of keyboard keys. Since a switch acts on the
 * monitor selected before it, the driver remembers the selection to spare needless keys. Building
 * commands sets just pending_; commandsSent must follow with the outcome, and on success it moves
 * pending_ into selected_. Keys the operator presses on the published keypad go the same way and
 * can make the remembered selection unknown.
 */
#include "drivers/matrix/key_matrix.h"

#include "drivers/matrix/matrix_registry.h"

namespace vx::matrix {

// For address 12, MON pressed gives "*812K0,61,1" and CR; the release ends in 0 instead of 1.
QByteArray KeyMatrix::keyCmd(quint8 addr, int keyCode, int value) {
    return "*8" + pad2(addr) + "K0," + pad2(keyCode) + ',' + dec(value) + '\r';
}

void KeyMatrix::addKeyPress(quint8 addr, int keyCode, CmdList& list) {
    list.add(keyCmd(addr, keyCode, 1));
    list.add(keyCmd(addr, keyCode, 0));
}

MatrixResult KeyMatrix::addNumber(quint8 addr, int n, CmdList& list) {
    // A minus sign would index outside kNumberKeys, so negative numbers stop here. 12 becomes keys
    // 62 and 63, each pressed and released.
    if (n < 0)
        return MatrixResult::refused(matrixNumberNotTypable(n));
    for (char digit : dec(n))
        addKeyPress(addr, kNumberKeys[digit - '0'], list);
    return MatrixResult::done();
}

MatrixResult KeyMatrix::selectOutput(quint8 addr, int output, CmdList& list) {
    if (output < 0)
        return addNumber(addr, output, list);
    if (output == selected_)
        return MatrixResult::done();
    addKeyPress(addr, kMon, list);
    addNumber(addr, output, list);
    addKeyPress(addr, kEnt, list);
    // selected_ stays as it is until the commands are reported sent.
    pending_ = output;
    return MatrixResult::done();
}

void KeyMatrix::commandsSent(bool sent) {
    if (sent && pending_ >= 0)
        selected_ = pending_;
    // Dropped in both cases, so a later report cannot apply an old selection.
    pending_ = -1;
}

MatrixResult KeyMatrix::addSelectOutputCmds(quint8 addr, quint8, int output, CmdList& list) {
    return selectOutput(addr, output, list);
}

MatrixResult KeyMatrix::addSwitchCmds(quint8 addr, quint8, const MatrixRoute& route,
                                      CmdList& list) {
    // Both numbers are checked first because the results of the calls below are not looked at. The
    // smaller number is named, which is a negative one.
    if (route.input < 0 || route.output < 0)
        return MatrixResult::refused(matrixNumberNotTypable(qMin(route.input, route.output)));
    CmdList keys;
    // Input 5 to output 12 takes MON, 1, 2, ENT, CAM, 5, ENT: 14 commands. With 12 already
    // selected the first four keys fall away and 6 commands remain.
    selectOutput(addr, route.output, keys);
    addKeyPress(addr, kCam, keys);
    addNumber(addr, route.input, keys);
    addKeyPress(addr, kEnt, keys);
    for (int i = 0; i < keys.count(); ++i)
        list.add(keys.getCmd(i));
    return MatrixResult::done();
}

MatrixResult KeyMatrix::addRemoteKeyCmds(quint8 addr, quint8, const RemoteCtrl& keypad,
                                         const RemoteKey& key, quint8 state, CmdList& list) {
    if (state == 0) {
        int value = 1;
        // These are the arrow keys; their press carries the keypad's "Data" value, or 1 when the
        // keypad has no such parameter.
        if (key.keyCode >= 96 && key.keyCode <= 99) {
            if (const RemoteParam* data = keypad.findParam(QStringLiteral("Data")))
                value = data->value;
        }
        list.add(keyCmd(addr, key.keyCode, value));
        // The operator is changing the monitor by hand, so the selection counts as unknown and the
        // next switch to a monitor types MON again.
        if (key.keyCode == kMon || key.keyCode == kMonUp || key.keyCode == kMonDown) {
            selected_ = 0;
            pending_ = -1;
        }
    } else if (state == 1) {
        list.add(keyCmd(addr, key.keyCode, 0));
    }
    return MatrixResult::done();
}

void KeyMatrix::buildRemoteKeys(RemoteCtrl& keypad) const {
    struct Key {
        int code;
        const char16_t* caption;
        const char* shortCut;
    };
    // Code 0 stands for the "Data" field instead of a key; addRemoteKeyCmds looks it up by that
    // name.
    const auto row = [&keypad](int cols, double pos, std::initializer_list<Key> keys) {
        RemoteKeyRow& r = keypad.addRow(cols, pos);
        double col = 1;
        for (const Key& k : keys) {
            if (k.code == 0)
                r.addParam(QStringLiteral("Data"), 1, col, 5, 3);
            else
                r.addKey(k.code, QString::fromUtf16(k.caption), col,
                         QKeySequence::fromString(QString::fromLatin1(k.shortCut)));
            col += 1;
        }
    };
    row(3, 1, {{88, u"F. Far", ""}, {96, u"↑", "Ctrl+Up"}, {89, u"F. Near", ""}});
    row(3, 2, {{98, u"←", "Ctrl+Left"}, {0, u"", ""}, {99, u"→", "Ctrl+Right"}});
    row(3, 3,
        {{86, u"Z. In", "Ctrl+PgUp"}, {97, u"↓", "Ctrl+Down"}, {87, u"Z. Out", "Ctrl+PgDown"}});
    row(2, 4, {{90, u"Iris Open", ""}, {91, u"Iris Close", ""}});
    // The codes from here on must agree with kNumberKeys and the named key constants, which the
    // switch commands type.
    row(4, 5,
        {{61, u"MON", "Ctrl+M"}, {62, u"1", "Ctrl+1"}, {63, u"2", "Ctrl+2"}, {64, u"3", "Ctrl+3"}});
    row(4, 6,
        {{65, u"↑", "Ctrl++"}, {66, u"4", "Ctrl+4"}, {67, u"5", "Ctrl+5"}, {68, u"6", "Ctrl+6"}});
    row(4, 7,
        {{69, u"↓", "Ctrl+-"}, {70, u"7", "Ctrl+7"}, {71, u"8", "Ctrl+8"}, {72, u"9", "Ctrl+9"}});
    row(4, 8,
        {{73, u"CAM", "Ctrl+Alt+C"},
         {74, u"VIEW", "Ctrl+Alt+V"},
         {75, u"0", "Ctrl+0"},
         {76, u"ENT", "Ctrl+Return"}});
}

std::vector<MatrixClass> keyMatrixClasses() {
    return {matrixRow("TMerrowick_Matrix", QStringLiteral("Merrowick"),
                      QStringLiteral("Merrowick使用的一种特殊的矩阵，支持按键控制"),
                      [] { return std::make_unique<KeyMatrix>(); })};
}

}  // namespace vx::matrix
