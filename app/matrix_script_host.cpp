// videowall-matrix-script: runs the user-written matrix protocols of a console, one request
// after the other (see drivers/matrix/script_host.h). The console starts it with its limits
// and talks to it through the standard input and output.

#include "drivers/matrix/script_host.h"
#include "tool_options/tool_options.h"

#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

qint64 readSome(char* data, qint64 size) {
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, data, size_t(size));
        if (n >= 0 || errno != EINTR)
            return qint64(n);
    }
}

bool writeAll(QByteArrayView bytes) {
    const char* at = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        left -= n;
    }
    return true;
}

// The processor time the console started the program with is what each run may take: the
// limit is moved on before every run, so the runs before do not count. It ends a runaway
// script even when the console is gone and cannot end the program.
struct CpuBudget {
    rlim_t seconds = RLIM_INFINITY;

    CpuBudget() {
        rlimit l{};
        if (getrlimit(RLIMIT_CPU, &l) == 0)
            seconds = l.rlim_cur;
    }

    void renew() const {
        rlimit l{};
        rusage used{};
        if (seconds == RLIM_INFINITY || getrlimit(RLIMIT_CPU, &l) != 0 ||
            getrusage(RUSAGE_SELF, &used) != 0)
            return;
        const rlim_t spent = rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec + 1);
        l.rlim_cur = l.rlim_max == RLIM_INFINITY ? spent + seconds
                                                 : std::min(spent + seconds, l.rlim_max);
        setrlimit(RLIMIT_CPU, &l);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The console starts it without arguments; one started by hand says what it is.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs the user-written matrix protocols of the video-wall console, one request after "
        "the other. The console starts it and talks to it through its standard input and "
        "output; it is not run by hand."));
    parser.addHelpOption();
    vx::tools::readToolOptions(parser, app);
    const CpuBudget budget;
    return vx::matrix::serveMatrixScriptRuns(readSome, writeAll, [&budget] { budget.renew(); });
}
