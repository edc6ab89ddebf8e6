/*
 * Runs box tasks, the task pool and discovery against an emulator on loopback addresses, and
 * checks what they report. The fixture starts four emulated boxes and holds the settings. A test
 * first sets a box's links or fault and adjusts the settings, then runs a task and reads its
 * result. These changes last for the rest of the test, so the order of steps within a test
 * matters. The login texts and the account stores are checked without an emulator.
 */
#include "extender_fixture.h"

#include "extender/box_accounts.h"
#include "extender/box_discovery.h"
#include "extender/box_tasks.h"

namespace vx::extender::test {
namespace {

// GoogleTest makes a new fixture for each test, so faults, links and changed settings do not leak
// from one test into the next.
class ExtenderTasks : public ::testing::Test {
protected:
    void SetUp() override {
        // Two TX boxes at .40 and .41, then two RX boxes at .42 and .43. Box indexes follow the
        // same order, so box(0) is .40 and fault index 2 means .42.
        emulator_ = std::make_unique<tools::BoxEmulator>(emulatorOptions("127.0.0.40", 2, 2));
        // A fatal failure here also keeps the test body from running, so no test works with a null
        // or unstarted emulator.
        ASSERT_TRUE(emulator_->start()) << qPrintable(emulator_->errorText());
        settings_ = testSettings(emulator_->port());
        settings_.replyTimeoutMs = 5000;  // an answer ends the wait
    }
    // Runs one task to its end and returns the result, waiting up to 30 seconds for the callback.
    // The link is built anew from settings_ on each call, so a changed timeout or account applies
    // from the next run on.
    BoxTaskResult run(const BoxTaskData& task) {
        ClientOptions o = clientOptions(settings_.boxPort, settings_.replyTimeoutMs);
        BoxLink link(o);
        Completion<BoxTaskResult> done;
        runBoxTask(link.call(), task, settings_, done.callback());
        return done.value(30000);
    }
    std::unique_ptr<tools::BoxEmulator> emulator_;
    ExtenderSettings settings_;
};

// The address lands in rxIp only for RxOnline; the other kinds, Link included, take it as the TX
// address.
BoxTaskData task(TaskKind kind, const QString& ip, const QString& mac, int type) {
    BoxTaskData t;
    t.kind = kind;
    (kind == TaskKind::RxOnline ? t.rxIp : t.txIp) = ip;
    t.mac = mac;
    t.deviceType = type;
    return t;
}

// A link of the TX box at .40 (mac "txmac") to the RX box at .42, with the RX box's account.
BoxTaskData linkTask() {
    // For a link, mac and deviceType describe the RX side although the address is the TX box's.
    // The TX box's own mac therefore travels separately in txMac.
    BoxTaskData link = task(TaskKind::Link, "127.0.0.40", "rxmac", kRxBox);
    link.rxIp = "127.0.0.42";
    link.rxUserName = kTestUser;
    link.rxPassword = kTestPassword;
    link.txMac = "txmac";
    return link;
}

TEST_F(ExtenderTasks, StatusChecksReportLinksAndOfflineBoxes) {
    // The first value comes back as relationIp, the second as linkState.
    emulator_->box(0).links = {{"127.0.0.42", 0}};
    BoxTaskResult tx = run(task(TaskKind::TxStatus, "127.0.0.40", "m0", kTxBox));
    ASSERT_TRUE(tx.status);
    EXPECT_EQ(tx.status->relationIp, "127.0.0.42");
    EXPECT_EQ(tx.status->linkState, 0);
    EXPECT_EQ(tx.status->usbH1Status, 2);
    EXPECT_EQ(tx.status->mac, "m0");
    EXPECT_EQ(tx.doneKind, 1);
    EXPECT_FALSE(tx.offline);

    // A box without links still gives a status report. Its linkState is -1, which keeps "no link"
    // apart from the state 0 seen above.
    const BoxTaskResult unlinked = run(task(TaskKind::TxStatus, "127.0.0.41", "m1", kTxBox));
    ASSERT_TRUE(unlinked.status);
    EXPECT_TRUE(unlinked.status->relationIp.isEmpty());
    EXPECT_EQ(unlinked.status->linkState, -1);

    emulator_->setFault(2, tools::BoxFault::Silent);
    settings_.replyTimeoutMs = 500;  // no answer comes
    const BoxTaskResult silent = run(task(TaskKind::RxOnline, "127.0.0.42", "m2", kRxBox));
    // Restored at once: the cases below expect real answers, which must not be cut off by the
    // short wait.
    settings_.replyTimeoutMs = 5000;
    ASSERT_TRUE(silent.offline);
    EXPECT_EQ(silent.offline->mac, "m2");
    // A box that is offline still counts as a finished task of its kind: 2 for RX, where the TX
    // checks gave 1.
    EXPECT_EQ(silent.doneKind, 2);
    EXPECT_TRUE(silent.logLines.contains(QStringLiteral("登录失败：")));  // no answer, no message

    // A prelogin the box refuses logs the box's message.
    settings_.boxUser = "nobody";
    const BoxTaskResult unknown = run(task(TaskKind::RxOnline, "127.0.0.43", "m3", kRxBox));
    EXPECT_TRUE(unknown.logLines.contains(QStringLiteral("登录失败：invalid user")))
        << qPrintable(unknown.logLines.join(u'|'));
    // Put back so that the next case fails on the password alone.
    settings_.boxUser = kTestUser;

    // A rejected login is only logged: the row stays.
    settings_.boxPassword = "wrong";
    const BoxTaskResult rejected = run(task(TaskKind::RxOnline, "127.0.0.43", "m3", kRxBox));
    // The box did answer, if only to refuse, so it must not be reported as offline.
    EXPECT_FALSE(rejected.offline);
    EXPECT_EQ(rejected.doneKind, 2);

    // No address: nothing is reported, nothing counted.
    const BoxTaskResult empty = run(task(TaskKind::RxOnline, "", "m3", kRxBox));
    EXPECT_FALSE(empty.offline);
    EXPECT_EQ(empty.doneKind, 0);

    // No account in the settings: nobody is called offline.
    settings_.boxUser.clear();
    const BoxTaskResult noAccount = run(task(TaskKind::TxStatus, "127.0.0.40", "m0", kTxBox));
    EXPECT_FALSE(noAccount.offline);
    // Unlike the task without an address, this one is still counted.
    EXPECT_EQ(noAccount.doneKind, 1);
}

TEST_F(ExtenderTasks, LinkAndCancelReportWhatTheBoxDid) {
    BoxTaskData link = linkTask();
    link.deviceId = "KMRX0001";
    const BoxTaskResult ok = run(link);
    // actionOk has two layers: whether an outcome was reported at all, and whether the action
    // worked. The first must be checked before the value is read.
    ASSERT_TRUE(ok.actionOk);
    EXPECT_TRUE(*ok.actionOk);
    ASSERT_TRUE(ok.status);
    EXPECT_EQ(ok.status->relationIp, "127.0.0.42");
    // The report is about the TX box, so it carries txMac and not the RX mac that the task holds
    // in mac.
    EXPECT_EQ(ok.status->mac, "txmac");
    ASSERT_EQ(emulator_->box(0).links.size(), 1);
    EXPECT_EQ(emulator_->box(0).links[0].targetPort, 65001);  // no port given
    EXPECT_EQ(emulator_->box(0).links[0].targetSn, "KMRX0001");

    link.rxIp.clear();  // the box refuses a link without a target
    const BoxTaskResult refused = run(link);
    ASSERT_TRUE(refused.actionOk);
    EXPECT_FALSE(*refused.actionOk);
    // A refused link brings no status, so nothing suggests a changed relation.
    EXPECT_FALSE(refused.status);
    EXPECT_TRUE(refused.actionText.contains(QStringLiteral("业务连接下发失败")));

    const BoxTaskResult cancel = run(task(TaskKind::Cancel, "127.0.0.40", "txmac", kTxBox));
    ASSERT_TRUE(cancel.actionOk);
    EXPECT_TRUE(*cancel.actionOk);
    EXPECT_TRUE(emulator_->box(0).links.isEmpty());

    emulator_->setFault(0, tools::BoxFault::WrongTypes);  // "result" a non-empty text
    // The cancel above emptied the list, so the box needs a link again for this one to act on.
    emulator_->box(0).links = {{"127.0.0.42", 0}};
    const BoxTaskResult notDone = run(task(TaskKind::Cancel, "127.0.0.40", "txmac", kTxBox));
    ASSERT_TRUE(notDone.actionOk);
    // An answer alone is not success: a result of the wrong type counts as not done.
    EXPECT_FALSE(*notDone.actionOk);
}

// A link whose answer comes after the wait: the box is read again; the link it lists is a
// success, told as a late answer, never as a refusal.
TEST_F(ExtenderTasks, ALateLinkAnswerIsReadAgainNotRefused) {
    // Well below the 3000 given to the fault, so the wait runs out before the answer comes.
    settings_.replyTimeoutMs = 800;
    emulator_->setFault(0, tools::BoxFault::LateChange, 3000);
    const BoxTaskResult r = run(linkTask());
    ASSERT_TRUE(r.actionOk);
    EXPECT_TRUE(*r.actionOk);
    EXPECT_EQ(r.actionText,
              QStringLiteral("盒子 127.0.0.40 没有及时应答，更改可能已经生效：已重新读取盒子。"));
    // With no answer in time, the relation comes from reading the box again.
    ASSERT_TRUE(r.status);
    EXPECT_EQ(r.status->relationIp, "127.0.0.42");
}

// A login the box refuses tells the operator the box's reason, after which box and address.
TEST_F(ExtenderTasks, ARefusedLoginSaysTheBoxsReason) {
    settings_.boxPassword = "wrong";
    BoxTaskData link = task(TaskKind::Link, "127.0.0.40", "rxmac", kRxBox);
    link.rxIp = "127.0.0.42";
    // Both kinds log in to the TX box first, so they must fail with the same text. The link task
    // carries no RX account, and the failure still names the TX box.
    for (const BoxTaskData& t : {link, task(TaskKind::Cancel, "127.0.0.40", "txmac", kTxBox)}) {
        const BoxTaskResult r = run(t);
        ASSERT_TRUE(r.actionOk);
        EXPECT_FALSE(*r.actionOk);
        // The last line is the console's own text for code 1011, not the message sent by the box.
        EXPECT_EQ(r.actionText, QStringLiteral("登录TX设备失败（地址 127.0.0.40）。\n无效的密码。"));
    }
}

TEST(ExtenderLoginText, NamesTheBoxsReasonOnlyForARefusedLogin) {
    // Puts a login outcome together by hand, so step, status and code can be combined freely
    // without a box.
    auto outcome = [](LoginOutcome::Step step, RpcStatus status, int code, const char* message) {
        LoginOutcome o;
        o.step = step;
        o.outcome.status = status;
        o.outcome.code = code;
        o.outcome.message = QString::fromUtf8(message);
        return o;
    };
    const QString head = QStringLiteral("登录RX设备失败（地址 1.2.3.4）。");
    // A reason is added only when the login step itself failed with an error from the box. It is
    // chosen by code: 4242 gives the general text and the box's "x" is not shown. Without an
    // answer, or after a refused prelogin, the head stands alone.
    const struct {
        const char* what;
        LoginOutcome login;
        QString text;
    } cases[] = {
        {"a wrong password",
         outcome(LoginOutcome::LoginFailed, RpcStatus::BoxError, 1011, "invalid password"),
         head + QStringLiteral("\n无效的密码。")},
        {"a code the console does not know",
         outcome(LoginOutcome::LoginFailed, RpcStatus::BoxError, 4242, "x"),
         head + QStringLiteral("\n未知错误!")},
        {"no answer to the login", outcome(LoginOutcome::LoginFailed, RpcStatus::NoAnswer, -1, ""),
         head},
        // The prelogin's own refusal is told in a box of its own.
        {"a refused prelogin",
         outcome(LoginOutcome::PreLoginFailed, RpcStatus::BoxError, 1010, "invalid user"), head},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loginFailureText(QStringLiteral("RX设备"), QStringLiteral("1.2.3.4"), c.login),
                  c.text)
            << c.what;
}

TEST_F(ExtenderTasks, PoolRunsTasksConcurrentlyAndReportsOnItsThread) {
    BoxTaskPool pool(settings_);
    // Plain variables without a lock. The lambdas below have no receiver object, so they run in
    // whichever thread emits, and this holds only while the pool emits on the test's thread.
    int done = 0;
    QList<BoxStatusReport> statuses;
    QObject::connect(&pool, &BoxTaskPool::taskDone, [&done](int) { ++done; });
    QObject::connect(&pool, &BoxTaskPool::boxStatus,
                     [&statuses](const BoxStatusReport& s) { statuses.append(s); });
    // Tasks 0 and 1 check the TX boxes at .40 and .41, tasks 2 and 3 the RX boxes at .42 and .43.
    for (int i = 0; i < 4; ++i) {
        pool.add(task(i < 2 ? TaskKind::TxStatus : TaskKind::RxOnline,
                      QStringLiteral("127.0.0.%1").arg(40 + i), QString::number(i),
                      i < 2 ? kTxBox : kRxBox));
    }
    EXPECT_TRUE(vx::test::pumpUntil([&done] { return done == 4; }, 10000));
    ASSERT_EQ(statuses.size(), 4);
    for (const BoxStatusReport& s : statuses)  // the RX boxes only answered their login
        EXPECT_EQ(s.answerOnly, s.deviceType == kRxBox) << s.mac.toStdString();
}

TEST_F(ExtenderTasks, StoppingThePoolEndsWaitsAndDropsReports) {
    emulator_->setFault(0, tools::BoxFault::Silent);
    // Twice the bound checked below, so the test can pass only if destroying the pool cuts the
    // wait short.
    settings_.replyTimeoutMs = 5000;
    int reports = 0;
    QElapsedTimer clock;
    clock.start();
    {
        BoxTaskPool pool(settings_);
        QObject::connect(&pool, &BoxTaskPool::taskDone, [&reports](int) { ++reports; });
        pool.add(task(TaskKind::TxStatus, "127.0.0.40", "m0", kTxBox));
        // Lets the task become active first, so that the pool is destroyed while work is under
        // way. This may take up to 2000 ms, which the bound of 2500 leaves room for.
        vx::test::pumpUntil([&pool] { return pool.activeCount() == 1; }, 2000);
    }
    EXPECT_LT(clock.elapsed(), 2500);
    // Gives a report still queued in the event loop the chance to arrive. Without this the count
    // would be 0 even if one had been left behind.
    vx::test::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(reports, 0);
}

TEST(ExtenderAccounts, FirstConfirmedAccountIsOfferedAndUserNamesIgnoreCase) {
    LoginAccounts accounts;
    EXPECT_FALSE(accounts.find("RX1"));
    accounts.add({"10.0.0.3", "RX1", "first", "p1"});
    accounts.add({"10.0.0.4", "RX2", "other", "p2"});
    // The same box with another account: the earlier entry must win, so find still returns
    // "first".
    accounts.add({"10.0.0.3", "RX1", "second", "p3"});
    ASSERT_TRUE(accounts.find("RX1"));
    EXPECT_EQ(accounts.find("RX1")->userName, "first");

    BoxUserStore users;
    users.add({"Admin", "x", 0});
    users.add({"operator", "y", 1});
    // The index is the position in order of adding, so the second user is 1; an unknown name gives
    // -1.
    EXPECT_EQ(users.indexOf("OPERATOR"), 1);
    EXPECT_EQ(users.indexOf("nobody"), -1);
}

TEST(ExtenderDiscovery, EveryBoxAnswersAndACycleNobodyAnswersEnds) {
    // Three TX and two RX boxes, at .60 to .64; the hub sits just below them at .59.
    auto options = emulatorOptions("127.0.0.60", 3, 2);
    options.hubAddress = "127.0.0.59";
    tools::BoxEmulator emulator(options);
    ASSERT_TRUE(emulator.start()) << qPrintable(emulator.errorText());

    BoxDiscovery::Options o;
    o.boxPort = emulator.port();
    o.broadcastAddresses = {"127.0.0.59", "127.0.0.60"};  // the hub, and one box directly
    // The cycle ends after the window: long enough for every box to answer on a busy machine.
    o.answerWindowMs = 5000;
    // Longer than the 30 seconds waited below, so no second cycle can start and the counts belong
    // to one cycle.
    o.intervalMs = 60000;
    BoxDiscovery discovery(o);
    QList<BoxRecord> found;
    int started = 0;
    QList<bool> ended;
    QObject::connect(&discovery, &BoxDiscovery::boxFound,
                     [&found](const BoxRecord& b) { found.append(b); });
    QObject::connect(&discovery, &BoxDiscovery::cycleStarted, [&started] { ++started; });
    QObject::connect(&discovery, &BoxDiscovery::cycleEnded, [&ended](bool a) { ended.append(a); });
    ASSERT_TRUE(discovery.start());
    EXPECT_GE(discovery.localPort(), 65001);
    EXPECT_TRUE(vx::test::pumpUntil([&ended] { return !ended.isEmpty(); }, 30000));
    EXPECT_EQ(started, 1);
    // Five answers through the hub and one more from .60 asked directly: repeated answers are
    // passed on, not merged.
    EXPECT_EQ(found.size(), 6);  // five boxes, the first one twice
    EXPECT_EQ(ended, QList<bool>{true});
    int tx = 0;
    for (const BoxRecord& b : found)
        tx += b.deviceType == kTxBox;
    // Three TX boxes plus the second answer of .60, which is a TX box too.
    EXPECT_EQ(tx, 4);

    // Nobody listens here: the cycle still ends.
    BoxDiscovery::Options quiet = o;
    quiet.broadcastAddresses = {"127.0.0.250"};
    quiet.answerWindowMs = 300;
    BoxDiscovery nobody(quiet);
    // answered starts as true so that the final false can only have come from the signal.
    bool quietEnded = false, answered = true;
    QObject::connect(&nobody, &BoxDiscovery::cycleEnded, [&](bool a) {
        quietEnded = true;
        answered = a;
    });
    ASSERT_TRUE(nobody.start());
    EXPECT_TRUE(vx::test::pumpUntil([&quietEnded] { return quietEnded; }, 30000));
    EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace vx::extender::test
