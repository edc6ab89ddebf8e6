// User-written matrix protocols: the "Matrix" object a script sees, the bytes a run yields,
// the failures that must send nothing (script errors, runaway scripts, languages other than
// JavaScript), and the protocol list that joins registered classes and scripts.

#include "drivers/matrix/script_matrix.h"
#include "drivers/matrix/matrix_protocols.h"
#include "drivers/matrix/matrix_registry.h"
#include "foundation/config/code_map.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QTest>

using namespace vx;
using namespace vx::matrix;

namespace {

MatrixScript makeScript(const QString& text, const QString& id = QStringLiteral("S1"),
                        const QString& vendor = QStringLiteral("Acme")) {
    MatrixScript s;
    s.idStr = id;
    s.factroy = vendor;
    s.script = text;
    return s;
}

QByteArray bytesOf(const MatrixCmd& cmd) {
    EXPECT_TRUE(cmd.ok()) << cmd.error.toStdString();
    return cmd.bytes;
}

// A script that writes what it sees of the request as text.
const char* kEcho =
    "var s = Matrix.Cmd() + '|' + Matrix.Mode() + '|' + Matrix.DevAddr() + '|' +"
    " Matrix.Count() + '|' + Matrix.SceneId() + '|' + Matrix.Enabled() + '|' + Matrix.Factory();"
    "for (var i = 0; i <= Matrix.Count(); i++) s += '|' + Matrix.InPorts(i) + '>' +"
    " Matrix.OutPorts(i);"
    "Matrix.SetRetCode(s);";

TEST(ScriptMatrixTest, ScriptSeesTheRequest) {
    const ScriptMatrix driver(makeScript(QString::fromLatin1(kEcho)));
    const std::vector<int> in{3, 4, 5};
    const std::vector<int> out{7, 8, 9};
    struct Case {
        const char* what;
        MatrixCmd cmd;
        const char* expected;
    } cases[] = {
        {"switch", driver.getSwitchCmd(2, 0xA1, MatrixRoute{3, 0, 7, 1}),
         "switch|VIDEO|2|1|0|true|Acme|3>7|0>0"},
        {"multi-switch of elements 1..2", driver.getMultiSwitchCmd(1, 0xA0, in, out, 1, 2),
         "switch|VGA|1|2|0|true|Acme|4>8|5>9|0>0"},
        {"call", driver.getCallSceneCmd(1, 6, 0xA5), "call|DVI|1|0|6|false|Acme|0>0"},
        {"save", driver.getSaveSceneCmd(1, 9, 0xA2), "save|AUDIO|1|0|9|false|Acme|0>0"},
        {"HDMI is seen as VGA", driver.getSwitchCmd(1, 176, MatrixRoute{1, 0, 2, 1}),
         "switch|VGA|1|1|0|true|Acme|1>2|0>0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bytesOf(c.cmd), QByteArray(c.expected)) << c.what;
}

TEST(ScriptMatrixTest, ResultBytes) {
    struct Case {
        const char* what;
        const char* script;
        QByteArray expected;
    } cases[] = {
        {"text of a switch",
         "if (Matrix.Cmd() == 'switch') Matrix.SetRetCode(Matrix.InPort() + ',' +"
         " Matrix.OutPort() + '\\r');",
         "3,7\r"},
        {"bytes by index, above 7F unchanged",
         "Matrix.SetRetLen(3); Matrix.SetRetByte(0, 0xAA); Matrix.SetRetByte(1, 1);"
         " Matrix.SetRetByte(2, 0x55);",
         QByteArray("\xAA\x01\x55", 3)},
        {"hex text: blank and x dropped, odd last digit dropped", "Matrix.SetRetHex('aa 0x1F');",
         QByteArray("\xAA\x01", 2)},
        {"a pair holding a dot is 0", "Matrix.SetRetHex('1.22');", QByteArray("\x00\x22", 2)},
        {"added bytes are zero", "Matrix.SetRetLen(2); Matrix.SetRetByte(1, 7);",
         QByteArray("\x00\x07", 2)},
        {"setters outside the result are ignored",
         "Matrix.SetRetLen(1); Matrix.SetRetByte(5, 1); Matrix.SetRetChar(-1, 'A');"
         " Matrix.SetRetChar(0, 'Z'); Matrix.SetRetLen(0);",
         "Z"},
        {"getters",
         "Matrix.SetRetCode('AB'); var t = Matrix.GetRetChar(1) + Matrix.GetRetByte(0) +"
         " '/' + Matrix.GetRetByte(9) + '/' + Matrix.GetRetChar(9) + Matrix.GetRetLen();"
         " Matrix.SetRetCode(t);",
         "B65/0/2"},
        {"no result: empty command", "var x = 1;", ""},
        {"the longest result allowed", "Matrix.SetRetLen(65536); Matrix.SetRetByte(65535, 9);",
         QByteArray(65535, '\0') + '\x09'},
    };
    for (const Case& c : cases) {
        const ScriptMatrix driver(makeScript(QString::fromLatin1(c.script)));
        EXPECT_EQ(bytesOf(driver.getSwitchCmd(1, 0xA0, MatrixRoute{3, 0, 7, 1})), c.expected)
            << c.what;
    }
}

TEST(ScriptMatrixTest, FailedRunsRefuseAndSendNothing) {
    // Only the runaway script meets its time limit; the others end well before theirs.
    constexpr int kShort = 300;
    constexpr int kAmple = MatrixScriptRunner::kDefaultTimeLimitMs;
    struct Case {
        const char* what;
        const char* script;
        const char* language;
        const char* errorPart;
        int timeLimitMs = kAmple;
    } cases[] = {
        {"error after bytes were set", "Matrix.SetRetCode('half'); undefinedFunction();",
         "JavaScript", "第 1 行"},
        {"a thrown text, with its line", "Matrix.SetRetCode('x');\nthrow 'stop';", "JavaScript",
         "第 2 行出错: stop"},
        {"syntax error", "Matrix.SetRetCode('x'", "JavaScript", "出错"},
        {"VBScript", "Matrix.SetRetCode \"1\"", "VBScript", "VBScript"},
        {"runaway script", "Matrix.SetRetCode('x'); while (true) {}", "JavaScript", "中止", kShort},
        {"the engine offers nothing but the Matrix object", "Qt.quit(); print('x');", "JavaScript",
         "出错"},
        {"a result longer than allowed", "Matrix.SetRetLen(65537);", "JavaScript", "字节"},
        {"a text longer than allowed", "Matrix.SetRetCode(new Array(65538).join('x'));",
         "JavaScript", "字节"},
        {"hexadecimal longer than allowed", "Matrix.SetRetHex(new Array(131076).join('a'));",
         "JavaScript", "字节"},
        {"a result that was too long fails the run",
         "Matrix.SetRetLen(1 << 30); Matrix.SetRetCode('ok');", "JavaScript", "字节"},
    };
    for (const Case& c : cases) {
        MatrixScript s = makeScript(QString::fromLatin1(c.script));
        s.scriptLanguage = QString::fromLatin1(c.language);
        const ScriptMatrix driver(s, c.timeLimitMs);
        const MatrixCmd cmd = driver.getSwitchCmd(1, 0xA0, MatrixRoute{1, 0, 2, 1});
        EXPECT_FALSE(cmd.ok()) << c.what;
        EXPECT_TRUE(cmd.bytes.isEmpty()) << c.what;
        EXPECT_TRUE(cmd.error.contains(QString::fromUtf8(c.errorPart)))
            << c.what << ": " << cmd.error.toStdString();
        CmdList list;
        EXPECT_FALSE(ScriptMatrix(s, c.timeLimitMs)
                         .addSwitchCmds(1, 0xA0, MatrixRoute{1, 0, 2, 1}, list)
                         .ok());
        EXPECT_EQ(list.count(), 0) << c.what;
    }
}

TEST(ScriptMatrixTest, MemoryOfARunIsBounded) {
    // Scripts that take far more memory than a command needs end at the memory limit, long
    // before their time is up, and send nothing.
    const struct {
        const char* what;
        const char* script;
        const char* errorPart;
    } cases[] = {
        // The engine refuses the buffer it cannot get: a script error.
        {"buffers",
         "var a = []; for (var i = 0; i < 100; i++) a.push(new ArrayBuffer(8 << 20));"
         " Matrix.SetRetCode('kept ' + a.length);",
         "out of memory"},
        // The host ends: the operator hears of the limit.
        {"a doubling text", "var s = 'x'; while (true) s += s;", "64 MB"},
        {"many small texts",
         "var a = []; for (var i = 0; i < 1e8; i++) a.push('t' + i); Matrix.SetRetCode('kept');",
         "64 MB"},
    };
    const ScriptLimits limits{30000, qint64{64} * 1024 * 1024};
    for (const auto& c : cases) {
        const ScriptMatrix driver(makeScript(QString::fromLatin1(c.script)), limits);
        const MatrixCmd cmd = driver.getSwitchCmd(1, 0xA0, MatrixRoute{1, 0, 2, 1});
        EXPECT_FALSE(cmd.ok()) << c.what;
        EXPECT_TRUE(cmd.bytes.isEmpty()) << c.what;
        // A sanitizer build bounds the host more coarsely: the run fails, maybe otherwise.
        if (scriptMemoryLimitIsExact()) {
            EXPECT_TRUE(cmd.error.contains(QString::fromLatin1(c.errorPart)))
                << c.what << ": " << cmd.error.toStdString();
        }
    }
}

// --- The host's start and the runs it serves -------------------------------------------------

// A host program in front of the real one: it logs every start in `starts.log` and, as a busy
// machine may, takes its time to start and to end.
class SlowHost {
public:
    SlowHost(double startSeconds, double endSeconds) {
        const QString script = dir_.filePath(QStringLiteral("host.sh"));
        QFile f(script);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        const QString host = matrixScriptHostPath();
        QString text = QStringLiteral("#!/bin/sh\necho started >> '%1'\nsleep %2\n")
                           .arg(startsLog())
                           .arg(startSeconds);
        // Without a wait after it, the host takes the shell's place, so a kill ends it.
        text += endSeconds > 0 ? QStringLiteral("'%1'\nsleep %2\n").arg(host).arg(endSeconds)
                               : QStringLiteral("exec '%1'\n").arg(host);
        f.write(text.toUtf8());
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        setMatrixScriptHostPath(script);
        previous_ = host;
    }
    ~SlowHost() { setMatrixScriptHostPath(previous_); }

    QString startsLog() const { return dir_.filePath(QStringLiteral("starts.log")); }
    int starts() const {
        QFile f(startsLog());
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// The runs of one driver that answer later, each switching input `inputs[k]` to output 1.
std::vector<MatrixResult> switchesLater(ScriptMatrix& driver, std::vector<QByteArray>& bytes,
                                        std::initializer_list<int> inputs) {
    QObject context;
    std::vector<MatrixResult> results;
    for (int input : inputs) {
        driver.addSwitchCmdsLater(1, 0xA0, MatrixRoute{input, 0, 1, 1}, &context,
                                  [&results, &bytes](const MatrixResult& r, const CmdList& list) {
                                      results.push_back(r);
                                      bytes.push_back(list.getCmd(0));
                                  });
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return results.size() == inputs.size(); }, 120000));
    return results;
}

TEST(ScriptMatrixTest, ARunsTimeCountsFromItsRequestNotFromTheHostsStartOrEnd) {
    // The host takes longer to start and to end than the run may take: a correct script
    // still goes through, whether the run is waited for or answered later.
    const SlowHost host(2.5, 2.5);
    const ScriptLimits limits{1000, ScriptLimits::kDefaultMemoryBytes};
    MatrixScript s = makeScript(QStringLiteral("Matrix.SetRetCode('ok' + Matrix.InPort());"));
    ScriptMatrix waited(s, limits);
    EXPECT_EQ(bytesOf(waited.getSwitchCmd(1, 0xA0, MatrixRoute{7, 0, 1, 1})), QByteArray("ok7"));

    ScriptMatrix later(s, limits);
    std::vector<QByteArray> bytes;
    const std::vector<MatrixResult> results = switchesLater(later, bytes, {3, 4});
    ASSERT_EQ(results.size(), 2u);
    for (const MatrixResult& r : results)
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(bytes, (std::vector<QByteArray>{"ok3", "ok4"}));
}

TEST(ScriptMatrixTest, OneHostServesADriversRunsAndAnEndedHostIsReplaced) {
    const SlowHost host(0, 0);
    const ScriptLimits limits{1000, qint64{64} * 1024 * 1024};
    ScriptMatrix driver(makeScript(QStringLiteral(
                            "if (Matrix.InPort() == 1) while (true) {}"
                            "if (Matrix.InPort() == 2) { var s = 'x'; while (true) s += s; }"
                            "Matrix.SetRetCode('in' + Matrix.InPort());")),
                        limits);
    std::vector<QByteArray> bytes;
    // Good runs, a runaway script, a good run, a script that takes all memory, a good run.
    const std::vector<MatrixResult> results = switchesLater(driver, bytes, {3, 4, 1, 5, 2, 6});
    ASSERT_EQ(results.size(), 6u);
    const struct {
        int at;
        QByteArray bytes;
    } good[] = {{0, "in3"}, {1, "in4"}, {3, "in5"}, {5, "in6"}};
    for (const auto& g : good) {
        EXPECT_TRUE(results[size_t(g.at)].ok()) << g.at << ": "
                                                << results[size_t(g.at)].error.toStdString();
        EXPECT_EQ(bytes[size_t(g.at)], g.bytes) << g.at;
    }
    EXPECT_TRUE(results[2].error.contains(QStringLiteral("运行超过 1000 毫秒，已被中止")))
        << results[2].error.toStdString();
    EXPECT_TRUE(bytes[2].isEmpty());
    EXPECT_FALSE(results[4].ok());
    EXPECT_TRUE(bytes[4].isEmpty());
    // One host for the first runs, another after the runaway one was killed and another after
    // a limit ended the memory-hungry one. Which limit that is, the reason says: the memory
    // limit, or the time limit on a machine too busy to fill the memory within the time
    // (MemoryOfARunIsBounded gives the memory limit all the time it needs). A sanitizer build
    // may also refuse the memory as a script error, its host going on.
    const QString& why = results[4].error;
    const bool memoryEnded = why.contains(QStringLiteral("64 MB"));
    const bool timeEnded = why.contains(QStringLiteral("运行超过 1000 毫秒，已被中止"));
    if (memoryEnded || timeEnded) {
        EXPECT_EQ(host.starts(), 3) << why.toStdString();
    } else {
        EXPECT_FALSE(scriptMemoryLimitIsExact()) << why.toStdString();
        EXPECT_TRUE(why.contains(QStringLiteral("行出错"))) << why.toStdString();
        EXPECT_EQ(host.starts(), 2) << why.toStdString();
    }
}

TEST(ScriptMatrixTest, LanguageNamesAndCapabilities) {
    for (const char* js : {"JavaScript", "jscript", "", " ECMAScript "})
        EXPECT_TRUE(isJavaScriptLanguage(QString::fromLatin1(js))) << js;
    for (const char* other : {"VBScript", "Python", "PerlScript"})
        EXPECT_FALSE(isJavaScriptLanguage(QString::fromLatin1(other))) << other;

    MatrixScript s = makeScript(QStringLiteral(""));
    s.defaultDelay = 350;
    s.maxSwitchsPerCmd = 16;
    const ScriptMatrix plain(s);
    EXPECT_EQ(plain.getReplyTimeout(), 350);
    EXPECT_EQ(plain.getMaxSwitchsPerCmd(), 16);
    EXPECT_FALSE(plain.supportsScene());
    s.maxSceneCount = 4;
    EXPECT_TRUE(ScriptMatrix(s).supportsScene());
}

// --- The protocol list ----------------------------------------------------------------------

class MatrixProtocolListTest : public ::testing::Test {
protected:
    // Writes the scripts as "Config/Matrix.mscript" holds them.
    QString writeScriptFile(std::initializer_list<MatrixScript> scripts) {
        MatrixScriptMgr mgr;
        for (const MatrixScript& s : scripts)
            mgr.scripts.add().assign(s);
        const QString path = dir_.filePath(QStringLiteral("Matrix.mscript"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(mgr.saveToStream());
        return path;
    }

    QTemporaryDir dir_;
    MatrixScriptList scripts_;
    MatrixProtocolList list_{matrixRegistry(), scripts_};
};

TEST_F(MatrixProtocolListTest, WithoutScriptsOnlyClasses) {
    scripts_.load(MatrixScriptMgr(), dir_.filePath(QStringLiteral("missing.mscript")));
    const int classes = matrixRegistry().count();
    EXPECT_EQ(list_.count(), classes);
    EXPECT_TRUE(list_.id(classes).isEmpty());
    EXPECT_TRUE(list_.id(-1).isEmpty());
    EXPECT_EQ(list_.id(0), matrixRegistry().at(0)->id);
    EXPECT_EQ(list_.create(QStringLiteral("nothing-like-it")), nullptr);
    EXPECT_NE(list_.create(QString()), nullptr);  // the maker's basic protocol
}

TEST_F(MatrixProtocolListTest, ScriptsJoinSortedByVendorAndResolveAlike) {
    MatrixScriptMgr edition;
    edition.scripts.add().assign(makeScript(QStringLiteral("Matrix.SetRetCode('zed');"),
                                            QStringLiteral("dup"), QStringLiteral("Zed")));
    edition.scripts.add().assign(makeScript(QStringLiteral("Matrix.SetRetCode('kor');"),
                                            QStringLiteral("korvane"), QStringLiteral("Kor")));
    const QString file =
        writeScriptFile({makeScript(QStringLiteral("Matrix.SetRetCode('bet');"),
                                    QStringLiteral("DUP"), QStringLiteral("beta"))});
    scripts_.load(edition, file);

    const int classes = matrixRegistry().count();
    ASSERT_EQ(list_.count(), classes + 3);
    EXPECT_EQ(list_.name(classes), QStringLiteral("[S]beta"));
    EXPECT_EQ(list_.name(classes + 1), QStringLiteral("[S]Kor"));
    EXPECT_EQ(list_.name(classes + 2), QStringLiteral("[S]Zed"));

    // The same id twice: the one that sorts later wins, in the factory and in the index the
    // dialogs select.
    EXPECT_EQ(list_.indexOf(QStringLiteral("Dup")), classes + 2);
    const std::unique_ptr<MatrixDriver> dup = list_.create(QStringLiteral("dup"));
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->getSwitchCmd(1, 0xA0, MatrixRoute{1, 0, 1, 1}).bytes, QByteArray("zed"));

    // A script named like a registered class never wins.
    EXPECT_LT(list_.indexOf(QStringLiteral("KORVANE")), classes);
    EXPECT_EQ(dynamic_cast<ScriptMatrix*>(list_.create(QStringLiteral("korvane")).get()), nullptr);
}

TEST_F(MatrixProtocolListTest, DamagedFileKeepsEditionScripts) {
    QFile f(dir_.filePath(QStringLiteral("bad.mscript")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a script stream");
    f.close();
    MatrixScriptMgr edition;
    edition.scripts.add().assign(makeScript(QString(), QStringLiteral("E1")));
    scripts_.load(edition, f.fileName());
    EXPECT_EQ(scripts_.count(), 1);
    EXPECT_EQ(list_.indexOf(QStringLiteral("e1")), matrixRegistry().count());
}

}  // namespace
