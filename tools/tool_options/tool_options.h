#pragma once
// How every tool of the project reads its command line. "--help" prints the tool's one-line
// description, its usage line with the program's name (not the folder it was built in) and
// every option, and ends with 0. An unknown option, an option without its value or a word the
// tool takes none of prints why, the usage line and a pointer to --help on standard error
// and ends with 2, the code a wrong command line ends with in every program of the project.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>

namespace vx::tools {

// The parser's help text with the program's file name in its usage line.
QString toolHelpText(const QCommandLineParser& parser);
// Its usage line ("Usage: matrix-emulator [options]").
QString toolUsageLine(const QCommandLineParser& parser);

// Reads the application's arguments into `parser` (which has its description and options;
// positional arguments are taken only when it names some), answering --help and refusing
// what it does not take as above; returns only when the tool is to run.
void readToolOptions(QCommandLineParser& parser, const QCoreApplication& app);

}  // namespace vx::tools
