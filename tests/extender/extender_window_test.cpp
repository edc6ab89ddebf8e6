#include "extender_fixture.h"

#include "extender/box_dialogs.h"
#include "extender/extender_texts.h"
#include "extender/extender_window.h"
#include "foundation/delphi/format_text.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"
#include "foundation/ui/show_info_dlg.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtEndian>

#include <optional>
#include <utility>

namespace vx::extender::test {
namespace {

class ExtenderWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto o = emulatorOptions("127.0.0.140", boxesPerKind_, boxesPerKind_);
        o.hubAddress = "127.0.0.139";
        emulator_ = std::make_unique<tools::BoxEmulator>(o);
        ASSERT_TRUE(emulator_->start()) << qPrintable(emulator_->errorText());
        previous_ = setPromptService(std::make_shared<FunctionPromptService>(
            [this](const PromptRequest& r) {
                prompts_.append(r.text);
                return PromptButton::Yes;
            }));
    }
    void TearDown() override { setPromptService(previous_); }

    void open(std::function<void(ExtenderWindowOptions&)> adjust = {}) {
        ExtenderWindowOptions options;
        options.settings = testSettings(emulator_->port());
        options.settings.broadcastAddresses = {"127.0.0.139"};
        options.settings.statusCycleMs = 400;
        options.settings.tftpPort = 0;
        options.settings.firmwareFolder = dir_.filePath("data");
        options.isAdmin = [this](QWidget*) { return admin_; };
        options.runDialog = [this](QDialog& d) { return answer(d); };
        if (adjust)
            adjust(options);
        window_ = std::make_unique<ExtenderWindow>(options);
        ASSERT_TRUE(vx::test::pumpUntil(
            [this] {
                return window_->model().txRows().size() == boxesPerKind_ &&
                       window_->model().rxRows().size() == boxesPerKind_;
            },
            30000));
    }
    // Opens the window searching every `intervalMs` (answers waited for `answerWindowMs`) with
    // a short reply time: boxes falling silent, gone or moving are seen within seconds.
    void openSearchingOften(int intervalMs, int answerWindowMs) {
        open([=](ExtenderWindowOptions& o) {
            o.settings.replyTimeoutMs = 400;
            o.settings.discoveryIntervalMs = intervalMs;
            o.settings.discoveryAnswerWindowMs = answerWindowMs;
        });
    }
    // Opens the window searching often, with the focus on the RX box at 127.0.0.142: its MAC.
    QString openOnTheSecondRxBox() {
        openSearchingOften(700, 300);
        const QString mac = emulator_->box(2).mac;
        ready();
        window_->setFocusedRow(kRxBox, window_->model().indexOfMac(kRxBox, mac));
        return mac;
    }
    BoxRow rxRow(const QString& mac) const {
        const ExtenderModel& model = window_->model();
        return model.rxRows()[model.indexOfMac(kRxBox, mac)];
    }
    // Waits until only the jobs the test holds on purpose run.
    void settle() {
        EXPECT_TRUE(vx::test::pumpUntil([this] { return window_->jobs().running() <= held_; }, 10000));
    }
    void ready() {
        EXPECT_TRUE(vx::test::pumpUntil(
            [this] { return window_->jobs().running() <= held_ && !window_->model().cycleBusy(); },
            10000));
    }
    // Answers the window's dialogs as an operator would.
    int answer(QDialog& d) {
        dialogs_.append(d.metaObject()->className());
        if (auto* a = qobject_cast<AccountDialog*>(&d)) {
            prefill_ = {a->userEdit->text(), a->passwordEdit->text()};
            a->userEdit->setText(kTestUser);
            a->passwordEdit->setText(linkPassword_);
            a->confirm();
        } else if (auto* l = qobject_cast<BusinessLinkDialog*>(&d)) {
            l->readRx();
            settle();
            l->apply();
            settle();
        } else if (auto* n = qobject_cast<NetParamDialog*>(&d); n && whileNetOpen_) {
            whileNetOpen_(*n);
        } else if (auto* n = qobject_cast<NetParamDialog*>(&d); n && newNet_) {
            n->setEditor([this](const NetParam&) { return newNet_; });
            n->editRow();
            settle();
        } else if (auto* g = qobject_cast<GeneralConfigDialog*>(&d)) {
            g->readBox();
            settle();
            if (beforeApply_)
                beforeApply_();
            g->aliasEdit->setText(QStringLiteral("会议室"));
            g->apply();
            settle();
        }
        return d.result();
    }

    QTemporaryDir dir_;
    std::unique_ptr<tools::BoxEmulator> emulator_;
    std::unique_ptr<ExtenderWindow> window_;
    std::shared_ptr<PromptService> previous_;
    QStringList prompts_, dialogs_;
    std::pair<QString, QString> prefill_;
    QString linkPassword_ = kTestPassword;
    std::function<void()> beforeApply_;  // runs while the general settings are open
    std::optional<NetParam> newNet_;      // typed into the network settings
    std::function<void(NetParamDialog&)> whileNetOpen_;  // runs while they are open
    bool admin_ = true;
    int boxesPerKind_ = 2;
    int held_ = 0;  // jobs a test keeps running on purpose
};

class ExtenderWindowThreeEach : public ExtenderWindowTest {
protected:
    ExtenderWindowThreeEach() { boxesPerKind_ = 3; }
};

// The focus stays on its box when boxes fall silent: their rows stay where they were, marked,
// and a command still reaches the focused box.
TEST_F(ExtenderWindowThreeEach, TheFocusStaysOnItsBoxWhenBoxesFallSilent) {
    open([](ExtenderWindowOptions& o) { o.settings.replyTimeoutMs = 400; });
    // Boxes 0-2 are TX, 3-5 RX; each list in the emulator's order.
    for (const int type : {kTxBox, kRxBox}) {
        const int first = type == kTxBox ? 0 : 3;
        const int middle = window_->model().indexOfMac(type, emulator_->box(first + 1).mac);
        window_->setFocusedRow(type, middle);
        emulator_->setFault(first, tools::BoxFault::Silent);
    }
    ASSERT_TRUE(vx::test::pumpUntil(
        [this] {
            int silent = 0;
            for (const int type : {kTxBox, kRxBox})
                for (const BoxRow& r : window_->model().rows(type))
                    silent += !r.box.online;
            return silent == 2 && window_->model().pendingCount() == 0;
        },
        20000));
    for (const int type : {kTxBox, kRxBox}) {
        const int first = type == kTxBox ? 0 : 3;
        EXPECT_EQ(window_->model().rows(type).size(), 3) << type;
        const int row = window_->focusedRow(type);
        ASSERT_GE(row, 0) << type;
        EXPECT_EQ(window_->model().rows(type)[row].box.mac, emulator_->box(first + 1).mac) << type;
    }
    emulator_->box(1).alias = "keep";
    prompts_.clear();
    ready();
    window_->factoryReset(kTxBox);
    settle();
    EXPECT_EQ(prompts_.value(0), kmText("SResetQuery"));
    EXPECT_TRUE(emulator_->box(1).alias.isEmpty());  // the focused box was reset
    EXPECT_EQ(emulator_->box(2).alias, QStringLiteral("坐席3"));
}

// The versions box shows one line per version in every language: a language file's line
// break ("<BR>", read as "\r\n") is one break, not a blank line between the lines.
TEST_F(ExtenderWindowTest, TheVersionsBoxShowsOneLinePerVersion) {
    open();
    ready();
    const QString langRoot = dir_.filePath(QStringLiteral("lang"));
    ASSERT_TRUE(QDir().mkpath(langRoot + QStringLiteral("/English")));
    QFile file(langRoot + QStringLiteral("/English/Veltrix.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("!LanguageID=1033\r\n!LanguageName=English\r\n"
               "SKmVersions=boot: %s<BR>app: %s<BR>software: %s<BR>hardware: %s\r\n");
    file.close();
    LangMgr& languages = getLangManager();
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "built in");
        if (english) {
            languages.setLanguagePath(langRoot);
            ASSERT_TRUE(languages.setCurrentIndex(languages.indexOfLanguage(1033)));
        }
        window_->setFocusedRow(kTxBox, 0);
        prompts_.clear();
        window_->versions(kTxBox);
        ASSERT_EQ(prompts_.size(), 1);
        EXPECT_FALSE(prompts_[0].contains(u'\r')) << prompts_[0].toStdString();
        EXPECT_EQ(prompts_[0].split(u'\n').size(), 4) << prompts_[0].toStdString();
    }
    languages.setLanguagePath(dir_.filePath(QStringLiteral("none")));
    resourceTexts().reset();
}

TEST_F(ExtenderWindowTest, ListsEveryBoxAndKeepsLinkStatesCurrent) {
    emulator_->box(0).links = {{"127.0.0.142", 0}};
    open();
    const QList<BoxRow>& tx = window_->model().txRows();
    EXPECT_EQ(window_->txList->topLevelItemCount(), 2);
    EXPECT_EQ(window_->rxList->topLevelItem(0)->text(3), QStringLiteral("计算机"));
    EXPECT_TRUE(vx::test::pumpUntil([&tx] { return tx[0].stateText == QStringLiteral("连接正常"); }, 30000));
    EXPECT_EQ(tx[0].box.relationIp, "127.0.0.142");
    EXPECT_EQ(window_->txList->topLevelItem(0)->text(5), QStringLiteral("连接正常"));
}

// The boxes stop answering (the emulator stopped): every row stays with the values last read
// and is marked, the status line tells it once, in the language chosen; the marks and the
// telling go when the boxes answer again.
TEST_F(ExtenderWindowTest, BoxesThatStopAnsweringKeepTheirRowsAndAreToldOnce) {
    emulator_->box(0).links = {{"127.0.0.142", 0}};
    open([](ExtenderWindowOptions& o) { o.settings.replyTimeoutMs = 400; });
    const int port = emulator_->port();
    const QList<BoxRow>& tx = window_->model().txRows();
    const QList<BoxRow>& rx = window_->model().rxRows();
    ASSERT_TRUE(vx::test::pumpUntil([&tx] { return tx[0].stateText == QStringLiteral("连接正常"); }, 30000));
    auto marked = [this](QTreeWidget* list) {
        int n = 0;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            n += list->topLevelItem(i)->text(0).endsWith(u']');
        return n;
    };
    // Stops every box; true once all four rows are marked.
    auto stop = [&] {
        emulator_.reset();
        return vx::test::pumpUntil(
            [&] { return marked(window_->txList) == 2 && marked(window_->rxList) == 2; }, 30000);
    };
    LangMgr& languages = getLangManager();
    const struct {
        const char* language;
        QString told, mark;
    } cases[] = {
        {"Chinese", QStringLiteral("盒子 "), QStringLiteral(" [没有应答]")},
        {"English", QStringLiteral("No answer from "), QStringLiteral(" [no answer]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        if (QByteArray(c.language) == "English") {
            languages.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
            ASSERT_TRUE(languages.setCurrentIndex(languages.indexOfLanguage(1033)));
        }
        ASSERT_TRUE(stop());
        const QString told = window_->statusText();
        EXPECT_TRUE(told.startsWith(c.told)) << qPrintable(told);
        EXPECT_TRUE(told.contains(QStringLiteral("(127.0.0.14"))) << qPrintable(told);
        // The values last read stay.
        ASSERT_EQ(tx.size(), 2);
        ASSERT_EQ(rx.size(), 2);
        EXPECT_EQ(tx[0].box.relationIp, "127.0.0.142");
        EXPECT_EQ(window_->txList->topLevelItem(0)->text(5), tx[0].stateText);
        EXPECT_FALSE(tx[0].stateText.isEmpty());
        EXPECT_EQ(window_->txList->topLevelItem(0)->text(0), tx[0].displayName() + c.mark);
        EXPECT_EQ(window_->rxList->topLevelItem(0)->text(3), rx[0].usb1Text);
        EXPECT_FALSE(rx[0].usb1Text.isEmpty());

        auto o = emulatorOptions("127.0.0.140", 2, 2);
        o.hubAddress = "127.0.0.139";
        o.port = port;
        emulator_ = std::make_unique<tools::BoxEmulator>(o);
        emulator_->box(0).links = {{"127.0.0.142", 0}};
        ASSERT_TRUE(emulator_->start()) << qPrintable(emulator_->errorText());
        EXPECT_TRUE(vx::test::pumpUntil(
            [&] {
                // The boxes are told back (once the last of them answers).
                return marked(window_->txList) == 0 && marked(window_->rxList) == 0 &&
                       window_->statusText().startsWith(
                           kmText("SKmBoxesBack").section(QStringLiteral("%s"), 0, 0));
            },
            30000))
            << qPrintable(window_->statusText());
    }
    // Told once: later checks that find the boxes still silent leave the status line.
    ASSERT_TRUE(stop());
    ASSERT_TRUE(vx::test::pumpUntil([this] { return window_->model().cycleBusy(); }, 10000));
    const QString told = window_->statusText();
    window_->setFocusedRow(kTxBox, 0);
    window_->factoryReset(kTxBox);  // waits for the silent box
    window_->factoryReset(kTxBox);  // refused: the box's request runs
    const QString later = window_->statusText();
    EXPECT_NE(later, told);
    vx::test::pumpUntil([] { return false; }, 2500);  // several checks
    EXPECT_EQ(window_->statusText(), later);
    languages.setLanguagePath(dir_.filePath(QStringLiteral("none")));
    resourceTexts().reset();
}

// A firmware image for boxes of `kind` ("TX" or "RX").
void writeFirmware(const QString& path, const char* kind) {
    QByteArray fw(5000, '\x11');
    qToLittleEndian<quint32>(0x20000000, fw.data());
    fw.replace(1024, 4, "V3.2");
    fw.replace(1056, 2, kind);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(fw);
}

// One box of each list does not answer while a command to it waits. Every command of the
// menus goes out at once to the other box of its list; the same command to the waiting box
// is refused with the box named (nothing is queued, no dialog opens), except a cancel of
// checked boxes, whose task for that box waits its turn behind the request and is counted
// by the batch.
TEST_F(ExtenderWindowTest, ACommandToOneBoxGoesOutWhileAnotherBoxsRequestWaits) {
    writeFirmware(dir_.filePath("tx.bin"), "TX");
    writeFirmware(dir_.filePath("rx.bin"), "RX");
    int firmwareType = kTxBox;
    open([this, &firmwareType](ExtenderWindowOptions& o) {
        o.settings.replyTimeoutMs = 120000;  // the waiting boxes wait through the whole test
        o.chooseFirmware = [this, &firmwareType](QWidget*) {
            return dir_.filePath(firmwareType == kTxBox ? "tx.bin" : "rx.bin");
        };
    });
    ExtenderModel& model = window_->model();
    // Boxes 0 (TX) and 2 (RX) wait; 1 (TX) and 3 (RX) answer.
    auto rowOf = [&](int box) { return model.indexOfMac(emulator_->box(box).deviceType, emulator_->box(box).mac); };
    for (const int box : {0, 2}) {
        emulator_->setFault(box, tools::BoxFault::Silent);
        window_->setFocusedRow(emulator_->box(box).deviceType, rowOf(box));
        window_->businessStatus(emulator_->box(box).deviceType);
        ++held_;
    }
    ASSERT_EQ(window_->jobs().running(), 2);
    // The operator closes the box that shows a status read.
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [] {
        if (auto* shown = qobject_cast<ShowInfoDlg*>(QApplication::activeModalWidget()))
            shown->close();
    });
    reader.start(20);
    // Checks the row of one TX box (-1: none).
    auto checkOnly = [&](int txBox) {
        for (int r = 0; r < model.txRows().size(); ++r)
            model.setChecked(r, txBox >= 0 && r == rowOf(txBox));
    };
    enum SameBox { Refused, Queued };
    const struct {
        const char* name;
        int type;
        std::function<void(int box)> command;  // on `box`, focused (or checked) in its list
        const char* heard;                     // what the box then hears ("" for a dialog)
        const char* dialog;                    // the dialog the command opens, if any
        SameBox sameBox;
        bool batch = false;  // reported by the batch summary
    } commands[] = {
        {"reset TX", kTxBox, [&](int) { window_->factoryReset(kTxBox); }, "factory_reset", "", Refused},
        {"reset RX", kRxBox, [&](int) { window_->factoryReset(kRxBox); }, "factory_reset", "", Refused},
        {"general TX", kTxBox, [&](int) { window_->generalConfig(kTxBox); }, "set_general_config",
         "vx::extender::GeneralConfigDialog", Refused},
        {"general RX", kRxBox, [&](int) { window_->generalConfig(kRxBox); }, "set_general_config",
         "vx::extender::GeneralConfigDialog", Refused},
        {"network TX", kTxBox, [&](int) { window_->netParams(kTxBox); }, "",
         "vx::extender::NetParamDialog", Refused},
        {"network RX", kRxBox, [&](int) { window_->netParams(kRxBox); }, "",
         "vx::extender::NetParamDialog", Refused},
        {"users", kRxBox, [&](int) { window_->boxUsers(); }, "", "vx::extender::BoxUserDialog", Refused},
        {"status TX", kTxBox, [&](int) { window_->businessStatus(kTxBox); }, "get_business_status", "",
         Refused},
        {"status RX", kRxBox, [&](int) { window_->businessStatus(kRxBox); }, "get_business_status", "",
         Refused},
        {"link the focused TX", kTxBox,
         [&](int) {
             window_->setFocusedRow(kRxBox, rowOf(3));
             window_->linkBusiness();
         },
         "config_business", "vx::extender::BusinessLinkDialog", Refused},
        {"link checked TX boxes", kRxBox,
         [&](int) {
             checkOnly(1);
             window_->linkBusiness();
         },
         "get_general_config", "vx::extender::AccountDialog", Refused, true},
        {"cancel TX", kTxBox,
         [&](int) {
             checkOnly(-1);
             window_->cancelBusiness();
         },
         "cancel_business", "", Refused},
        {"cancel checked TX boxes", kTxBox,
         [&](int box) {
             checkOnly(box);
             window_->cancelBusiness();
         },
         "cancel_business", "", Queued, true},
        {"upgrade TX", kTxBox,
         [&](int) {
             firmwareType = kTxBox;
             window_->upgrade(kTxBox);
         },
         "upgrade", "", Refused},
        {"upgrade RX", kRxBox,
         [&](int) {
             firmwareType = kRxBox;
             window_->upgrade(kRxBox);
         },
         "upgrade", "", Refused},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        const int answering = c.type == kTxBox ? 1 : 3;
        const int waiting = c.type == kTxBox ? 0 : 2;
        const QString waitingAddress = emulator_->box(waiting).address;

        // To the box that answers: it goes out now, while the other box's request waits.
        window_->setFocusedRow(c.type, rowOf(answering));
        dialogs_.clear();
        const qsizetype heardBefore = emulator_->box(answering).methods.count(c.heard);
        c.command(answering);
        if (*c.heard) {
            EXPECT_TRUE(vx::test::pumpUntil(
                [&] { return emulator_->box(answering).methods.count(c.heard) > heardBefore; }, 10000))
                << emulator_->box(answering).methods.join(u' ').toStdString();
        }
        if (*c.dialog) {
            EXPECT_TRUE(dialogs_.contains(c.dialog)) << dialogs_.join(u' ').toStdString();
        }
        EXPECT_TRUE(window_->jobs().busyWith(waitingAddress));
        settle();
        if (c.batch) {
            const QString oneDone =
                delphiFormat(kmText("SKmBatchSummary"), {QStringLiteral("1"), QStringLiteral("1"),
                                                         QStringLiteral("1"), QStringLiteral("0")});
            EXPECT_TRUE(vx::test::pumpUntil([&] { return window_->statusText() == oneDone; }, 10000))
                << window_->statusText().toStdString();
        }

        // To the box whose request waits.
        window_->setFocusedRow(c.type, rowOf(waiting));
        window_->setFocusedRow(kRxBox, rowOf(c.type == kRxBox ? waiting : 3));
        dialogs_.clear();
        prompts_.clear();
        const int jobsBefore = window_->jobs().running();
        const int tasksBefore = window_->tasks().activeCount();
        c.command(waiting);
        if (c.sameBox == Refused) {
            EXPECT_EQ(window_->statusText(), delphiFormat(kmText("SKmBoxBusy"), {waitingAddress}));
            EXPECT_EQ(window_->jobs().running(), jobsBefore);
            EXPECT_EQ(window_->tasks().activeCount(), tasksBefore);
            EXPECT_TRUE(dialogs_.isEmpty()) << dialogs_.join(u' ').toStdString();
            EXPECT_TRUE(prompts_.isEmpty()) << prompts_.join(u' ').toStdString();
        } else {
            EXPECT_EQ(window_->tasks().activeCount(), tasksBefore + 1);
            EXPECT_NE(window_->statusText(), delphiFormat(kmText("SKmBoxBusy"), {waitingAddress}));
        }
    }
}

// Boxes taken off the network (no answer to discovery or checks) are marked gone once a
// whole search passed without a word from them, told once in the language chosen; their
// rows stay listed and come back when the boxes answer again. A box that answers discovery
// but not the checks is on the network: it is never marked gone.
TEST_F(ExtenderWindowTest, BoxesSilentThroughAWholeSearchAreMarkedGone) {
    openSearchingOften(1000, 500);
    ExtenderModel& model = window_->model();
    auto itemOf = [&](int box) {
        const int type = emulator_->box(box).deviceType;
        QTreeWidget* list = type == kTxBox ? window_->txList : window_->rxList;
        return list->topLevelItem(model.indexOfMac(type, emulator_->box(box).mac));
    };
    auto rowOf = [&](int box) {
        const int type = emulator_->box(box).deviceType;
        return model.rows(type)[model.indexOfMac(type, emulator_->box(box).mac)];
    };
    LangMgr& languages = getLangManager();
    const struct {
        const char* language;
        QString mark;
    } cases[] = {
        {"Chinese", QStringLiteral(" [已离线]")},
        {"English", QStringLiteral(" [gone]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        if (QByteArray(c.language) == "English") {
            languages.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
            ASSERT_TRUE(languages.setCurrentIndex(languages.indexOfLanguage(1033)));
        }
        // Boxes 0 (TX) and 3 (RX) are unplugged; box 1 (TX) answers discovery only.
        emulator_->setFault(0, tools::BoxFault::Unplugged);
        emulator_->setFault(3, tools::BoxFault::Unplugged);
        emulator_->setFault(1, tools::BoxFault::Silent);
        // Every change of the status line, in order.
        QStringList shown;
        bool silentBoxGone = false;
        auto watch = [&] {
            silentBoxGone = silentBoxGone || rowOf(1).gone;
            if (shown.isEmpty() || shown.last() != window_->statusText())
                shown << window_->statusText();
        };
        ASSERT_TRUE(vx::test::pumpUntil(
            [&] {
                watch();
                return itemOf(0)->text(0).endsWith(c.mark) && itemOf(3)->text(0).endsWith(c.mark);
            },
            20000))
            << qPrintable(itemOf(0)->text(0)) << ' ' << qPrintable(itemOf(3)->text(0));
        // Later searches change nothing: the rows stay, the box on the network is not gone.
        vx::test::pumpUntil(
            [&] {
                watch();
                return false;
            },
            2500);
        // Told once, together or one box at a time.
        const QString tx = rowOf(0).displayName() + QStringLiteral(" (127.0.0.140)");
        const QString rx = rowOf(3).displayName() + QStringLiteral(" (127.0.0.143)");
        auto goneText = [](const QString& names) {
            return delphiFormat(kmText("SKmBoxesGone"), {names});
        };
        const QString prefix = kmText("SKmBoxesGone").section(QStringLiteral("%s"), 0, 0);
        QStringList told;  // a telling is a line of the status line
        for (const QString& text : shown) {
            for (const QString& line : text.split(u'\n')) {
                if (line.startsWith(prefix))
                    told << line;
            }
        }
        told.sort();
        QStringList apart{goneText(tx), goneText(rx)};
        apart.sort();
        EXPECT_TRUE(told == QStringList{goneText(tx + QStringLiteral(", ") + rx)} || told == apart)
            << qPrintable(told.join(u'\n'));
        EXPECT_FALSE(silentBoxGone);
        EXPECT_EQ(model.txRows().size(), 2);
        EXPECT_EQ(model.rxRows().size(), 2);
        EXPECT_TRUE(rowOf(0).gone);
        EXPECT_EQ(rowOf(0).box.address(), QStringLiteral("127.0.0.140"));

        for (const int box : {0, 1, 3})
            emulator_->setFault(box, tools::BoxFault::None);
        EXPECT_TRUE(vx::test::pumpUntil(
            [&] {
                for (const int box : {0, 1, 3}) {
                    if (itemOf(box)->text(0) != rowOf(box).displayName())
                        return false;
                }
                return window_->statusText().startsWith(
                    kmText("SKmBoxesBack").section(QStringLiteral("%s"), 0, 0));
            },
            20000))
            << qPrintable(window_->statusText());
        EXPECT_FALSE(rowOf(0).gone);
        EXPECT_FALSE(rowOf(3).gone);
    }
    languages.setLanguagePath(dir_.filePath(QStringLiteral("none")));
    resourceTexts().reset();
}

// A box that answers discovery but no check stays marked as not answering, told once: a
// discovery answer alone does not clear the mark. Once it answers checks again it is told
// back once.
TEST_F(ExtenderWindowTest, ABoxAnsweringOnlyDiscoveryIsToldSilentOnceAndBackOnce) {
    openSearchingOften(700, 300);
    ExtenderModel& model = window_->model();
    const QString mac = emulator_->box(1).mac;  // a TX box
    auto row = [&] { return model.txRows()[model.indexOfMac(kTxBox, mac)]; };
    const QString named = row().displayName() + QStringLiteral(" (127.0.0.141)");
    // Every change of the status line and every return of the row to answering.
    QStringList shown;
    int returns = 0, searches = 0;
    bool wasOnline = true, wasSearching = false;
    QObject counting;  // ends the counting with the test
    QObject::connect(&model, &ExtenderModel::flagsChanged, &counting, [&] {
        searches += model.discovering() && !wasSearching;
        wasSearching = model.discovering();
    });
    auto watch = [&] {
        if (shown.isEmpty() || shown.last() != window_->statusText())
            shown << window_->statusText();
        const bool online = row().box.online;
        returns += online && !wasOnline;
        wasOnline = online;
    };
    auto tellings = [&](const char* name) {
        const QString told = delphiFormat(kmText(name), {named});
        int n = 0;
        for (const QString& text : shown)
            n += text.split(u'\n').contains(told);
        return n;
    };
    // Each phase: the row's state once reached, then several searches and checks more.
    const struct {
        const char* phase;
        tools::BoxFault fault;
        bool online;
        int returns, toldSilent, toldBack;  // counted from the start
    } phases[] = {
        {"answering discovery only", tools::BoxFault::Silent, false, 0, 1, 0},
        {"answering its checks again", tools::BoxFault::None, true, 1, 1, 1},
    };
    for (const auto& p : phases) {
        SCOPED_TRACE(p.phase);
        emulator_->setFault(1, p.fault);
        ASSERT_TRUE(vx::test::pumpUntil(
            [&] {
                watch();
                return row().box.online == p.online;
            },
            20000));
        const int searchesBefore = searches;
        const qsizetype checksBefore = emulator_->box(1).methods.count(QStringLiteral("prelogin"));
        vx::test::pumpUntil(
            [&] {
                watch();
                return false;
            },
            3000);
        EXPECT_GE(searches - searchesBefore, 3);
        EXPECT_GE(emulator_->box(1).methods.count(QStringLiteral("prelogin")) - checksBefore, 3);
        EXPECT_EQ(row().box.online, p.online);
        EXPECT_EQ(returns, p.returns);
        EXPECT_EQ(tellings("SKmBoxesSilent"), p.toldSilent) << qPrintable(shown.join(u'|'));
        EXPECT_EQ(tellings("SKmBoxesBack"), p.toldBack) << qPrintable(shown.join(u'|'));
    }
}

// A box given a new address in its network settings keeps its row, which follows it there:
// the checks reach it (the row is not marked), and so do later commands.
TEST_F(ExtenderWindowTest, ABoxGivenANewAddressKeepsItsRowThere) {
    const QString mac = openOnTheSecondRxBox();
    ExtenderModel& model = window_->model();
    auto row = [&] { return rxRow(mac); };
    newNet_ = NetParam{"e0", "127.0.0.152", "255.0.0.0", "127.0.0.1"};
    window_->netParams(kRxBox);
    ASSERT_EQ(emulator_->box(2).address, "127.0.0.152");
    EXPECT_EQ(row().box.address(), "127.0.0.152");
    EXPECT_EQ(model.rxRows().size(), 2);
    // Several checks and searches: the row stays answering, at the new address.
    bool marked = false;
    vx::test::pumpUntil(
        [&] {
            marked = marked || !row().box.online;
            return false;
        },
        3000);
    EXPECT_FALSE(marked);
    EXPECT_EQ(row().box.address(), "127.0.0.152");
    EXPECT_EQ(model.rxRows().size(), 2);
    ready();
    window_->setFocusedRow(kRxBox, model.indexOfMac(kRxBox, mac));
    dialogs_.clear();
    window_->generalConfig(kRxBox);
    EXPECT_EQ(emulator_->box(2).alias, QStringLiteral("会议室"));
}

// A box given a new address elsewhere (another console; discovery hears it there) while its
// network settings are open here: the dialog's row shows where the box is now, and Edit goes
// to the box there.
TEST_F(ExtenderWindowTest, AnOpenNetworkDialogFollowsItsBoxGivenANewAddressElsewhere) {
    const QString mac = openOnTheSecondRxBox();
    auto row = [&] { return rxRow(mac); };
    bool ran = false;
    whileNetOpen_ = [&](NetParamDialog& dialog) {
        ran = true;
        BoxJobs otherConsole(testSettings(emulator_->port()));
        NetParamDialog there(otherConsole, {"e0", "127.0.0.142", "255.0.0.0", "127.0.0.1"}, kRxBox);
        there.setEditor([](const NetParam&) {
            return NetParam{"e0", "127.0.0.153", "255.0.0.0", "127.0.0.1"};
        });
        there.editRow();
        ASSERT_TRUE(vx::test::pumpUntil([&] { return row().box.address() == "127.0.0.153"; }, 15000));
        EXPECT_EQ(dialog.current().ip, "127.0.0.153");
        EXPECT_EQ(dialog.list->topLevelItem(0)->text(1), "127.0.0.153");
        ready();
        dialog.setEditor([](const NetParam&) {
            return NetParam{"e0", "127.0.0.154", "255.0.0.0", "127.0.0.1"};
        });
        prompts_.clear();
        dialog.editRow();
        settle();
        EXPECT_EQ(prompts_.value(0), kmText("SActSucc"));
        EXPECT_EQ(emulator_->box(2).address, "127.0.0.154");
        EXPECT_EQ(dialog.list->topLevelItem(0)->text(1), "127.0.0.154");
    };
    window_->netParams(kRxBox);
    EXPECT_TRUE(ran);
    EXPECT_EQ(row().box.address(), "127.0.0.154");
}

class ExtenderWindowManyBoxes : public ExtenderWindowTest {
protected:
    ExtenderWindowManyBoxes() { boxesPerKind_ = 40; }
};

// A rack of boxes taken off the network at once: the tellings (silent, then gone) name a few
// boxes and count the others, so the status line stays a few lines high; no box is told twice.
TEST_F(ExtenderWindowManyBoxes, TellingsOfManyBoxesNameAFewAndCountTheRest) {
    open([](ExtenderWindowOptions& o) {
        o.settings.replyTimeoutMs = 400;
        o.settings.discoveryIntervalMs = 1000;
        o.settings.discoveryAnswerWindowMs = 500;
        o.settings.applyTickMs = 100;  // boxes falling silent together are told together
    });
    QStringList shown;  // the changes of the status line
    emulator_.reset();
    ASSERT_TRUE(vx::test::pumpUntil(
        [&] {
            if (shown.isEmpty() || shown.last() != window_->statusText())
                shown << window_->statusText();
            for (const int type : {kTxBox, kRxBox})
                for (const BoxRow& r : window_->model().rows(type))
                    if (!r.gone)
                        return false;
            return true;
        },
        30000));
    vx::test::pumpUntil([] { return false; }, 100);  // the last telling
    shown << window_->statusText();
    QStringList parts = kmText("SKmMoreBoxes").split(QStringLiteral("%d"));
    for (QString& part : parts)
        part = QRegularExpression::escape(part);
    const QRegularExpression counted(parts.join(QStringLiteral("(\\d+)")));
    for (const char* name : {"SKmBoxesSilent", "SKmBoxesGone"}) {
        SCOPED_TRACE(name);
        const QString prefix = kmText(name).section(QStringLiteral("%s"), 0, 0);
        // A telling is a line of the status line, told once.
        QSet<QString> lines;
        for (const QString& text : shown) {
            for (const QString& line : text.split(u'\n'))
                lines.insert(line);
        }
        // (A telling replaced within one turn of the event loop is not seen here.)
        int told = 0, withRest = 0;
        for (const QString& text : lines) {
            if (!text.startsWith(prefix))
                continue;
            const int named = int(text.count(QStringLiteral("(127.0.0.")));
            EXPECT_LE(named, 5) << qPrintable(text);
            const QRegularExpressionMatch m = counted.match(text);
            withRest += m.hasMatch();
            told += named + (m.hasMatch() ? m.captured(1).toInt() : 0);
        }
        EXPECT_GE(withRest, 1);
        EXPECT_LE(told, 80);
    }
}

TEST_F(ExtenderWindowTest, LinkingAndCancellingAFocusedBox) {
    open();
    window_->setFocusedRow(kRxBox, 0);
    window_->setFocusedRow(kTxBox, 1);
    ready();
    window_->linkBusiness();
    EXPECT_EQ(dialogs_, (QStringList{"vx::extender::AccountDialog", "vx::extender::BusinessLinkDialog"}));
    ASSERT_EQ(emulator_->box(1).links.size(), 1);
    EXPECT_EQ(emulator_->box(1).links[0].targetIp, "127.0.0.142");
    const int row = window_->model().indexOfMac(kTxBox, emulator_->box(1).mac);
    EXPECT_EQ(window_->model().txRows()[row].box.relationIp, "127.0.0.142");

    // Later links to the same RX box offer the first account confirmed for it.
    linkPassword_ = "second";
    window_->setFocusedRow(kTxBox, 0);
    ready();
    window_->linkBusiness();
    EXPECT_EQ(prefill_.second, kTestPassword);
    linkPassword_ = "third";
    ready();
    window_->linkBusiness();
    EXPECT_EQ(prefill_.second, kTestPassword);

    // Cancelling the focused TX's link clears it after the box did.
    window_->setFocusedRow(kTxBox, row);
    ready();
    window_->cancelBusiness();
    settle();
    EXPECT_EQ(prompts_.last(), QStringLiteral("操作成功！"));
    EXPECT_TRUE(emulator_->box(1).links.isEmpty());
    EXPECT_TRUE(window_->model().txRows()[row].box.relationIp.isEmpty());
    EXPECT_EQ(window_->model().txRows()[row].stateText, QStringLiteral("无"));
}

TEST_F(ExtenderWindowTest, CheckedTxBoxesAreLinkedByTasks) {
    open();
    window_->setFocusedRow(kRxBox, 1);
    window_->model().checkAllShown();
    QMenu* menu = window_->menuFor(kTxBox);
    ASSERT_TRUE(menu);
    QStringList shown;
    for (QAction* a : menu->actions()) {
        if (a->isVisible() && !a->isSeparator())
            shown << a->text();
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("业务连接"), QStringLiteral("取消业务"),
                                  QStringLiteral("全选"), QStringLiteral("反选"),
                                  QStringLiteral("版本信息")}));
    ready();
    window_->linkBusiness();
    settle();
    EXPECT_TRUE(vx::test::pumpUntil(
        [this] { return emulator_->box(0).links.size() == 1 && emulator_->box(1).links.size() == 1; },
        8000));
    EXPECT_EQ(emulator_->box(0).links[0].targetIp, "127.0.0.143");
    EXPECT_TRUE(window_->model().checkedTxRows().isEmpty());
    // The rows show the link at once.
    EXPECT_TRUE(vx::test::pumpUntil(
        [this] {
            for (const BoxRow& r : window_->model().txRows())
                if (r.box.relationIp != "127.0.0.143")
                    return false;
            return true;
        },
        5000));
}

// The reports of a command over checked boxes come one by one in any order: the status bar
// sums them up, and a failure stays shown whatever succeeds after it.
TEST_F(ExtenderWindowTest, ABatchSumsUpSuccessesAndFailures) {
    open();
    window_->setFocusedRow(kRxBox, 1);
    emulator_->setFault(0, tools::BoxFault::ErrorObject, 1009);
    const struct {
        const char* name;
        void (ExtenderWindow::*command)();
    } batches[] = {{"link", &ExtenderWindow::linkBusiness},
                   {"cancel", &ExtenderWindow::cancelBusiness}};
    for (const auto& b : batches) {
        SCOPED_TRACE(b.name);
        window_->model().checkAllShown();
        ready();
        (window_.get()->*b.command)();
        settle();
        EXPECT_TRUE(vx::test::pumpUntil(
            [this] { return window_->statusText().startsWith(QStringLiteral("已完成 2/2")); },
            8000))
            << window_->statusText().toStdString();
        const QString text = window_->statusText();
        EXPECT_TRUE(text.startsWith(QStringLiteral("已完成 2/2：成功 1 个，失败 1 个。 127.0.0.140 ")))
            << text.toStdString();
    }
}

TEST_F(ExtenderWindowTest, AdministratorCommandsAndRefusals) {
    open();
    admin_ = false;
    window_->setFocusedRow(kRxBox, 0);
    window_->setFocusedRow(kTxBox, 0);
    const qsizetype before = emulator_->box(2).methods.size();
    ready();
    window_->factoryReset(kRxBox);
    ready();
    window_->netParams(kRxBox);
    ready();
    window_->linkBusiness();
    ready();
    window_->cancelBusiness();
    settle();
    EXPECT_TRUE(dialogs_.isEmpty());
    EXPECT_TRUE(prompts_.isEmpty());
    // The box heard nothing but the periodic status check (which a busy machine may have
    // brought round in the meantime).
    const QStringList statusCheck{"prelogin", "login", "get_business_status", "logout"};
    for (const QString& method : emulator_->box(2).methods.mid(before))
        EXPECT_TRUE(statusCheck.contains(method)) << method.toStdString();

    admin_ = true;
    emulator_->box(2).alias = "keep";
    ready();
    window_->factoryReset(kRxBox);
    settle();
    EXPECT_EQ(prompts_.takeLast(), QStringLiteral("操作成功！"));
    EXPECT_TRUE(emulator_->box(2).alias.isEmpty());
    // A box that answers a reset with a non-empty text refused it.
    emulator_->setFault(2, tools::BoxFault::WrongTypes);
    ready();
    window_->factoryReset(kRxBox);
    settle();
    EXPECT_EQ(prompts_.takeLast(), QStringLiteral("操作失败！"));
}

TEST_F(ExtenderWindowTest, GeneralConfigurationRenamesTheRow) {
    open();
    const int row = window_->model().indexOfMac(kTxBox, emulator_->box(0).mac);
    window_->setFocusedRow(kTxBox, row);
    ready();
    window_->generalConfig(kTxBox);
    EXPECT_EQ(emulator_->box(0).alias, QStringLiteral("会议室"));
    EXPECT_EQ(window_->model().txRows()[row].displayName(), QStringLiteral("会议室"));
}

// The box renamed fell silent while its settings were open: the new name lands on its own
// row, never on another.
TEST_F(ExtenderWindowTest, ARenamedBoxThatFellSilentRenamesNoOtherRow) {
    open();
    const int first = window_->model().indexOfMac(kTxBox, emulator_->box(0).mac) == 0 ? 0 : 1;
    const QString mac = emulator_->box(first).mac;
    ASSERT_EQ(window_->model().indexOfMac(kTxBox, mac), 0);
    window_->setFocusedRow(kTxBox, 0);
    beforeApply_ = [this, mac, first] {
        window_->model().boxOffline({emulator_->box(first).address, mac, kTxBox});
        EXPECT_TRUE(vx::test::pumpUntil(
            [this, mac] {
                const int i = window_->model().indexOfMac(kTxBox, mac);
                return i >= 0 && !window_->model().txRows()[i].box.online;
            },
            5000));
    };
    ready();
    window_->generalConfig(kTxBox);
    EXPECT_EQ(emulator_->box(first).alias, QStringLiteral("会议室"));
    ASSERT_FALSE(window_->model().txRows().isEmpty());
    for (const BoxRow& r : window_->model().txRows()) {
        if (r.box.mac != mac) {
            EXPECT_NE(r.displayName(), QStringLiteral("会议室")) << r.box.mac.toStdString();
        }
    }
}

// Without a box account the window says where in it to enter one; an administrator enters it
// there, it is stored, and the box commands log in with it from then on. A refused store
// says so and changes nothing.
TEST_F(ExtenderWindowTest, AMissingBoxAccountIsEnteredWhereTheWindowSays) {
    std::optional<std::pair<QString, QString>> stored;
    bool storable = true;
    open([&](ExtenderWindowOptions& o) {
        o.settings.boxUser.clear();
        o.settings.boxPassword.clear();
        o.storeAccount = [&](const QString& user, const QString& password) {
            if (storable)
                stored = {user, password};
            return storable;
        };
    });
    const QString button = QString(window_->btnAccount->text()).remove(u'&');
    EXPECT_EQ(window_->statusText(), kmText("SKmNoAccount"));
    EXPECT_TRUE(window_->statusText().contains(button)) << window_->statusText().toStdString();
    EXPECT_FALSE(window_->statusText().contains(QStringLiteral("Setting.ini")));
    EXPECT_FALSE(window_->btnAccount->isHidden());

    const int row = window_->model().indexOfMac(kTxBox, emulator_->box(0).mac);
    window_->setFocusedRow(kTxBox, row);
    admin_ = false;
    window_->setBoxAccount();
    EXPECT_TRUE(dialogs_.isEmpty());
    admin_ = true;
    storable = false;
    window_->setBoxAccount();
    EXPECT_EQ(prompts_.value(0), kmText("SKmAccountNotStored"));
    EXPECT_TRUE(window_->jobs().settings().boxUser.isEmpty());
    EXPECT_EQ(window_->statusText(), kmText("SKmNoAccount"));

    storable = true;
    dialogs_.clear();
    window_->setBoxAccount();  // the operator types the boxes' account (answer())
    EXPECT_EQ(dialogs_, QStringList{"vx::extender::AccountDialog"});
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, (std::pair<QString, QString>{kTestUser, kTestPassword}));
    EXPECT_EQ(window_->jobs().settings().boxUser, kTestUser);
    EXPECT_TRUE(window_->statusText().isEmpty());
    ready();
    window_->generalConfig(kTxBox);
    EXPECT_EQ(emulator_->box(0).alias, QStringLiteral("会议室"));
}

// Without an account because the settings file was damaged, the window says so first.
TEST_F(ExtenderWindowTest, AnAccountLostWithADamagedSettingsFileIsToldSo) {
    const QString damaged = QStringLiteral("文件“Setting.ini”不是有效的设置文件");
    open([&](ExtenderWindowOptions& o) {
        o.settings.boxUser.clear();
        o.settings.boxPassword.clear();
        o.settings.unreadSettings = damaged;
    });
    EXPECT_EQ(window_->statusText(), damaged + u'\n' + kmText("SKmNoAccount"));
}

TEST_F(ExtenderWindowTest, UpgradeServesTheFirmwareAndShowsProgress) {
    const QString file = dir_.filePath("km_tx.bin");
    {
        QByteArray fw(5000, '\x11');
        qToLittleEndian<quint32>(0x20000000, fw.data());
        fw.replace(1024, 4, "V3.2");
        fw.replace(1056, 2, "TX");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fw);
    }
    QString chosen = file;
    open([&chosen](ExtenderWindowOptions& o) {
        o.chooseFirmware = [&chosen](QWidget*) { return chosen; };
    });
    window_->setFocusedRow(kRxBox, 0);
    ready();
    window_->upgrade(kRxBox);  // a TX image for an RX box
    EXPECT_EQ(prompts_.takeLast(), QStringLiteral("不是一个有效的RX固件文件！"));
    const int row = window_->model().indexOfMac(kTxBox, emulator_->box(1).mac);
    window_->setFocusedRow(kTxBox, row);
    ready();
    window_->upgrade(kTxBox);
    settle();
    EXPECT_EQ(prompts_.takeLast(), QStringLiteral("升级固件文件成功下载！"));
    EXPECT_EQ(emulator_->box(1).upgrades, 1);
    EXPECT_EQ(emulator_->box(1).appVer, "V3.2");
    EXPECT_EQ(window_->statusText(), QStringLiteral("设备Id:::KMTX0002 升级固件文件成功下载！"));
    ASSERT_TRUE(window_->tftpServer());
    EXPECT_TRUE(QFile::exists(dir_.filePath("data/km_tx.bin")));
}

}  // namespace
}  // namespace vx::extender::test
