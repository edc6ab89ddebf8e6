// videowall-matrix-script: runs one user-written matrix protocol for the console (see
// drivers/matrix/script_host.h). The console starts it with its limits and talks to it
// through the standard input and output.

#include "drivers/matrix/script_host.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QFile>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QFile in;
    QFile out;
    if (!in.open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered) ||
        !out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 1;
    return vx::matrix::serveMatrixScriptRun(in, out);
}
