// The console's accounts at ten times a large site. A site is taken as 50 accounts; ten times
// it is 500. Through the account dialog, as an administrator works it: open (the list), an
// account added (typed, saved with its password's hash into the account file), that account
// deleted; the account file's load; and a log-in of the last account (its look-up and its
// password's check). Each is timed at the site's size (the floor, in the same run) and at ten
// times it; "<step>_ratio" is the second over the first. Goal: at most 10 (the sizes' ratio:
// no step grows faster than its accounts). The work is checked: the add and delete change the
// accounts by one, the loaded file holds every account and the log-in succeeds.

#include "backup/user_mgr_form.h"
#include "bench_support.h"
#include "foundation/users/user_mgr.h"
#include "testsupport/temp_data_root.h"

#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

#include <string>

namespace {

using namespace vx;
using namespace vx::backup;
using bench::msOf;

// The steps at `count` accounts; an empty text when the work happened.
std::string timeSteps(int count, bench::StepTimes& times) {
    constexpr int kEdits = 3;
    struct {
        double open = 0, add = 0, remove = 0, load = 0, login = 0;
    } t;
    test::TempDataRoot root;
    const QString file = root.file(QStringLiteral("Config/UserData.vdt"));
    UserMgr users(file, UserMgr::Defaults{});
    while (users.UserCollection.count() < count) {
        UserItem& u = users.UserCollection.add();
        u.UserName = QStringLiteral("op%1").arg(users.UserCollection.count());
        u.UserType = 2;
        users.setPassword(u, QStringLiteral("pw"));
    }
    users.CurrentUser = QStringLiteral("Admin");
    users.CurrentUserMode = 0;
    if (!users.save())
        return "the account file was not written";

    std::unique_ptr<UserMgrForm> form;
    t.open = msOf([&] {
        form = std::make_unique<UserMgrForm>(users, UserMgrOptions{});
        form->show();
    });
    t.add = t.remove = 0;
    for (int i = 0; i < kEdits; ++i) {
        const QString name = QStringLiteral("new%1").arg(i);
        t.add += msOf([&] {
            form->addAccount();
            form->edAccount->setText(name);
            form->edPassword->setText(QStringLiteral("x"));
            form->edPassword2->setText(QStringLiteral("x"));
            form->cbType->setCurrentIndex(2);
            form->saveAccount();
        });
        if (users.UserCollection.count() != count + 1 || form->lvUsers->topLevelItemCount() != count + 1)
            return "an account was not added";
        t.remove += msOf([&] {
            form->selectRow(users.indexOf(name));
            form->deleteAccount();
        });
        if (users.UserCollection.count() != count || users.indexOf(name) >= 0)
            return "the added account was not deleted";
    }
    t.add /= kEdits;
    t.remove /= kEdits;

    std::unique_ptr<UserMgr> loaded;
    t.load = msOf([&] { loaded = std::make_unique<UserMgr>(file, UserMgr::Defaults{}); });
    if (loaded->UserCollection.count() != count)
        return "the account file did not keep every account";
    const QString last = QStringLiteral("op%1").arg(count);
    LoginResult result = LoginResult::NoUser;
    t.login = msOf([&] { result = loaded->login(last, QStringLiteral("pw")); });
    if (result != LoginResult::Ok)
        return "the last account could not log in";
    times = {{"open", t.open}, {"add", t.add}, {"delete", t.remove}, {"load", t.load}, {"login", t.login}};
    return {};
}

void BM_AccountsAtTenTimesASite(benchmark::State& state) {
    bench::surveyAtTenTimes(state, 50, timeSteps);
}
BENCHMARK(BM_AccountsAtTenTimesASite)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
