// The window's longest stall while the data sync window of the backup service packs the
// package it offers and opens its service ("PackAndOpen": project settings and user data,
// until the service is open), and while it restores a package it fetched:
// "FetchEndAndRestore" from the moment the package's last byte came in, through the fetch's
// digest check and file, the restore and its notice, to the restart it asks for; "Restore"
// from the fetched package's storing: the restore, its notice and the restart (the fetch
// itself has its own benchmark). The package is the window's own, fetched over loopback; the
// data root holds 96 MB of user data (96 scene pictures of 1 MB). In frames of 16.7 ms, with
// the longest stall of the idle loop for the same time as the floor (ratio_to_floor); goal: at
// most one frame. Each run checks its work: the pack wrote a package of project settings and
// user data holding the pictures and the service opened on it; the sync restarted once and
// the restore put back the packed picture the run had changed. The sync's question whether it
// may replace the accounts is answered Yes through the prompt interface, as an operator who
// syncs answers it.
// Each step starts from the turning loop and the loop turns a little after its end, so a
// step that holds the window shows as a stall. An administrator is logged in first, as in the
// console: the sync's rights check then reads the accounts the console read at its start
// (made there on a first start, their passwords hashed), not the accounts made anew. "step_s" is the measured step; the label
// names the phases at the ends of the longest stall.
#include "backup/backup_texts.h"
#include "backup/backup_utils.h"
#include "backup/data_sync_form.h"
#include "backup/tcp_sync.h"
#include "foundation/app/data_root.h"
#include "foundation/app/restored_files.h"
#include "foundation/settings/device_paths.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "main/services/main_services.h"
#include "main/services/package_backup.h"
#include "stall_probe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <memory>

namespace vx {
namespace {

constexpr int kPictures = 96;
constexpr qsizetype kPictureBytes = 1024 * 1024;
// A step starts from the turning loop this long after the probe (so the probe's ticks run
// before it), and the loop turns this long after the step's end before the probe stops (so
// a step that held the window ends a gap the probe sees).
constexpr int kStartAfterMs = 20;
constexpr int kTurnAfterMs = 30;

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A console's data root with its pictures, the backup service and its sync window, whose
// service offers on a loopback port and whose client fetches from it.
class SyncFormRig {
public:
    SyncFormRig() {
        setDataRoot(root_.path());
        setCurrentDeviceId(QString());
        clearFilesRestoredForTests();
        // An administrator logged in, as before the sync window can open: the console reads
        // its accounts (a first start makes them, hashing their passwords) when it starts, not
        // when the sync checks the user's right to it.
        UserMgr& users = userMgr();
        users.CurrentUser = QStringLiteral("Admin");
        users.CurrentUserMode = 0;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           root_.filePath(QStringLiteral("user-settings")));
        // The sync asks whether it may replace this console's accounts (default No): the run
        // agrees, as an operator who syncs does. Any other question is declined.
        const QString replaceQuery =
            backup::text("SSyncReplaceQuery").section(QStringLiteral("%s"), 0, 0);
        previousPrompts_ = setPromptService(std::make_shared<FunctionPromptService>(
            [this, replaceQuery](const PromptRequest& r) {
                if (r.kind != PromptKind::Question)
                    return PromptButton::Ok;
                if (!r.text.startsWith(replaceQuery))
                    return PromptButton::No;
                ++replaceAgreed_;
                return PromptButton::Yes;
            }));
        if (!QDir().mkpath(root_.filePath(QStringLiteral("Config"))) ||
            !writeBytes(root_.filePath(QStringLiteral("Config/Setting.ini")),
                        "[Security]\r\nSyncSecret=bench-secret\r\n")) {
            error_ = "cannot write the settings";
            return;
        }
        const QString sights = getDeviceConfigPath() + QStringLiteral("/Sights");
        QDir().mkpath(sights);
        QByteArray picture(kPictureBytes, Qt::Uninitialized);
        quint64 x = 0x2545F4914F6CDD1Dull;
        for (int i = 0; i < kPictures; ++i) {
            for (qsizetype b = 0; b < picture.size(); ++b) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                picture[b] = char(x >> 24);
            }
            const QString path = sights + QStringLiteral("/%1.%2.png").arg(i % 4).arg(i / 4 + 1);
            if (!writeBytes(path, picture)) {
                error_ = "cannot write the pictures";
                return;
            }
            if (i == 0) {
                watched_ = path;
                watchedBytes_ = picture;
            }
        }
        addPackageBackup(services_);
        services_.backup->setRestartHandler([this] {
            ++restarts_;
            if (onRestart_)
                onRestart_();
        });
        services_.backup->showDataSyncForm(&window_);
        form_ = window_.findChild<backup::DataSyncForm*>();
        if (!form_) {
            error_ = "no sync window";
            return;
        }
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port_ = probe.serverPort();
        probe.close();
        form_->edBindIP->setText(QStringLiteral("127.0.0.1"));
        form_->edBindPort->setText(QString::number(port_));
        form_->edServerIP->setText(QStringLiteral("127.0.0.1"));
        form_->edPort->setText(QString::number(port_));
    }
    ~SyncFormRig() {
        services_.backup.reset();
        freeUserMgr();
        setPromptService(previousPrompts_);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        clearFilesRestoredForTests();
        setDataRoot(QString());
    }

    const char* error() const { return error_; }
    backup::DataSyncForm& form() { return *form_; }
    QString package() const { return appFile(QStringLiteral("temp/syncdata.dat")); }

    // Opens the service (its pack first) from the turning loop; whether it opened on a whole
    // package.
    bool pack(int limitMs) {
        bool asked = false;
        QTimer::singleShot(kStartAfterMs, form_, [&] {
            form_->toggleService();
            asked = true;
        });
        bench::turnUntil([&] { return asked && !form_->packing(); }, limitMs);
        return form_->server().isActive() && packageIsWhole();
    }
    void closeService() {
        if (form_->server().isActive())
            form_->toggleService();
    }
    bool packageIsWhole() const {
        const std::optional<int> flags = backup::BackupUtils::readBackupFlags(package());
        return flags == (backup::content::kProject | backup::content::kUserData) &&
               QFileInfo(package()).size() >= qint64(kPictures) * kPictureBytes;
    }

    // Changes the watched picture (the restore must bring the packed one back).
    bool changeWatched() { return writeBytes(watched_, "changed"); }
    // Fetches the offered package and restores it; whether the restart came (once).
    // `onReceived` runs when the package's last byte came in, `onStored` when the window
    // logs that the fetched package was checked and stored (just before the fetch's end
    // reaches it and it starts the restore), `onFetched` after it started the restore and
    // `onRestart` in the restart.
    bool syncAndRestore(int limitMs, const std::function<void()>& onReceived,
                        const std::function<void()>& onStored,
                        const std::function<void()>& onFetched,
                        const std::function<void()>& onRestart) {
        const int before = restarts_;
        const int agreedBefore = replaceAgreed_;
        onRestart_ = onRestart;
        const QString failed = backup::text("SSyncFailed");
        const auto failures = [&] { return form_->memoLog->toPlainText().count(failed); };
        const qsizetype failuresBefore = failures();
        QMetaObject::Connection received = QObject::connect(
            &form_->client(), &backup::TcpSyncClient::progress, form_,
            [&onReceived](qint64 got, qint64 total) {
                if (got == total)
                    onReceived();
            });
        const QString storedLine = backup::text("SSyncReceived").section(QStringLiteral("%s"), 0, 0);
        bool stored = false;
        QMetaObject::Connection logged = QObject::connect(
            form_->memoLog, &QPlainTextEdit::textChanged, form_, [&] {
                if (!stored && form_->memoLog->toPlainText().section(u'\n', -1).contains(storedLine)) {
                    stored = true;
                    onStored();
                }
            });
        QMetaObject::Connection fetched = QObject::connect(
            &form_->client(), &backup::TcpSyncClient::finished, form_,
            [&onFetched](bool, const QString&) { onFetched(); });
        form_->sync();
        // The question was answered and the fetch started; else the sync stopped at once.
        started_ = replaceAgreed_ == agreedBefore + 1 && form_->client().isBusy();
        if (started_) {
            bench::turnUntil([&] { return restarts_ > before || failures() > failuresBefore; },
                             limitMs);
        }
        QObject::disconnect(received);
        QObject::disconnect(logged);
        QObject::disconnect(fetched);
        onRestart_ = nullptr;
        // As after the restart: a fresh process may save again.
        clearFilesRestoredForTests();
        return started_ && restarts_ == before + 1;
    }
    // Whether the last sync was agreed to and started fetching.
    bool syncStarted() const { return started_; }
    // Whether the watched picture is the packed one again (read once the step was measured;
    // the restart follows the restore's end, which the tests hold to).
    bool watchedIsPacked() const { return bytesOf(watched_) == watchedBytes_; }

private:
    QTemporaryDir root_;
    MainServices services_;
    QWidget window_;
    backup::DataSyncForm* form_ = nullptr;
    std::shared_ptr<PromptService> previousPrompts_;
    const char* error_ = nullptr;
    quint16 port_ = 0;
    QString watched_;
    QByteArray watchedBytes_;
    std::function<void()> onRestart_;
    int restarts_ = 0;
    int replaceAgreed_ = 0;  // times the run agreed that the sync replaces the accounts
    bool started_ = false;
};

double idleFloor() {
    bench::StallProbe idle;
    idle.setPhase("idle");
    idle.start();
    bench::turnFor(1000);
    return idle.stop();
}

void BM_SyncFormPackAndOpen96MB(benchmark::State& state) {
    SyncFormRig rig;
    if (rig.error()) {
        state.SkipWithError(rig.error());
        return;
    }
    bench::StallSums sums;
    double stepS = 0;
    int whole = 0;
    std::string worst;
    double worstMs = -1;
    for (auto _ : state) {
        rig.closeService();
        QFile::remove(rig.package());
        const double floor = idleFloor();
        bench::StallProbe probe;
        probe.setPhase("pack");
        probe.start();
        QElapsedTimer t;
        t.start();
        const bool ok = rig.pack(120000);
        stepS += double(t.elapsed() - kStartAfterMs) / 1000.0;
        probe.setPhase("open");
        bench::turnFor(kTurnAfterMs);
        if (probe.longestMs() > worstMs) {
            worstMs = probe.longestMs();
            worst = probe.where();
        }
        sums.add(floor, probe);
        whole += ok ? 1 : 0;
    }
    if (sums.runs == 0)
        return;
    if (whole != sums.runs)
        state.SkipWithError("the package was not written whole or the service did not open");
    sums.report(state);
    state.counters["step_s"] = stepS / sums.runs;
    state.SetLabel(worst);
}
BENCHMARK(BM_SyncFormPackAndOpen96MB)->Iterations(3)->Unit(benchmark::kMillisecond);

// Where a restore row's measured step starts.
enum class RestoreSpan {
    FromLastByte,  // the package's last byte came in: the fetch's digest check and file first
    FromStored,    // the fetched package was checked and stored: the restore alone
};

void syncFormRestoreRow(benchmark::State& state, RestoreSpan span) {
    SyncFormRig rig;
    if (rig.error()) {
        state.SkipWithError(rig.error());
        return;
    }
    if (!rig.pack(120000)) {
        state.SkipWithError("the service did not open on a whole package");
        return;
    }
    bench::StallSums sums;
    double stepS = 0;
    int restored = 0;
    std::string worst;
    double worstMs = -1;
    for (auto _ : state) {
        if (!rig.changeWatched()) {
            state.SkipWithError("cannot change the watched picture");
            return;
        }
        const double floor = idleFloor();
        bench::StallProbe probe;
        QElapsedTimer t;
        bool measured = false;
        auto begin = [&](const char* phase) {
            probe.setPhase(phase);
            probe.start();
            t.start();
        };
        const bool ok = rig.syncAndRestore(
            120000,
            [&] {
                if (span == RestoreSpan::FromLastByte)
                    begin("received");
            },
            [&] {
                if (span == RestoreSpan::FromStored)
                    begin("stored");
                else
                    probe.setPhase("stored");
            },
            [&] { probe.setPhase("restore"); },
            [&] {
                // The restart ends the measured step (a restart ends the process).
                probe.setPhase("restarted");
                stepS += double(t.elapsed()) / 1000.0;
                measured = true;
            });
        if (!rig.syncStarted()) {
            state.SkipWithError("the sync did not start: its accounts question was not agreed to");
            return;
        }
        if (!measured) {
            state.SkipWithError("the sync did not reach the restart");
            return;
        }
        bench::turnFor(kTurnAfterMs);
        if (probe.longestMs() > worstMs) {
            worstMs = probe.longestMs();
            worst = probe.where();
        }
        sums.add(floor, probe);
        restored += ok && rig.watchedIsPacked() ? 1 : 0;
    }
    if (restored != sums.runs)
        state.SkipWithError("the restore did not put the packed picture back, or no restart came");
    sums.report(state);
    state.counters["step_s"] = stepS / sums.runs;
    state.SetLabel(worst);
}

// From the package's last byte: the fetch's digest check and file, the restore, its notice
// and the restart.
void BM_SyncFormFetchEndAndRestore96MB(benchmark::State& state) {
    syncFormRestoreRow(state, RestoreSpan::FromLastByte);
}
BENCHMARK(BM_SyncFormFetchEndAndRestore96MB)->Iterations(3)->Unit(benchmark::kMillisecond);

// From the fetched package's storing: the restore, its notice and the restart.
void BM_SyncFormRestore96MB(benchmark::State& state) {
    syncFormRestoreRow(state, RestoreSpan::FromStored);
}
BENCHMARK(BM_SyncFormRestore96MB)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vx
