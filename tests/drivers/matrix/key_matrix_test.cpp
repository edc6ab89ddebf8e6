// The keypad model and the key-controlled matrix.

#include "drivers/matrix/key_matrix.h"
#include "drivers/matrix/matrix_cases.h"

using namespace vx;
using namespace vx::matrix;

namespace {

// Each command as "code,value" ("61,1"), the address checked on the way.
QStringList keys(const CmdList& list, int addr = 1) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i) {
        const QByteArray c = list.getCmd(i);
        // The address is padded to two digits, so address 1 gives "*801K0," and address 2 gives
        // "*802K0,".
        const QByteArray head = "*8" + QByteArray::number(addr).rightJustified(2, '0') + "K0,";
        EXPECT_TRUE(c.startsWith(head) && c.endsWith('\r')) << c.constData();
        // Cutting the head and the closing carriage return turns "*801K0,61,1\r" into "61,1".
        out << QString::fromLatin1(c.mid(head.size()).chopped(1));
    }
    return out;
}

// Expected texts for keys typed one after another: each code is pressed with value 1 and released
// with 0 before the next, so 61 gives "61,1" and "61,0".
QStringList presses(std::initializer_list<int> codes) {
    QStringList out;
    for (int c : codes)
        out << QStringLiteral("%1,1").arg(c) << QStringLiteral("%1,0").arg(c);
    return out;
}

// The returned key still belongs to the pad, so it must not be used after the pad is gone.
const RemoteKey* keyWithCode(const RemoteCtrl& pad, int code) {
    for (int r = 0; r < pad.count(); ++r) {
        for (int i = 0; i < pad.getRow(r)->count(); ++i) {
            // Rows mix keys with parameter fields; the cast gives null for a field, which is then
            // skipped.
            auto* k = dynamic_cast<RemoteKey*>(pad.getRow(r)->getItem(i));
            if (k && k->keyCode == code)
                return k;
        }
    }
    return nullptr;
}

}  // namespace

TEST(RemoteKeys, FindParamSkipsKeysAndIgnoresCase) {
    RemoteCtrl pad;
    RemoteKeyRow& r1 = pad.addRow(3, 2);
    // This key has the caption "Speed" and comes first, so a search that did not skip keys would
    // stop here.
    r1.addKey(1, QStringLiteral("Speed"), 3);
    RemoteKeyRow& r2 = pad.addRow(2, 1);
    EXPECT_EQ(r2.addParam(QStringLiteral("Speed"), 1, 2, 9, 4), 0);
    EXPECT_EQ(r2.addParam(QStringLiteral("speed"), 1, 1, 9, 7), 1);
    ASSERT_TRUE(pad.findParam(QStringLiteral("SPEED")));
    // Both fields match without regard to case; 4 instead of 7 shows that the earlier one wins.
    EXPECT_EQ(pad.findParam(QStringLiteral("SPEED"))->value, 4);  // first in row order
    EXPECT_EQ(pad.findParam(QStringLiteral("Caption")), nullptr);
    // Items keep the order they were added in; positions only tell where they are drawn.
    EXPECT_EQ(pad.getRow(0)->position, 2);
    EXPECT_EQ(pad.getRow(1)->getItem(0)->position, 2);
    EXPECT_EQ(pad.getRow(1)->getItem(2), nullptr);
    EXPECT_EQ(pad.getRow(2), nullptr);
}

TEST(KeyMatrix, KeypadLayout) {
    auto d = matrixRegistry().create(QStringLiteral("Merrowick"));
    ASSERT_TRUE(d->supportsRemoteKeys() && d->needSelectOutput());
    RemoteCtrl pad;
    d->buildRemoteKeys(pad);
    ASSERT_EQ(pad.count(), 8);
    const int cols[8] = {3, 3, 3, 2, 4, 4, 4, 4};
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(pad.getRow(r)->colCount, cols[r]);
        EXPECT_EQ(pad.getRow(r)->position, r + 1);
        EXPECT_EQ(pad.getRow(r)->count(), cols[r]);
    }
    const RemoteParam* data = pad.findParam(QStringLiteral("data"));
    ASSERT_TRUE(data);
    EXPECT_EQ((QList<int>{data->minValue, data->maxValue, data->value, int(data->position)}),
              (QList<int>{1, 5, 3, 2}));
    // An empty key sequence stands for a key without a shortcut. The captions are UTF-16 because
    // of the arrows.
    const struct {
        int code;
        const char16_t* caption;
        QKeySequence shortCut;
        double position;
    } rows[] = {
        {88, u"F. Far", {}, 1},
        {96, u"↑", QKeySequence(Qt::CTRL | Qt::Key_Up), 2},
        {87, u"Z. Out", QKeySequence(Qt::CTRL | Qt::Key_PageDown), 3},
        {91, u"Iris Close", {}, 2},
        {61, u"MON", QKeySequence(Qt::CTRL | Qt::Key_M), 1},
        {65, u"↑", QKeySequence(Qt::CTRL | Qt::Key_Plus), 1},
        {69, u"↓", QKeySequence(Qt::CTRL | Qt::Key_Minus), 1},
        {73, u"CAM", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C), 1},
        {76, u"ENT", QKeySequence(Qt::CTRL | Qt::Key_Return), 4},
        {75, u"0", QKeySequence(Qt::CTRL | Qt::Key_0), 3},
    };
    for (const auto& r : rows) {
        const RemoteKey* k = keyWithCode(pad, r.code);
        ASSERT_TRUE(k) << r.code;
        EXPECT_EQ(k->caption, QString::fromUtf16(r.caption)) << r.code;
        EXPECT_EQ(k->shortCut, r.shortCut) << r.code;
        EXPECT_EQ(k->position, r.position) << r.code;
    }
}

// A route is typed as MON, output digits, ENT, CAM, input digits, ENT. For 12 to 3 that is 61 64
// 76 73 62 63 76, seven keys and so 14 commands. Digit codes are not consecutive: 1, 2 and 3 are
// 62 to 64, but 5 is 67, since 65 is an arrow key.
TEST(KeyMatrix, SwitchTypesMonitorThenCamera) {
    KeyMatrix m;
    CmdList first;
    ASSERT_TRUE(m.addSwitchCmds(1, 0xA0, MatrixRoute{12, 0, 3, 1}, first).ok());
    EXPECT_EQ(first.count(), 14);
    EXPECT_EQ(keys(first), presses({61, 64, 76, 73, 62, 63, 76}));
    // Only this report makes output 3 the selected one; building the commands merely proposes it.
    m.commandsSent(true);
    EXPECT_EQ(m.selectedOutput(), 3);

    CmdList second;
    ASSERT_TRUE(m.addSwitchCmds(1, 0xA0, MatrixRoute{5, 0, 3, 1}, second).ok());
    // Output 3 is already selected, so the monitor part is left out and only CAM, 5 and ENT are
    // typed.
    EXPECT_EQ(keys(second), presses({73, 67, 76}));
    m.commandsSent(true);

    // MON on the keypad forgets the selection.
    RemoteCtrl pad;
    m.buildRemoteKeys(pad);
    CmdList keyList;
    ASSERT_TRUE(m.addRemoteKeyCmds(1, 0xA0, pad, *keyWithCode(pad, 61), 0, keyList).ok());
    // Zero means that no output is selected. It applies as soon as the MON command is built,
    // without waiting for commandsSent.
    EXPECT_EQ(m.selectedOutput(), 0);
    CmdList third;
    ASSERT_TRUE(m.addSwitchCmds(1, 0xA0, MatrixRoute{5, 0, 3, 1}, third).ok());
    EXPECT_EQ(keys(third), presses({61, 64, 76, 73, 67, 76}));

    CmdList ten;
    KeyMatrix fresh;
    ASSERT_TRUE(fresh.addSelectOutputCmds(2, 0xA0, 10, ten).ok());
    EXPECT_EQ(keys(ten, 2), presses({61, 62, 75, 76}));
    CmdList zero;
    // Input 0 is valid and typed as the digit 0, code 75. Output 10 is selected again because
    // commandsSent was never called for the list before.
    ASSERT_TRUE(fresh.addSwitchCmds(2, 0xA0, MatrixRoute{0, 0, 10, 1}, zero).ok());
    EXPECT_EQ(keys(zero, 2), presses({61, 62, 75, 76, 73, 75, 76}));  // not yet sent: again
}

TEST(KeyMatrix, AFailedSendKeepsTheOldSelection) {
    KeyMatrix m;
    CmdList list;
    ASSERT_TRUE(m.addSelectOutputCmds(1, 0xA0, 3, list).ok());
    // A failed send drops the proposed output, so the next call has to type the whole selection
    // again: three keys, six commands.
    m.commandsSent(false);
    EXPECT_EQ(m.selectedOutput(), 0);
    CmdList again;
    ASSERT_TRUE(m.addSelectOutputCmds(1, 0xA0, 3, again).ok());
    EXPECT_EQ(again.count(), 6);
    CmdList negative;
    EXPECT_FALSE(m.addSwitchCmds(1, 0xA0, MatrixRoute{-1, 0, 3, 1}, negative).ok());
    // A refused route must leave the list empty, or half a key sequence could reach the device.
    EXPECT_EQ(negative.count(), 0);
}

TEST(KeyMatrix, KeypadKeysSendPressAndRelease) {
    KeyMatrix m;
    RemoteCtrl pad;
    m.buildRemoteKeys(pad);
    pad.findParam(QStringLiteral("Data"))->value = 5;
    struct Row {
        int code;
        int state;
        QStringList sent;
    };
    // State 0 is a press and 1 a release; another state such as 2 succeeds but sends nothing. The
    // direction keys 96 and 99 press with the "Data" value, here 5, while 88 presses with 1. A
    // release sends 0.
    const Row rows[] = {
        {96, 0, {"96,5"}}, {96, 1, {"96,0"}}, {99, 0, {"99,5"}},
        {88, 0, {"88,1"}}, {88, 1, {"88,0"}}, {88, 2, {}},
    };
    for (const Row& r : rows) {
        CmdList list;
        ASSERT_TRUE(
            m.addRemoteKeyCmds(1, 0xA0, pad, *keyWithCode(pad, r.code), quint8(r.state), list)
                .ok());
        EXPECT_EQ(keys(list), r.sent) << r.code << " state " << r.state;
    }
    // Without a "Data" field the direction keys send 1.
    RemoteCtrl bare;
    RemoteKey up;
    up.keyCode = 97;
    CmdList list;
    ASSERT_TRUE(m.addRemoteKeyCmds(1, 0xA0, bare, up, 0, list).ok());
    EXPECT_EQ(keys(list), QStringList{"97,1"});
    EXPECT_EQ(KeyMatrix::keyCmd(1, 61, 1), "*801K0,61,1\r");
}
