// The console's matrix layer: kinds in use, port names and cascade links in the device file,
// manual and batch switching through the device link, renaming rights, the keypad and its
// stored parameters, and the custom command buttons.

#include "drivers/matrix/matrix_console.h"
#include "drivers/matrix/custom_commands.h"
#include "drivers/matrix/key_matrix.h"
#include "drivers/matrix/login_protocols.h"
#include "drivers/matrix/matrix_panels.h"
#include "drivers/matrix/matrix_registry.h"
#include "drivers/matrix/script_matrix.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/resource_texts.h"
#include "testsupport/event_wait.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>

#include <optional>
#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <deque>
#include <functional>
#include <map>
#include <utility>

using namespace vx;
using namespace vx::matrix;

namespace {

// Records what the matrix layer sends; each switch goes through the kind's driver as the
// device manager does it (input raised by the first input port). Completions run at once, or
// when the test releases them (a device answering later); never for a receiver that is gone.
class FakePort : public MatrixPort {
public:
    std::vector<std::pair<ComType, QByteArray>> sent;
    std::vector<QByteArray> hex;
    std::vector<int> pauses;
    std::map<ComType, int> portStart;
    bool refuse = false;
    bool failSends = false;
    int hexResult = 0;  // what each sendHex completes with
    int limit = 0;      // sendLimit of every link
    bool later = false;
    std::deque<std::function<void()>> held;

    bool switchMatrix(ComType kind, quint8 code, const MatrixRoute& route, QObject* receiver,
                      std::function<void(int)> done, QString* why) override {
        BaseMatrix* d = matrixObj(kind);
        if (!d) {
            *why = QStringLiteral("no driver");
            return false;
        }
        MatrixRoute r = route;
        r.input += portStart[kind];
        CmdList list;
        const MatrixResult result = d->addSwitchCmds(1, code, r, list);
        if (!result.ok() || refuse) {
            *why = refuse ? QStringLiteral("refused") : result.error;
            return false;
        }
        for (int i = 0; i < list.count(); ++i)
            sent.emplace_back(kind, list.getCmd(i));
        complete(receiver, [this, done] { done(failSends ? -1 : 0); });
        return true;
    }
    void sendDeviceCommands(const QByteArrayList& commands, ComType kind, QObject* receiver,
                            std::function<void(int)> done) override {
        for (const QByteArray& c : commands)
            sent.emplace_back(kind, c);
        complete(receiver, [this, done] {
            if (done)
                done(failSends ? -1 : 0);
        });
    }
    void sendHex(const QByteArray& hexText, ComType device, QObject* receiver,
                 std::function<void(int)> done) override {
        hex.push_back(hexText);
        EXPECT_EQ(device, ComType::ctLargeScr);
        complete(receiver, [this, done] { done(hexResult); });
    }
    int sendLimit(ComType) const override { return limit; }
    void pause(int ms, QObject* receiver, std::function<void()> done) override {
        pauses.push_back(ms);
        complete(receiver, std::move(done));
    }
    bool isBusy() const override { return false; }
    // Runs the completions held back, in order (also those they hold back in turn).
    void release() {
        while (!held.empty()) {
            auto f = std::move(held.front());
            held.pop_front();
            f();
        }
    }

private:
    void complete(QObject* receiver, std::function<void()> f) {
        auto guarded = [guard = QPointer<QObject>(receiver), f = std::move(f)] {
            if (guard)
                f();
        };
        if (later)
            held.push_back(std::move(guarded));
        else
            guarded();
    }
};

class MatrixConsoleTest : public ::testing::Test {
protected:
    MatrixConsoleTest() {
        sets_[ComType::ctMatrixVga] = set(QStringLiteral("Korvane"), 4, 3);
        MatrixConsole::Environment env;
        env.settings = [this](ComType k) { return sets_.count(k) ? sets_.at(k) : MatrixSet(); };
        env.deviceFile = [this] { return &device_; };
        env.configFile = [this] { return &config_; };
        env.showError = [this](const QString& t) { errors_ << t; };
        env.mayRename = [this] { return admin_; };
        env.supportDirect = [] { return true; };
        console_ = std::make_unique<MatrixConsole>(std::move(env), port_);
    }
    ~MatrixConsoleTest() override { freeMatrixDrivers(); }

    // Waits (events running) until the condition holds; false when it did not in time.
    static bool answered(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, 60000);
    }

    // The key-down and key-up the video matrix's driver makes for `key` (one command each).
    static std::vector<QByteArray> keyDownUp(const MatrixSet& set, const RemoteCtrl& keypad,
                                             const RemoteKey& key) {
        std::vector<QByteArray> out;
        for (const quint8 state : {0, 1}) {
            CmdList list;
            EXPECT_TRUE(matrixDriver(ComType::ctMatrixVideo)
                            ->addRemoteKeyCmds(quint8(set.devAddr), 0, keypad, key, state, list)
                            .ok());
            EXPECT_EQ(list.count(), 1);
            out.push_back(list.count() > 0 ? list.getCmd(0) : QByteArray());
        }
        return out;
    }
    std::vector<QByteArray> sentBytes() const {
        std::vector<QByteArray> sent;
        for (const auto& [kind, bytes] : port_.sent)
            sent.push_back(bytes);
        return sent;
    }
    static MatrixSet set(const QString& factory, int in, int out) {
        MatrixSet s;
        s.valid = true;
        s.factory = factory;
        s.inCount = in;
        s.outCount = out;
        return s;
    }

    vx::test::TempDataRoot root_;
    std::map<ComType, MatrixSet> sets_;
    EncryptIniFile device_{root_.file(QStringLiteral("dev/Config.ini")), false};
    EncryptIniFile config_{root_.file(QStringLiteral("Config/Config.ini")), false};
    QStringList errors_;
    bool admin_ = true;
    FakePort port_;
    std::unique_ptr<MatrixConsole> console_;
};

TEST_F(MatrixConsoleTest, DriversAndKindsInUse) {
    sets_[ComType::ctMatrixVga2] = set(QStringLiteral("Korvane"), 2, 2);
    sets_[ComType::ctMatrixAudio] = set(QStringLiteral("no-such-protocol"), 2, 2);
    sets_[ComType::ctMatrixDVI2] = set(QStringLiteral("Korvane"), 2, 2);  // partner not valid
    EXPECT_FALSE(console_->reloadDrivers());
    EXPECT_EQ(errors_, QStringList{QStringLiteral("矩阵信息配置错误，请与技术支持联系！")});
    EXPECT_TRUE(console_->isReady(ComType::ctMatrixVga));
    EXPECT_TRUE(console_->isReady(ComType::ctMatrixVga2));
    EXPECT_FALSE(console_->isReady(ComType::ctMatrixAudio));  // valid, but no driver
    EXPECT_FALSE(console_->isEnabled(ComType::ctMatrixDVI2));
    EXPECT_EQ(console_->validKinds(false),
              (QList<ComType>{ComType::ctMatrixVga, ComType::ctMatrixVga2, ComType::ctMatrixDVI2}));
    EXPECT_EQ(console_->validKinds(true).size(), 4);
}

TEST_F(MatrixConsoleTest, PortNamesDefaultsRenamesAndRights) {
    console_->reloadDrivers();
    console_->reload();
    EXPECT_EQ(console_->inputNames(ComType::ctMatrixVga).size(), 4);
    EXPECT_EQ(console_->inputNames(ComType::ctMatrixVga).at(1),
              MatrixPortNames::defaultInputName(ComType::ctMatrixVga, 2));
    EXPECT_EQ(
        console_->outputNames(ComType::ctMatrixVga),
        (QStringList{QStringLiteral("输出1"), QStringLiteral("输出2"), QStringLiteral("输出3")}));

    EXPECT_TRUE(console_->renameInput(ComType::ctMatrixVga, 2, QStringLiteral("Camera")));
    EXPECT_EQ(device_.readString(QStringLiteral("Matrix\\VGAIn"), QStringLiteral("2")),
              QStringLiteral("Camera"));
    EXPECT_EQ(console_->inputNames(ComType::ctMatrixVga).at(1), QStringLiteral("Camera"));
    // Back to the default name: stored empty, shown as the default.
    EXPECT_TRUE(console_->renameInput(ComType::ctMatrixVga, 2,
                                      MatrixPortNames::defaultInputName(ComType::ctMatrixVga, 2)));
    EXPECT_TRUE(device_.readString(QStringLiteral("Matrix\\VGAIn"), QStringLiteral("2")).isEmpty());
    EXPECT_FALSE(console_->renameOutput(ComType::ctMatrixVga, 4, QStringLiteral("x")));

    // Refused to others with the administrator text of the language chosen.
    admin_ = false;
    resourceTexts().translate([](const QString& name) {
        return name == QLatin1String("SOpNeedMgr") ? QStringLiteral("Administrators only.") : QString();
    });
    EXPECT_FALSE(console_->renameOutput(ComType::ctMatrixVga, 1, QStringLiteral("Desk")));
    EXPECT_FALSE(console_->setInputNames(ComType::ctMatrixVga, {QStringLiteral("a")}));
    resourceTexts().reset();
    EXPECT_EQ(errors_, QStringList(2, QStringLiteral("Administrators only.")));
    EXPECT_EQ(console_->outputNames(ComType::ctMatrixVga).at(0), QStringLiteral("输出1"));
}

// A port without a name of the installer's shows its default name in the language chosen now
// (a caption made after a switch to English names "VGA matrix input 3", not the Chinese name
// read before the switch); a name the installer gave stays as given in every language, and
// default names are stored empty whichever language showed them.
TEST_F(MatrixConsoleTest, DefaultPortNamesFollowTheLanguage) {
    sets_[ComType::ctMatrixVga2] = set(QStringLiteral("Korvane"), 2, 1);
    device_.writeString(QStringLiteral("Matrix\\VGAIn"), QStringLiteral("2"), QStringLiteral("Camera"));
    // A stored name equal to its default name is the default name.
    device_.writeString(QStringLiteral("Matrix\\VGAIn"), QStringLiteral("4"), QStringLiteral("VGA矩阵输入4"));
    console_->reload();
    const auto english = [](const QString& name) -> QString {
        if (name == QLatin1String("SMatrixInputName"))
            return QStringLiteral("%s input %d");
        if (name == QLatin1String("SMatrixVGAName"))
            return QStringLiteral("VGA matrix");
        if (name == QLatin1String("SMatrixVGA2Name"))
            return QStringLiteral("VGA front matrix");
        if (name == QLatin1String("SOutputChl"))
            return QStringLiteral("Output %d");
        return {};
    };
    const struct {
        bool english;
        ComType kind;
        QStringList inputs;
        QStringList outputs;
    } cases[] = {
        {false, ComType::ctMatrixVga,
         {QStringLiteral("VGA矩阵输入1"), QStringLiteral("Camera"), QStringLiteral("VGA矩阵输入3"),
          QStringLiteral("VGA矩阵输入4")},
         {QStringLiteral("输出1"), QStringLiteral("输出2"), QStringLiteral("输出3")}},
        {true, ComType::ctMatrixVga,
         {QStringLiteral("VGA matrix input 1"), QStringLiteral("Camera"),
          QStringLiteral("VGA matrix input 3"), QStringLiteral("VGA matrix input 4")},
         {QStringLiteral("Output 1"), QStringLiteral("Output 2"), QStringLiteral("Output 3")}},
        {true, ComType::ctMatrixVga2,
         {QStringLiteral("VGA front matrix input 1"), QStringLiteral("VGA front matrix input 2")},
         {QStringLiteral("Output 1")}},
        {false, ComType::ctMatrixVga,
         {QStringLiteral("VGA矩阵输入1"), QStringLiteral("Camera"), QStringLiteral("VGA矩阵输入3"),
          QStringLiteral("VGA矩阵输入4")},
         {QStringLiteral("输出1"), QStringLiteral("输出2"), QStringLiteral("输出3")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english ? "English" : "Chinese");
        if (c.english)
            resourceTexts().translate(english);
        else
            resourceTexts().reset();
        EXPECT_EQ(console_->inputNames(c.kind), c.inputs);
        EXPECT_EQ(console_->outputNames(c.kind), c.outputs);
    }

    // Renamed in English: a default name (or none) is the default name in either language.
    resourceTexts().translate(english);
    EXPECT_TRUE(console_->renameInput(ComType::ctMatrixVga, 2, QStringLiteral("VGA matrix input 2")));
    EXPECT_TRUE(console_->renameInput(ComType::ctMatrixVga, 3, QStringLiteral("Desk")));
    EXPECT_TRUE(console_->setInputNames(
        ComType::ctMatrixVga2, {QStringLiteral("VGA front matrix input 1"), QStringLiteral("Door")}));
    resourceTexts().reset();
    EXPECT_EQ(console_->inputNames(ComType::ctMatrixVga),
              (QStringList{QStringLiteral("VGA矩阵输入1"), QStringLiteral("VGA矩阵输入2"),
                           QStringLiteral("Desk"), QStringLiteral("VGA矩阵输入4")}));
    EXPECT_EQ(console_->inputNames(ComType::ctMatrixVga2),
              (QStringList{QStringLiteral("VGA前置矩阵输入1"), QStringLiteral("Door")}));
    for (const char* port : {"1", "2", "4"})
        EXPECT_TRUE(device_.readString(QStringLiteral("Matrix\\VGAIn"), QLatin1String(port)).isEmpty())
            << port;
    EXPECT_EQ(device_.readString(QStringLiteral("Matrix\\VGA2In"), QStringLiteral("1")), QString());
    EXPECT_EQ(device_.readString(QStringLiteral("Matrix\\VGA2In"), QStringLiteral("2")),
              QStringLiteral("Door"));
}

TEST_F(MatrixConsoleTest, CascadeLinks) {
    sets_[ComType::ctMatrixVga2] = set(QStringLiteral("Korvane"), 8, 8);
    sets_[ComType::ctMatrixVga2].link = QStringLiteral("3=7,x=2,4=0,5=9");
    device_.writeInteger(QStringLiteral("MatrixStatus\\VGA2In"), QStringLiteral("5"), 6);
    console_->reload();
    const QList<MatrixLinkStatus> links = console_->links(ComType::ctMatrixVga2);
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].linkNo, 7);
    EXPECT_EQ(links[0].linkState, 3);
    EXPECT_EQ(links[0].linkTarget, 0);
    EXPECT_EQ(links[1].linkTarget, 6);
    EXPECT_TRUE(console_->isPortListed(ComType::ctMatrixVga, 9));
    EXPECT_TRUE(console_->isPortListed(ComType::ctMatrixVga2, 7));
    EXPECT_FALSE(console_->isPortListed(ComType::ctMatrixVga, 3));

    console_->recordSwitch(ComType::ctMatrixVga2, 2, 3);
    EXPECT_EQ(console_->links(ComType::ctMatrixVga2)[0].linkTarget, 2);
    EXPECT_EQ(device_.readInteger(QStringLiteral("MatrixStatus\\VGA2In"), QStringLiteral("3"), 0),
              2);

    sets_[ComType::ctMatrixVga].valid = false;  // the pair is no longer in use
    EXPECT_FALSE(console_->isPortListed(ComType::ctMatrixVga2, 7));
}

TEST_F(MatrixConsoleTest, SwitchCodes) {
    struct Case {
        ComType kind;
        bool av;
        quint8 code;
    } cases[] = {
        {ComType::ctMatrixVga, false, 0xA0},   {ComType::ctMatrixVga, true, 0xA3},
        {ComType::ctMatrixVideo2, true, 0xA4}, {ComType::ctMatrixDVI, true, 0xA6},
        {ComType::ctMatrixHDMI, true, 0xB0},   {ComType::ctMatrixSDI, false, 0xB2},
        {ComType::ctMatrixAudio, true, 0xA2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matrixSwitchCode(c.kind, c.av), c.code) << toIndex(c.kind) << c.av;
}

TEST_F(MatrixConsoleTest, RouteReportsWhyNothingWasSent) {
    EXPECT_FALSE(console_->route(ComType::ctMatrixVga, 1, 2));  // no driver yet
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_EQ(errors_[0], QStringLiteral("no driver"));
    console_->reloadDrivers();
    EXPECT_TRUE(console_->route(ComType::ctMatrixVga, 3, 2));
    ASSERT_EQ(port_.sent.size(), 1u);
    EXPECT_EQ(port_.sent[0].second, matrixRegistry()
                                        .create(QStringLiteral("Korvane"))
                                        ->getSwitchCmd(1, 0xA0, {3, 0, 2, 1})
                                        .bytes);
}

// A protocol's refusal reaches the error box in the console's language, never as a
// built-in English text.
TEST_F(MatrixConsoleTest, RefusalsAreShownInTheConsolesLanguage) {
    sets_[ComType::ctMatrixVga] = set(QStringLiteral("MCON"), 300, 4);
    console_->reloadDrivers();
    errors_.clear();
    EXPECT_FALSE(console_->route(ComType::ctMatrixVga, 300, 2));  // one byte per input
    EXPECT_TRUE(port_.sent.empty());
    const std::map<QString, QString> english = {
        {QStringLiteral("SMatrixValueRangeFmt"),
         QStringLiteral("%s %d does not fit the command (%d..%d).")},
        {QStringLiteral("SMatrixValueInput"), QStringLiteral("Input")},
    };
    resourceTexts().translate([&english](const QString& name) {
        const auto it = english.find(name);
        return it == english.end() ? QString() : it->second;
    });
    EXPECT_FALSE(console_->route(ComType::ctMatrixVga, 300, 2));
    resourceTexts().reset();
    EXPECT_EQ(errors_,
              (QStringList{QStringLiteral("输入 300 超出命令的范围（0..255）。"),
                           QStringLiteral("Input 300 does not fit the command (0..255).")}));
}

TEST_F(MatrixConsoleTest, BatchSwitchSplitsByCommandSize) {
    // A script protocol taking 16 switches per command; 20 routes make two commands.
    console_->reloadDrivers();
    std::vector<int> in(20, 5);
    std::vector<int> out;
    for (int i = 1; i <= 20; ++i)
        out.push_back(i);
    EXPECT_TRUE(console_->batchSwitch(ComType::ctMatrixVga, in, out));
    EXPECT_EQ(port_.sent.size(), 20u);  // the basic protocol switches one route per command

    MatrixScript s;
    s.idStr = QStringLiteral("multi");
    s.maxSwitchsPerCmd = 16;
    s.script =
        QStringLiteral("Matrix.SetRetCode('n' + Matrix.Count() + ':' + Matrix.OutPorts(0));");
    setMatrixObj(ComType::ctMatrixVga, std::make_unique<ScriptMatrix>(s));
    port_.sent.clear();
    EXPECT_TRUE(console_->batchSwitch(ComType::ctMatrixVga, in, out));
    ASSERT_TRUE(answered([this] { return port_.sent.size() == 2u; }));
    EXPECT_EQ(port_.sent[0].second, QByteArray("n16:1"));
    EXPECT_EQ(port_.sent[1].second, QByteArray("n4:17"));

    // Multi-switch commands carry inputs raised by the link's first input port; every route
    // is told with the input as the operator numbers it, as single switches tell theirs.
    sets_[ComType::ctMatrixVga].comSet.portStart = 100;
    s.script = QStringLiteral("Matrix.SetRetCode(Matrix.InPorts(0) + '>' + Matrix.OutPorts(0));");
    setMatrixObj(ComType::ctMatrixVga, std::make_unique<ScriptMatrix>(s));
    QStringList told;
    QObject::connect(console_.get(), &MatrixConsole::switched, [&told](ComType k, int i, int o) {
        told << QStringLiteral("%1:%2>%3").arg(toIndex(k)).arg(i).arg(o);
    });
    port_.sent.clear();
    EXPECT_TRUE(console_->batchSwitch(ComType::ctMatrixVga, in, out));
    ASSERT_TRUE(answered([this] { return port_.sent.size() == 2u; }));
    EXPECT_EQ(port_.sent[0].second, QByteArray("105>1"));
    EXPECT_EQ(port_.sent[1].second, QByteArray("105>17"));
    ASSERT_EQ(told.size(), 20);
    EXPECT_EQ(told.front(), QStringLiteral("1:5>1"));
    EXPECT_EQ(told.back(), QStringLiteral("1:5>20"));
    // A refused command tells nothing, sends nothing, and the operator hears of it once.
    s.script = QStringLiteral("throw new Error('no');");
    setMatrixObj(ComType::ctMatrixVga, std::make_unique<ScriptMatrix>(s));
    told.clear();
    port_.sent.clear();
    EXPECT_TRUE(console_->batchSwitch(ComType::ctMatrixVga, in, out));
    ASSERT_TRUE(answered([this] { return !console_->isBusy(); }));
    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(port_.sent.empty());
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_.first().contains(QStringLiteral("no"))) << errors_.first().toStdString();
}

TEST_F(MatrixConsoleTest, ScriptedSwitchesGoOutLaterInTheOrderAsked) {
    // The first switch's script takes longest; the window does not wait for any of them.
    MatrixScript s;
    s.idStr = QStringLiteral("slow");
    s.script = QStringLiteral(
        "var end = Date.now() + (Matrix.InPort() == 11 ? 300 : 0); while (Date.now() < end) {}"
        "Matrix.SetRetCode('in' + Matrix.InPort() + '>' + Matrix.OutPort());");
    setMatrixObj(ComType::ctMatrixVga, std::make_unique<ScriptMatrix>(s));
    sets_[ComType::ctMatrixVga].comSet.portStart = 10;
    std::vector<bool> busy;
    QObject::connect(console_.get(), &MatrixConsole::busyChanged,
                     [&busy](bool b) { busy.push_back(b); });
    QStringList told;
    QObject::connect(console_.get(), &MatrixConsole::switched, [&told](ComType, int i, int o) {
        told << QStringLiteral("%1>%2").arg(i).arg(o);
    });
    for (int input = 1; input <= 3; ++input)
        EXPECT_TRUE(console_->route(ComType::ctMatrixVga, input, 2));
    EXPECT_TRUE(port_.sent.empty());
    EXPECT_TRUE(console_->isBusy());
    ASSERT_TRUE(answered([this] { return port_.sent.size() == 3u; }));
    EXPECT_EQ(port_.sent[0].second, QByteArray("in11>2"));
    EXPECT_EQ(port_.sent[1].second, QByteArray("in12>2"));
    EXPECT_EQ(port_.sent[2].second, QByteArray("in13>2"));
    EXPECT_EQ(told,
              (QStringList{QStringLiteral("1>2"), QStringLiteral("2>2"), QStringLiteral("3>2")}));
    EXPECT_FALSE(console_->isBusy());
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_TRUE(errors_.isEmpty());

    // A run that fails sends nothing; the operator is told why.
    s.script = QStringLiteral("Matrix.SetRetCode('x'); throw 'stop';");
    setMatrixObj(ComType::ctMatrixVga, std::make_unique<ScriptMatrix>(s));
    port_.sent.clear();
    EXPECT_TRUE(console_->route(ComType::ctMatrixVga, 1, 2));
    ASSERT_TRUE(answered([this] { return !errors_.isEmpty(); }));
    EXPECT_TRUE(errors_.first().contains(QStringLiteral("stop"))) << errors_.first().toStdString();
    EXPECT_TRUE(port_.sent.empty());

    // Switches still waiting when the drivers go are told as not sent.
    s.script = QStringLiteral("Matrix.SetRetCode('late');");
    setMatrixObj(ComType::ctMatrixVga, std::make_unique<ScriptMatrix>(s));
    errors_.clear();
    EXPECT_TRUE(console_->route(ComType::ctMatrixVga, 1, 2));
    freeMatrixDrivers();
    ASSERT_TRUE(answered([this] { return !console_->isBusy(); }));
    EXPECT_TRUE(port_.sent.empty());
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_.first().contains(QStringLiteral("slow"))) << errors_.first().toStdString();
}

TEST_F(MatrixConsoleTest, KeypadFromTheFirstKeyDriverWithStoredParameters) {
    console_->reloadDrivers();
    EXPECT_EQ(console_->buildKeypad(), nullptr);
    sets_[ComType::ctMatrixVideo] = set(QStringLiteral("Merrowick"), 16, 16);
    console_->reloadDrivers();
    ASSERT_EQ(console_->keypadKind(), ComType::ctMatrixVideo);
    config_.writeInteger(QStringLiteral("RemoteCtrlParams"), QStringLiteral("Data"), 42);
    std::unique_ptr<RemoteCtrl> keypad = console_->buildKeypad();
    ASSERT_NE(keypad, nullptr);
    RemoteParam* data = keypad->findParam(QStringLiteral("Data"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->value, 42);
    console_->setParam(*data, 7);
    EXPECT_EQ(config_.readInteger(QStringLiteral("RemoteCtrlParams"), QStringLiteral("Data"), 0),
              7);

    // The first key of the first row: pressed, released, clicked.
    const RemoteKey* key = dynamic_cast<const RemoteKey*>(keypad->getRow(0)->getItem(0));
    ASSERT_NE(key, nullptr);
    for (int action : {0, 1, 2})
        console_->sendKey(*keypad, *key, action);
    ASSERT_EQ(port_.sent.size(), 2u);  // a click sends nothing of its own
    EXPECT_TRUE(port_.sent[0].second.endsWith(",1\r") || port_.sent[0].second.endsWith(",7\r"));
    EXPECT_TRUE(port_.sent[1].second.endsWith(",0\r"));
    EXPECT_EQ(port_.sent[0].first, ComType::ctMatrixVideo);
}

TEST_F(MatrixConsoleTest, KeysArrivingWhileAKeyIsSentFollowItInOrder) {
    sets_[ComType::ctMatrixVideo] = set(QStringLiteral("Merrowick"), 16, 16);
    console_->reloadDrivers();
    std::unique_ptr<RemoteCtrl> keypad = console_->buildKeypad();
    ASSERT_NE(keypad, nullptr);
    const auto* first = dynamic_cast<const RemoteKey*>(keypad->getRow(0)->getItem(0));
    const auto* second = dynamic_cast<const RemoteKey*>(keypad->getRow(0)->getItem(2));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    std::vector<bool> busy;
    QObject::connect(console_.get(), &MatrixConsole::busyChanged,
                     [&busy](bool b) { busy.push_back(b); });
    // While the press of the first key is still being sent, it is released and the next key
    // pressed: both follow it, and the window shows it is busy until the last went out.
    port_.later = true;
    EXPECT_TRUE(console_->sendKey(*keypad, *first, 0));
    EXPECT_TRUE(console_->isBusy());
    EXPECT_TRUE(console_->sendKey(*keypad, *first, 1));
    EXPECT_TRUE(console_->sendKey(*keypad, *second, 0));
    ASSERT_EQ(port_.sent.size(), 3u);
    CmdList expected;
    for (const auto& [key, action] :
         {std::pair{first, 0}, std::pair{first, 1}, std::pair{second, 0}})
        ASSERT_TRUE(matrixDriver(ComType::ctMatrixVideo)
                        ->addRemoteKeyCmds(quint8(sets_[ComType::ctMatrixVideo].devAddr), 0,
                                           *keypad, *key, quint8(action), expected)
                        .ok());
    ASSERT_EQ(expected.count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(port_.sent[size_t(i)].second, expected.getCmd(i)) << i;
    port_.release();
    EXPECT_FALSE(console_->isBusy());
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    // Later keys go out at once again.
    port_.later = false;
    EXPECT_TRUE(console_->sendKey(*keypad, *second, 1));
    EXPECT_EQ(port_.sent.size(), 4u);
}

// A key pressed twice quickly (the second press arrives as a double click) sends a key-down
// and a key-up for each press: CAM, 1, 1, ENT routes camera 11, not camera 1.
TEST_F(MatrixConsoleTest, EveryPressOfAKeypadButtonSendsItsKeyDown) {
    sets_[ComType::ctMatrixVideo] = set(QStringLiteral("Merrowick"), 16, 16);
    console_->reloadDrivers();
    MatrixKeypadPanel panel(*console_);
    panel.resize(400, 600);
    panel.rebuild();
    ASSERT_TRUE(panel.hasKeypad());
    const auto* key = dynamic_cast<const RemoteKey*>(panel.keypad()->getRow(0)->getItem(0));
    ASSERT_NE(key, nullptr);
    auto* button = panel.findChild<QPushButton*>(QStringLiteral("btnKey%1").arg(key->keyCode));
    ASSERT_NE(button, nullptr);
    const std::vector<QByteArray> downUp =
        keyDownUp(sets_[ComType::ctMatrixVideo], *panel.keypad(), *key);
    ASSERT_NE(downUp[0], downUp[1]);
    // What the window system delivers for two presses 100 ms apart.
    const QPoint at = button->rect().center();
    QTest::mousePress(button, Qt::LeftButton, {}, at);
    QTest::mouseRelease(button, Qt::LeftButton, {}, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), button->mapToGlobal(QPointF(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &twice);
    QTest::mouseRelease(button, Qt::LeftButton, {}, at);
    EXPECT_EQ(sentBytes(),
              (std::vector<QByteArray>{downUp[0], downUp[1], downUp[0], downUp[1]}));
}

// Every key of the keypad, pressed with the mouse, with Space on the key or with its
// shortcut, sends its key-down and then its key-up: a keyboard-only operator drives the
// matrix as a mouse does.
TEST_F(MatrixConsoleTest, EveryKeypadKeySendsDownAndUpByMouseSpaceAndShortcut) {
    sets_[ComType::ctMatrixVideo] = set(QStringLiteral("Merrowick"), 16, 16);
    console_->reloadDrivers();
    MatrixKeypadPanel panel(*console_);
    panel.resize(400, 600);
    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    panel.rebuild();
    ASSERT_TRUE(panel.hasKeypad());
    enum class Way { Mouse, Space, Shortcut };
    int keys = 0;
    int shortcuts = 0;
    for (int r = 0; r < panel.keypad()->count(); ++r) {
        for (int i = 0; i < panel.keypad()->getRow(r)->count(); ++i) {
            const auto* key =
                dynamic_cast<const RemoteKey*>(panel.keypad()->getRow(r)->getItem(i));
            if (!key)
                continue;
            ++keys;
            const std::vector<QByteArray> expected =
                keyDownUp(sets_[ComType::ctMatrixVideo], *panel.keypad(), *key);
            for (const Way way : {Way::Mouse, Way::Space, Way::Shortcut}) {
                if (way == Way::Shortcut && key->shortCut.isEmpty())
                    continue;
                SCOPED_TRACE(::testing::Message()
                             << key->caption.toStdString() << " by " << int(way));
                auto* button =
                    panel.findChild<QPushButton*>(QStringLiteral("btnKey%1").arg(key->keyCode));
                ASSERT_NE(button, nullptr);
                port_.sent.clear();
                switch (way) {
                    case Way::Mouse:
                        QTest::mouseClick(button, Qt::LeftButton);
                        break;
                    case Way::Space:
                        QTest::keyClick(button, Qt::Key_Space);
                        break;
                    case Way::Shortcut: {
                        ++shortcuts;
                        const QKeyCombination combo = key->shortCut[0];
                        QTest::keyClick(&panel, combo.key(), combo.keyboardModifiers());
                        break;
                    }
                }
                // A shortcut lets the key come up a moment later, as the button shows it.
                EXPECT_TRUE(
                    vx::test::pumpUntil([&] { return port_.sent.size() >= expected.size(); }, 5000));
                EXPECT_EQ(sentBytes(), expected);
            }
        }
    }
    EXPECT_GT(keys, 10);
    EXPECT_GT(shortcuts, 10);
}

TEST_F(MatrixConsoleTest, FailuresAnsweredLaterAreToldOnceAndNotAfterTheConsoleWent) {
    console_->reloadDrivers();
    port_.later = true;
    port_.failSends = true;
    // A single route, then a batch of three: each told once the device link gave up.
    EXPECT_TRUE(console_->route(ComType::ctMatrixVga, 1, 2));
    const std::vector<int> in{1, 2, 3};
    const std::vector<int> out{1, 2, 3};
    EXPECT_TRUE(console_->batchSwitch(ComType::ctMatrixVga, in, out));
    EXPECT_TRUE(errors_.isEmpty());
    EXPECT_EQ(port_.sent.size(), 4u);
    port_.release();
    EXPECT_EQ(errors_, (QStringList{QStringLiteral("矩阵切换命令发送失败！"),
                                    QStringLiteral("矩阵切换命令发送失败！")}));
    // A console that goes while its switch is under way hears nothing more of it.
    errors_.clear();
    EXPECT_TRUE(console_->route(ComType::ctMatrixVga, 3, 3));
    console_.reset();
    port_.release();
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(MatrixConsoleTest, OnlyAKeyDrivenMatrixGetsItsOutputSelected) {
    sets_[ComType::ctMatrixVideo] = set(QStringLiteral("Merrowick"), 16, 16);
    sets_[ComType::ctMatrixVideo].devAddr = 2;
    console_->reloadDrivers();
    CmdList expected;
    ASSERT_TRUE(matrixDriver(ComType::ctMatrixVideo)->addSelectOutputCmds(2, 0, 5, expected).ok());
    ASSERT_GT(expected.count(), 0);
    EXPECT_TRUE(console_->selectOutput(ComType::ctMatrixVideo, 5));
    ASSERT_EQ(port_.sent.size(), size_t(expected.count()));
    for (int i = 0; i < expected.count(); ++i) {
        EXPECT_EQ(port_.sent[size_t(i)].first, ComType::ctMatrixVideo);
        EXPECT_EQ(port_.sent[size_t(i)].second, expected.getCmd(i)) << i;
    }
    // A matrix switched by route commands, a kind without a driver, no output: nothing.
    port_.sent.clear();
    EXPECT_FALSE(console_->selectOutput(ComType::ctMatrixVga, 5));
    EXPECT_FALSE(console_->selectOutput(ComType::ctMatrixSDI, 5));
    EXPECT_FALSE(console_->selectOutput(ComType::ctMatrixVideo, 0));
    EXPECT_TRUE(port_.sent.empty());
}

TEST(MatrixKeypadLayoutTest, PanelHeightAndKeyPlaces) {
    struct Case {
        std::vector<double> rows;
        int height;
    } cases[] = {{{1, 2}, 74}, {{1, 3}, 107}, {{1}, 41}};
    for (const Case& c : cases) {
        RemoteCtrl keypad;
        for (double p : c.rows)
            keypad.addRow(4, p).addKey(1, QStringLiteral("k"), 1);
        EXPECT_EQ(keypadLayout(keypad, 168).panelHeight, c.height);
    }
    RemoteCtrl keypad;
    RemoteKeyRow& row = keypad.addRow(4, 1);
    for (int i = 1; i <= 4; ++i)
        row.addKey(i, QString::number(i), i);
    const KeypadLayout layout = keypadLayout(keypad, 168);
    std::vector<int> lefts;
    for (const KeypadPlace& p : layout.places) {
        lefts.push_back(p.left);
        EXPECT_EQ(p.width, 32);
        EXPECT_EQ(p.top, 8);
    }
    EXPECT_EQ(lefts, (std::vector<int>{8, 48, 88, 128}));
}

TEST_F(MatrixConsoleTest, PanelsSwitchAndRenameThroughTheConsole) {
    console_->reloadDrivers();
    console_->reload();
    MatrixCtrlPanel ctrl(*console_);
    ASSERT_EQ(ctrl.kinds()->count(), 1);
    ctrl.inputs()->setCurrentIndex(2);
    ctrl.outputs()->setCurrentIndex(1);
    EXPECT_TRUE(ctrl.switchToOutput());
    ASSERT_EQ(port_.sent.size(), 1u);

    std::vector<std::pair<ComType, int>> switched;
    MatrixInputPanel::Hooks hooks;
    hooks.switchInput = [&](ComType k, int n) { switched.emplace_back(k, n); };
    hooks.showIndex = true;
    MatrixInputPanel input(*console_, hooks);
    ASSERT_EQ(input.tree()->topLevelItemCount(), 4);
    EXPECT_TRUE(input.tree()->topLevelItem(0)->text(0).startsWith(QStringLiteral("1.")));
    input.tree()->setCurrentItem(input.tree()->topLevelItem(3));
    input.activate();
    EXPECT_EQ(switched, (std::vector<std::pair<ComType, int>>{{ComType::ctMatrixVga, 4}}));

    // A rename reaches every panel.
    console_->renameInput(ComType::ctMatrixVga, 4, QStringLiteral("Door"));
    EXPECT_EQ(input.tree()->topLevelItem(3)->text(0), QStringLiteral("4.Door"));
    EXPECT_EQ(ctrl.inputs()->itemText(3), QStringLiteral("Door"));
}

// --- Custom command buttons ------------------------------------------------------------------

TEST(CustomCommandsTest, FileButtonsAndSending) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserCustom.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "[Custom]\r\nVisible=1\r\nColumn=5\r\n"
        "[custom]\r\nCmd=x\r\n"
        "[Lights on]\r\nCmd=On\r\nDelay=5\r\nCount=3\r\nData1=AA 01\r\nData2= \r\nData3=BB\r\n"
        "[Off]\r\nCmd=Off\r\nCount=1\r\nData1=CC\r\n"
        "[Third]\r\n");
    f.close();
    const CustomPanelConfig c = readCustomCommands(path);
    EXPECT_TRUE(c.visible);
    EXPECT_EQ(c.columns, 2);
    EXPECT_EQ(c.caption, QStringLiteral("屏幕控制"));
    ASSERT_EQ(c.commands.size(), 3u);  // "custom" is the settings section in any case
    EXPECT_EQ(c.commands[0].caption, QStringLiteral("Lights on"));
    EXPECT_EQ(c.commands[0].data, (QStringList{QStringLiteral("AA 01"), QStringLiteral("BB")}));
    EXPECT_EQ(c.commands[1].delay, 100);

    FakePort port;
    CustomCommandRunner runner(port);
    EXPECT_TRUE(runner.run(c.commands, QStringLiteral("on")));
    EXPECT_EQ(port.hex, (std::vector<QByteArray>{"AA 01", "BB"}));
    EXPECT_EQ(port.pauses, (std::vector<int>{5, 5}));
    EXPECT_FALSE(runner.run(c.commands, QStringLiteral("nothing")));

    // A click while a command runs (its lines and pauses under way) sends nothing more; the
    // run ends after the pause of its last line.
    port.hex.clear();
    port.pauses.clear();
    port.later = true;
    EXPECT_TRUE(runner.send(c.commands[0]));
    EXPECT_TRUE(runner.sending());
    EXPECT_FALSE(runner.send(c.commands[1]));
    port.release();
    EXPECT_EQ(port.hex, (std::vector<QByteArray>{"AA 01", "BB"}));
    EXPECT_EQ(port.pauses, (std::vector<int>{5, 5}));
    EXPECT_FALSE(runner.sending());
    // A runner that goes mid-run sends nothing more.
    port.hex.clear();
    {
        CustomCommandRunner gone(port);
        EXPECT_TRUE(gone.send(c.commands[0]));
    }
    port.release();
    EXPECT_EQ(port.hex, (std::vector<QByteArray>{"AA 01"}));
    port.later = false;

    CustomCommandPanel panel(c, runner);
    ASSERT_EQ(panel.buttons().size(), 3);
    EXPECT_EQ(panel.buttons()[1]->geometry(), QRect(96, 12, 74, 21));
    EXPECT_EQ(panel.buttons()[2]->geometry().top(), 41);
    EXPECT_EQ(customGroupHeight(3, 2), 74);
    EXPECT_EQ(customButtonPlace(0, 1).width, 158);
}

// A command with a line longer than one send over the link carries is refused whole with the
// limit; a line that does not go out ends the run. Both are told, the run is over after them.
TEST(CustomCommandsTest, ALineOverTheLinksLimitOrNotSentIsTold) {
    CustomInfo big;
    big.caption = QStringLiteral("Big");
    big.cmd = QStringLiteral("Big");
    big.delay = 5;
    big.data = {QStringLiteral("AA 01"), QStringLiteral("AA BB CC DD EE")};
    const struct {
        const char* name;
        int limit;
        int hexResult;
        bool started;
        std::vector<QByteArray> sent;
        QString told;
    } cases[] = {
        {"over the limit", 4, 0, false, {}, customLineOverLimitText(QStringLiteral("Big"), 2, 5, 4)},
        {"at the limit", 5, 0, true, {"AA 01", "AA BB CC DD EE"}, QString()},
        {"no limit", 0, 0, true, {"AA 01", "AA BB CC DD EE"}, QString()},
        {"a line not sent", 0, -1, true, {"AA 01"}, customLineNotSentText(QStringLiteral("Big"), 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePort port;
        port.limit = c.limit;
        port.hexResult = c.hexResult;
        CustomCommandRunner runner(port);
        QStringList told;
        runner.setNotice([&told](const QString& text) { told << text; });
        EXPECT_EQ(runner.send(big), c.started);
        EXPECT_EQ(port.hex, c.sent);
        EXPECT_EQ(told, c.told.isEmpty() ? QStringList() : QStringList{c.told});
        EXPECT_FALSE(runner.sending());
        // The runner takes the next command.
        port.hexResult = 0;
        port.limit = 0;
        port.hex.clear();
        EXPECT_TRUE(runner.send(big));
        EXPECT_EQ(port.hex.size(), 2u);
    }
    // The texts name the command, the line, its size and the limit.
    const QString over = customLineOverLimitText(QStringLiteral("Big"), 2, 65536, 65507);
    EXPECT_TRUE(over.contains(QStringLiteral("Big")) && over.contains(QStringLiteral("65536")) &&
                over.contains(QStringLiteral("65507")));
}

// A line that is no hexadecimal bytes is found before any line goes out: the command is refused
// whole and told, never half sent, wherever the line stands.
TEST(CustomCommandsTest, ALineThatIsNoHexBytesRefusesTheCommandBeforeAnyLineGoesOut) {
    const struct {
        QStringList lines;
        int bad;  // the line told (0: the command goes out)
    } cases[] = {
        {{QStringLiteral("ZZ QQ 4")}, 1},
        {{QStringLiteral("AA 01"), QStringLiteral("ZZ QQ 4")}, 2},
        {{QStringLiteral("AA 01"), QStringLiteral("AA B")}, 2},    // half a byte
        {{QStringLiteral("AA 01"), QStringLiteral("0xAA")}, 2},
        {{QStringLiteral("AA 01"), QStringLiteral(" , ")}, 2},     // no byte at all
        {{QStringLiteral("aa 01"), QStringLiteral("AA,BB\tCC")}, 0},
        {{QStringLiteral("03;04 "), QStringLiteral("05-06")}, 0},  // marks between bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.join(u'|').toStdString());
        CustomInfo command;
        command.caption = QStringLiteral("Junk");
        command.cmd = QStringLiteral("Junk");
        command.data = c.lines;
        FakePort port;
        CustomCommandRunner runner(port);
        QStringList told;
        runner.setNotice([&told](const QString& text) { told << text; });
        EXPECT_EQ(runner.send(command), c.bad == 0);
        if (c.bad == 0) {
            EXPECT_EQ(port.hex.size(), size_t(c.lines.size()));
            EXPECT_TRUE(told.isEmpty());
        } else {
            EXPECT_TRUE(port.hex.empty());
            EXPECT_EQ(told, QStringList{customLineNotHexText(QStringLiteral("Junk"), c.bad)});
        }
    }
    EXPECT_EQ(customLineNotHexText(QStringLiteral("Junk"), 2),
              QStringLiteral("自定义命令“Junk”第 2 行不是十六进制字节（两个十六进制字符一个字节，用空格分开），整条命令没有发送。"));
}

// The pause after each line is what the file says within 0..10 s: a huge Delay (or a negative
// one) no longer holds every custom button until it ends.
TEST(CustomCommandsTest, ThePauseAfterALineIsBounded) {
    const struct {
        int delay;
        int paused;
    } cases[] = {{100, 100},  {0, 0},     {-1, 0},    {30000, CustomCommandRunner::kMaxLineDelayMs},
                 {2147483647, CustomCommandRunner::kMaxLineDelayMs}, {10000, 10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay);
        CustomInfo command;
        command.caption = QStringLiteral("Slow");
        command.cmd = QStringLiteral("Slow");
        command.delay = c.delay;
        command.data = {QStringLiteral("AA"), QStringLiteral("BB")};
        FakePort port;
        CustomCommandRunner runner(port);
        ASSERT_TRUE(runner.send(command));
        EXPECT_EQ(port.pauses, (std::vector<int>{c.paused, c.paused}));
    }
}

// A press while another command still goes out is told (which one runs, at which line) and
// sends nothing; the run's end says whether every line went out, once its last line did.
TEST(CustomCommandsTest, APressDuringARunIsToldAndARunsEndIsReported) {
    CustomInfo first;
    first.caption = QStringLiteral("全部开屏");
    first.cmd = QStringLiteral("On");
    first.delay = 5;
    first.data = {QStringLiteral("AA 01"), QStringLiteral("AA 02"), QStringLiteral("AA 03")};
    CustomInfo second = first;
    second.caption = QStringLiteral("全部关屏");
    second.data = {QStringLiteral("BB")};
    for (const int hexResult : {0, -1}) {
        SCOPED_TRACE(hexResult);
        FakePort port;
        port.later = true;
        port.hexResult = hexResult;
        CustomCommandRunner runner(port);
        QStringList told;
        runner.setNotice([&told](const QString& text) { told << text; });
        std::optional<bool> ended;
        ASSERT_TRUE(runner.send(first, [&ended](bool all) { ended = all; }));
        EXPECT_FALSE(runner.send(second));
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told[0], customCommandBusyText(QStringLiteral("全部关屏"),
                                                 QStringLiteral("全部开屏"), 1, 3));
        EXPECT_EQ(told[0], QStringLiteral("自定义命令“全部关屏”没有发送：命令“全部开屏”还在发送"
                                          "（第 1 行，共 3 行），请稍后再按。"));
        EXPECT_FALSE(ended);
        port.release();
        ASSERT_TRUE(ended);
        EXPECT_EQ(*ended, hexResult == 0);
        EXPECT_EQ(port.hex.size(), hexResult == 0 ? 3u : 1u);
        EXPECT_FALSE(runner.sending());
        EXPECT_TRUE(runner.send(second));
    }
}

// The lines a command has are those its section holds up to its Count, in number order:
// a huge Count reads at once, lines past the Count and keys that only look like lines are
// left out.
TEST(CustomCommandsTest, LinesAreTheSectionsOwnUpToItsCount) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserCustom.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Custom]\r\nVisible=1\r\n"
            "[Huge]\r\nCmd=Huge\r\nCount=2147483647\r\nData2=BB\r\nData1=AA\r\n"
            "[Sparse]\r\nCmd=Sparse\r\nCount=10\r\nData10=CC\r\nData11=DD\r\nData01=EE\r\n"
            "Data+3=FF\r\nData0=00\r\nData3=11\r\n");
    f.close();
    const CustomPanelConfig c = readCustomCommands(path);
    ASSERT_EQ(c.commands.size(), 2u);
    EXPECT_EQ(c.commands[0].data, (QStringList{QStringLiteral("AA"), QStringLiteral("BB")}));
    EXPECT_EQ(c.commands[1].data, (QStringList{QStringLiteral("11"), QStringLiteral("CC")}));
}

TEST(CustomCommandsTest, MissingFileHidesTheGroup) {
    const CustomPanelConfig c = readCustomCommands(QStringLiteral("/nonexistent/UserCustom.ini"));
    EXPECT_FALSE(c.visible);
    EXPECT_TRUE(c.commands.empty());
}

}  // namespace

namespace {

TEST(MatrixLoginDefaultsTest, KeptInTheScrambledSettingsFile) {
    vx::test::TempDataRoot root;
    const QString path = root.file(QStringLiteral("Config/Config.ini"));
    {
        EncryptIniFile file(path, false);
        file.writeString(QStringLiteral("MatrixLogin"), QStringLiteral("MS750Password"),
                         QStringLiteral("12345"));
        const MatrixLoginDefaults d = readMatrixLoginDefaults(file);
        EXPECT_EQ(d.ms750Password, QStringLiteral("12345"));
        EXPECT_EQ(d.panasonicPassword, MatrixLoginDefaults().panasonicPassword);
        // The defaults now stand in the file, which is not stored in clear.
        EXPECT_TRUE(
            file.valueExists(QStringLiteral("MatrixLogin"), QStringLiteral("PanasonicUser")));
        file.updateFile();
    }
    EXPECT_FALSE(root.read(QStringLiteral("Config/Config.ini")).contains("12345"));
    EncryptIniFile again(path, false);
    EXPECT_EQ(readMatrixLoginDefaults(again).ms750Password, QStringLiteral("12345"));
}

}  // namespace
