// The one main() of every benchmark program: a Qt application (offscreen unless
// QT_QPA_PLATFORM names a platform) around Google Benchmark's runner.
//
// A device exchange asked for on the window's thread is answered as failed at once (the device
// manager warns of it): a benchmark that meets one measured a failure, not the console's path.
// Every such warning is counted; a benchmark after which the count grew is reported as an
// error naming it, and the program ends with status 1.
//
// Results show as the console table or as JSON (--benchmark_format=json); CSV is written only
// to a file (--benchmark_out=<file> --benchmark_out_format=csv).
#include <QApplication>
#include <QByteArray>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// What the device manager warns when it answers a blocking call on its own thread as failed.
constexpr const char kFailedWithoutWaiting[] = "answered as failed without waiting";

std::atomic<int> failedWithoutWaiting{0};
QtMessageHandler previousHandler = nullptr;

void countingHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && text.contains(QLatin1String(kFailedWithoutWaiting)))
        failedWithoutWaiting.fetch_add(1);
    if (previousHandler)
        previousHandler(type, context, text);
}

// The display reporter the flags ask for, reporting as an error every benchmark during which a
// device exchange was answered as failed without waiting.
template <typename Base>
class GuardedReporter final : public Base {
public:
    template <typename... Args>
    explicit GuardedReporter(Args... args) : Base(args...) {}

    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override {
        const int now = failedWithoutWaiting.load();
        const int grown = now - seen_;
        seen_ = now;
        if (grown <= 0 || runs.empty()) {
            Base::ReportRuns(runs);
            return;
        }
        const std::string name = runs.front().benchmark_name();
        const std::string message =
            std::to_string(grown) +
            " device exchange(s) asked for on the window's thread were answered as failed "
            "without waiting: the benchmark measured a failure, not the console's path";
        std::vector<benchmark::BenchmarkReporter::Run> marked = runs;
        for (auto& r : marked) {
            r.error_occurred = true;
            r.error_message = message;
        }
        failed_.push_back(name + ": " + message);
        Base::ReportRuns(marked);
    }

    const std::vector<std::string>& failed() const { return failed_; }

private:
    int seen_ = 0;
    std::vector<std::string> failed_;
};

bool hasArgument(int argc, char** argv, const char* text) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], text) == 0)
            return true;
    }
    return false;
}

template <typename Reporter>
int runGuarded(Reporter& reporter) {
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const std::string& f : reporter.failed())
        std::fprintf(stderr, "benchmark failed: %s\n", f.c_str());
    return reporter.failed().empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Read before Initialize takes the runner's flags out of argv.
    const bool json = hasArgument(argc, argv, "--benchmark_format=json");
    const bool tabular = hasArgument(argc, argv, "--benchmark_counters_tabular=true");
    const bool noColor = hasArgument(argc, argv, "--benchmark_color=false");
    if (hasArgument(argc, argv, "--benchmark_format=csv")) {
        std::fprintf(stderr,
                     "%s: no CSV on the screen; use --benchmark_format=json, or write CSV to a "
                     "file with --benchmark_out=<file> --benchmark_out_format=csv\n",
                     argv[0]);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    previousHandler = qInstallMessageHandler(countingHandler);
    if (json) {
        GuardedReporter<benchmark::JSONReporter> reporter;
        return runGuarded(reporter);
    }
    int options = benchmark::ConsoleReporter::OO_None;
    if (tabular)
        options |= benchmark::ConsoleReporter::OO_Tabular;
    if (!noColor && isatty(STDOUT_FILENO))
        options |= benchmark::ConsoleReporter::OO_Color;
    GuardedReporter<benchmark::ConsoleReporter> reporter{
        benchmark::ConsoleReporter::OutputOptions(options)};
    return runGuarded(reporter);
}
