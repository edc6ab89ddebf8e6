/*
 * Parses a tool's command line and either returns to let the tool run or ends the process. All
 * messages are built from the parser's own help text: toolHelpText corrects the program name,
 * toolUsageLine takes its first line, and takesPositionals and refuse read that line in turn.
 */
#include "tool_options/tool_options.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>

namespace vx::tools {
namespace {

QString programName() {
    const QStringList args = QCoreApplication::arguments();
    return args.isEmpty() ? QCoreApplication::applicationName()
                          : QFileInfo(args.constFirst()).fileName();
}

// Whether the parser names positional arguments: words in its usage line after "[options]".
bool takesPositionals(const QCommandLineParser& parser) {
    // For "Usage: wall-demo [options] [output.png]" the part after "[options]" is "[output.png]",
    // so words are accepted; an empty remainder means none are.
    return !toolUsageLine(parser).section(QStringLiteral("[options]"), 1).trimmed().isEmpty();
}

// Does not return, so code after a call to it may rely on the check having passed.
[[noreturn]] void refuse(const QCommandLineParser& parser, const QString& why) {
    const QString name = programName();
    const QString text = name + QStringLiteral(": ") + why + u'\n' + toolUsageLine(parser) +
                         QStringLiteral("\n\"") + name +
                         QStringLiteral(" --help\" lists the options.\n");
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::exit(2);
}

}  // namespace

QString toolHelpText(const QCommandLineParser& parser) {
    QString text = parser.helpText();
    // The usage line names the program as it was started: its name alone, not its folder.
    static const QRegularExpression kUsage(QStringLiteral("^Usage: (\\S+)"));
    // Only the captured name is replaced, so the rest of the usage line stays as Qt wrote it.
    const QRegularExpressionMatch m = kUsage.match(text);
    if (m.hasMatch())
        text.replace(m.capturedStart(1), m.capturedLength(1), programName());
    return text;
}

QString toolUsageLine(const QCommandLineParser& parser) {
    return toolHelpText(parser).section(u'\n', 0, 0);
}

void readToolOptions(QCommandLineParser& parser, const QCoreApplication& app) {
    // parse() rather than process(), which would print its own message and exit with 1 on an
    // error. As errors are checked first, an unknown option beside --help is still refused.
    if (!parser.parse(app.arguments()))
        refuse(parser, parser.errorText());
    const QStringList found = parser.optionNames();
    // optionNames() lists options as they were typed, so each spelling of help is looked for.
    if (found.contains(QStringLiteral("help")) || found.contains(QStringLiteral("h")) ||
        found.contains(QStringLiteral("?")) || found.contains(QStringLiteral("help-all"))) {
        std::fputs(toolHelpText(parser).toLocal8Bit().constData(), stdout);
        std::exit(0);
    }
    if (!parser.positionalArguments().isEmpty() && !takesPositionals(parser))
        refuse(parser, QStringLiteral("it takes no argument \"%1\".")
                           .arg(parser.positionalArguments().constFirst()));
}

}  // namespace vx::tools
