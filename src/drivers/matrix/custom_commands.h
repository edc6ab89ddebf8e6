#pragma once
// Custom command buttons: an installer lists byte sequences for the main display wall's link
// in "Config/UserCustom.ini" (read once, never written); each becomes a button of the
// "屏幕控制" group, and program code runs them by command name ("On", "Off").
//
// Section "Custom": Caption, Visible, Expanded, Column (1..2). Every other section is one
// command: its name is the caption; Cmd, Delay (ms after each line, 100), Count and
// Data1..Data<Count> (hexadecimal text; blank lines skipped). The captions are the installer's
// words: they show as typed in every language (the console has no buttons of its own here).

#include "foundation/config/custom_info.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/settings/com_type.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QPushButton;

namespace vx::matrix {

class MatrixPort;

struct CustomPanelConfig {
    QString caption = QStringLiteral("屏幕控制");
    bool visible = false;
    bool expanded = false;
    int columns = 2;
    std::vector<CustomInfo> commands;
};

CustomPanelConfig readCustomCommands(const QString& fileName);

// The runner's texts: a line over the link's limit, a line that did not go out, a command
// pressed while another still goes out.
std::span<const RegisteredText> customCommandTexts();
QString customLineOverLimitText(const QString& caption, int line, int size, int limit);
QString customLineNotSentText(const QString& caption, int line);
// A line that is no hexadecimal bytes: the command was not sent.
QString customLineNotHexText(const QString& caption, int line);
QString customCommandBusyText(const QString& caption, const QString& running, int line, int lines);

struct CustomButtonPlace {
    int left;
    int top;
    int width;
    int height;
};
// The place of command i in a group of `columns` columns; the group's height after n buttons.
CustomButtonPlace customButtonPlace(int index, int columns);
int customGroupHeight(int count, int columns);

// Sends commands one line at a time to the main display wall's link, pausing after each line
// through the port (a timer: the window's events run meanwhile); the pause after a line is at
// most kMaxLineDelayMs whatever the file says, so no command holds the buttons for long. A run
// that starts while another runs is refused. Nothing more is sent once the runner is gone. A
// command with a line longer than one send over the link can carry is refused whole; a line
// that does not go out (the link did not take it) ends the run. All three are told to the
// notice.
class CustomCommandRunner {
public:
    static constexpr int kMaxLineDelayMs = 10000;

    explicit CustomCommandRunner(MatrixPort& port) : port_(port) {}

    // Where refusals and failed lines are told (without a box: a timer or a plan may run a
    // command).
    void setNotice(std::function<void(const QString& text)> notice) { notice_ = std::move(notice); }

    // False when nothing was sent (another run in progress, no lines, a line over the link's
    // limit); true: under way, and `ended` (optional) gets later whether every line went out.
    bool send(const CustomInfo& command, std::function<void(bool allSent)> ended = {});
    // The first command whose Cmd equals `name` without regard to case; false when none.
    bool run(const std::vector<CustomInfo>& commands, const QString& name,
             std::function<void(bool allSent)> ended = {});
    bool sending() const { return running_ != nullptr; }
    // The pause after each line of the command.
    static int lineDelayMs(const CustomInfo& command);

private:
    struct Run;
    void sendLine(std::shared_ptr<Run> run, int line);
    void finish(const std::shared_ptr<Run>& run, bool allSent);
    void tell(const QString& text) const;

    MatrixPort& port_;
    std::function<void(const QString&)> notice_;
    std::shared_ptr<Run> running_;  // the run under way, none between runs
    int runningLine_ = 0;           // its line going out (0-based)
    // The receiver of the port's completions: they end with the runner.
    QObject guard_;
};

// The buttons of the "屏幕控制" group.
class CustomCommandPanel : public QWidget {
    Q_OBJECT
public:
    CustomCommandPanel(const CustomPanelConfig& config, CustomCommandRunner& runner,
                       QWidget* parent = nullptr);
    QList<QPushButton*> buttons() const { return buttons_; }
    // Asked at every press before anything is sent: false refuses the press (the gate tells
    // the operator why). Without a gate every press sends.
    void setGate(std::function<bool()> gate) { gate_ = std::move(gate); }

private:
    std::vector<CustomInfo> commands_;
    QList<QPushButton*> buttons_;
    std::function<bool()> gate_;
};

}  // namespace vx::matrix
