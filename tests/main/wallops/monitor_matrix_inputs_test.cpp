// Matrix inputs on monitors: the port filter, a switch of a monitor range (barred inputs stop
// it before anything is sent or recorded; unwired monitors are skipped and told), routes
// recorded on the monitors that show an output, what a monitor names as its input, and the
// monitors saved to the device file.

#include "main/wallops/monitor_matrix_inputs.h"

#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ini/ini_file.h"
#include "wall/small_screen_store.h"
#include "wall/wnd_mgr.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx {
namespace {

TEST(MonitorPortFilter, ListsBarredInputsAsCommaText) {
    struct Case {
        const char* note;
        int input;
        bool barred;
    };
    const Case cases[] = {
        {"", 5, false},      {"5", 5, true},      {"3,5", 5, true}, {"3, 5", 5, true},
        {"15,50", 5, false}, {"\"5\"", 5, true},  {"x,5", 5, true}, {" 5 ", 5, true},
        {"1,2,3", 3, true},  {"1,2,3", 4, false}, {"5,", 5, true},  {"abc", 0, false},
        {",", 0, false},
    };
    for (const Case& c : cases) {
        SmallScr scr;
        scr.note = QString::fromUtf8(c.note);
        EXPECT_EQ(isMatrixInputBarred(scr, c.input), c.barred) << c.note << " / " << c.input;
    }
}

TEST(MonitorMatrixType, BothLevelsOfAKindFitTheMonitorTypeOfTheirFamily) {
    const struct {
        ComType kind;
        ComType second;
        int type;
    } cases[] = {{ComType::ctMatrixVga, ComType::ctMatrixVga2, 1},
                 {ComType::ctMatrixDVI, ComType::ctMatrixDVI2, 2},
                 {ComType::ctMatrixVideo, ComType::ctMatrixVideo2, 3},
                 {ComType::ctMatrixHDMI, ComType::ctMatrixHDMI2, 4},
                 {ComType::ctMatrixSDI, ComType::ctMatrixSDI2, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(monitorMatrixType(c.kind), c.type);
        EXPECT_EQ(monitorMatrixType(c.second), c.type);
        EXPECT_EQ(monitorMatrixKind(c.type), c.kind);
    }
    EXPECT_EQ(monitorMatrixType(ComType::ctMatrixAudio), 0);
    EXPECT_EQ(monitorMatrixType(ComType::ctCtrl), 0);
    EXPECT_FALSE(monitorMatrixKind(0));
    EXPECT_FALSE(monitorMatrixKind(6));
}

TEST(MonitorInputText, NamesTheMatrixInputOfTheMonitorsFamily) {
    const auto names = [](ComType kind) {
        if (kind == ComType::ctMatrixVga)
            return QStringList{QStringLiteral("PC1"), QStringLiteral("PC2")};
        if (kind == ComType::ctMatrixDVI)
            return QStringList{QStringLiteral("Cam A")};
        return QStringList();
    };
    struct Case {
        int scrType;
        int inputNo;
        const char* text;
    };
    const Case cases[] = {
        {1, 2, "(PC2)"}, {2, 1, "(Cam A)"}, {1, 0, ""}, {1, 3, ""},
        {1, -1, ""},     {0, 1, ""},        {6, 1, ""}, {3, 1, ""},
    };
    for (const Case& c : cases) {
        SmallScr scr;
        scr.scrType = std::uint8_t(c.scrType);
        scr.inputNo = c.inputNo;
        EXPECT_EQ(monitorMatrixInputText(scr, names), QString::fromUtf8(c.text))
            << c.scrType << " / " << c.inputNo;
    }
}

// Three left-hand monitors in a row: VGA outputs 1 and 2, and a third as the test sets it.
class MonitorRangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        IniFile none;
        canvas.resizeSmallScrGroup(0, 1, 3, none);
        ASSERT_EQ(canvas.getSmallScrCount(0), 3);
        for (int i = 0; i < 3; ++i) {
            SmallScr& scr = monitor(i);
            scr.scrType = 1;
            scr.outPort = i + 1;
            scr.inputNo = 2;
        }
        canvas.setCellRangeKind(1);
        canvas.setCellRangeGroup(0);
        canvas.setCellRange(Rect(0, 0, 2, 0));
        // The console reports each route the matrix took, as the matrix layer does once
        // its commands went out.
        hooks.send = [this](std::span<const int> in, std::span<const int> out) {
            sentInputs.assign(in.begin(), in.end());
            sentOutputs.assign(out.begin(), out.end());
            if (sendSucceeds && matrixTakes) {
                for (size_t k = 0; k < in.size(); ++k)
                    recordMonitorMatrixInput(canvas, ComType::ctMatrixVga, in[k], out[k]);
            }
            return sendSucceeds;
        };
        hooks.showError = [this](const QString& text) { errors << text; };
    }

    SmallScr& monitor(int col) { return *canvas.findSmallScr(0, 0, col); }
    std::vector<int> inputNos() {
        return {monitor(0).inputNo, monitor(1).inputNo, monitor(2).inputNo};
    }

    WndMgr canvas;
    MonitorSwitchHooks hooks;
    std::vector<int> sentInputs;
    std::vector<int> sentOutputs;
    bool sendSucceeds = true;
    bool matrixTakes = true;  // false: the switch went on its way but never reached the matrix
    QStringList errors;
};

const QString kMonitorBarred = QStringLiteral("该监视器设置了不允许使用该输入通道！");
const QString kMonitorsIncomplete =
    QStringLiteral("部分屏幕的矩阵连接参数未正确配置，请联系工程人员配置矩阵连接参数！");

TEST_F(MonitorRangeTest, AllWiredMonitorsGetTheInputAndAreSaved) {
    EXPECT_EQ(switchMonitorRange(canvas, ComType::ctMatrixVga, 7, hooks),
              MonitorSwitchResult::Sent);
    EXPECT_EQ(sentInputs, (std::vector<int>{7, 7, 7}));
    EXPECT_EQ(sentOutputs, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(inputNos(), (std::vector<int>{7, 7, 7}));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MonitorRangeTest, ABarringMonitorLaterInTheRangeStopsEverything) {
    // The first monitor would take input 5; the last bars it.
    monitor(2).note = QStringLiteral("4,5");
    EXPECT_EQ(switchMonitorRange(canvas, ComType::ctMatrixVga, 5, hooks),
              MonitorSwitchResult::Barred);
    EXPECT_TRUE(sentOutputs.empty());
    EXPECT_EQ(inputNos(), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(errors, QStringList{kMonitorBarred});
    // Another input passes the filter.
    errors.clear();
    EXPECT_EQ(switchMonitorRange(canvas, ComType::ctMatrixVga, 6, hooks),
              MonitorSwitchResult::Sent);
    EXPECT_EQ(inputNos(), (std::vector<int>{6, 6, 6}));
}

TEST_F(MonitorRangeTest, UnwiredMonitorsAreSkippedAndTold) {
    struct Case {
        const char* what;
        int scrType;
        int outPort;
        const char* note;
    };
    // The third monitor in each case cannot take a VGA input; its filter does not count.
    const Case cases[] = {
        {"no output", 1, 0, ""},
        {"negative output", 1, -3, ""},
        {"another family", 2, 3, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        monitor(2).scrType = std::uint8_t(c.scrType);
        monitor(2).outPort = c.outPort;
        monitor(2).note = QString::fromUtf8(c.note);
        monitor(2).inputNo = 2;
        errors.clear();
        EXPECT_EQ(switchMonitorRange(canvas, ComType::ctMatrixVga, 5, hooks),
                  MonitorSwitchResult::Sent);
        EXPECT_EQ(sentOutputs, (std::vector<int>{1, 2}));
        EXPECT_EQ(inputNos(), (std::vector<int>{5, 5, 2}));
        EXPECT_EQ(errors, QStringList{kMonitorsIncomplete});
        monitor(0).inputNo = monitor(1).inputNo = 2;
    }
    // A range over a position with no monitor at all.
    canvas.setCellRange(Rect(2, 0, 4, 0));
    errors.clear();
    sentOutputs.clear();
    EXPECT_EQ(switchMonitorRange(canvas, ComType::ctMatrixVga, 5, hooks),
              MonitorSwitchResult::NoneWired);
    EXPECT_TRUE(sentOutputs.empty());
    EXPECT_EQ(errors, QStringList{kMonitorsIncomplete});
}

TEST_F(MonitorRangeTest, ASwitchTheMatrixDidNotTakeRecordsNothing) {
    // Refused at once, or on its way but never taken (a matrix whose link is gone): the
    // monitors keep showing what the matrix routes.
    for (const bool sends : {false, true}) {
        SCOPED_TRACE(sends ? "under way, not taken" : "not sent");
        sendSucceeds = sends;
        matrixTakes = false;
        EXPECT_EQ(switchMonitorRange(canvas, ComType::ctMatrixVga, 9, hooks),
                  sends ? MonitorSwitchResult::Sent : MonitorSwitchResult::NotSent);
        EXPECT_EQ(sentOutputs.size(), 3u);
        EXPECT_EQ(inputNos(), (std::vector<int>{2, 2, 2}));
    }
}

TEST_F(MonitorRangeTest, ARouteIsRecordedOnTheMonitorsShowingItsOutput) {
    // A DVI monitor on the same output number and a VGA one beside it.
    monitor(1).scrType = 2;
    monitor(2).outPort = 1;
    EXPECT_TRUE(recordMonitorMatrixInput(canvas, ComType::ctMatrixVga, 8, 1));
    EXPECT_EQ(inputNos(), (std::vector<int>{8, 2, 8}));
    // Nothing new: no change reported, so nothing is saved again.
    EXPECT_FALSE(recordMonitorMatrixInput(canvas, ComType::ctMatrixVga, 8, 1));
    // Front matrices feed main matrices, not monitors.
    EXPECT_FALSE(recordMonitorMatrixInput(canvas, ComType::ctMatrixVga2, 3, 1));
    EXPECT_TRUE(recordMonitorMatrixInput(canvas, ComType::ctMatrixDVI, 4, 2));
    EXPECT_EQ(inputNos(), (std::vector<int>{8, 4, 8}));
}

TEST_F(MonitorRangeTest, SavedMonitorsKeepFilterAndInputAndStaleKeys) {
    EncryptIniFile file(QString(), false);
    // A monitor a larger group once held stays in the file.
    file.writeString(smallScrSection(0), QStringLiteral("L.9-1"), QStringLiteral("old"));
    monitor(0).note = QStringLiteral("3,4");
    monitor(0).inputNo = 6;
    saveMonitors(canvas, file);
    EXPECT_EQ(file.readString(smallScrSection(0), QStringLiteral("L.9-1")), "old");
    WndMgr back;
    back.loadSmallScrs(file.ini());
    ASSERT_EQ(back.getSmallScrCount(0), 3);
    const SmallScr& first = *back.findSmallScr(0, 0, 0);
    EXPECT_EQ(first.note, "3,4");
    EXPECT_EQ(first.inputNo, 6);
    EXPECT_TRUE(isMatrixInputBarred(first, 4));
}

}  // namespace
}  // namespace vx
