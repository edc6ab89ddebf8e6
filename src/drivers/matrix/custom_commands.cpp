/*
 * Reads the installer's command sections into a panel configuration and sends a command's lines
 * one at a time over the port of the main display wall. A press in the panel passes the gate and
 * reaches the runner's send, which checks the whole command before the first byte leaves. From
 * there sendLine and the port's completions take turns: a line, its pause, the next line, until
 * finish. The pointer running_ marks a run under way; it is set by send, cleared by finish, and a
 * second command is refused while it is set.
 */
#include "drivers/matrix/custom_commands.h"

#include <algorithm>
#include <map>
#include <utility>

#include "drivers/matrix/matrix_console.h"
#include "foundation/delphi/format_text.h"
#include "foundation/ini/ini_file.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/link/frame_text.h"
#include "foundation/text/hex_digits.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/ui/form_translation.h"

#include <QPushButton>

namespace vx::matrix {
namespace {

constexpr RegisteredText kCustomCommandTexts[] = {
    {"SCustomLineOverLimit",
     u"自定义命令“%s”第 %d 行有 %d 字节，超过屏幕连接一次最多能发送的 %d 字节，整条命令没有发送。"},
    {"SCustomLineNotSent", u"自定义命令“%s”第 %d 行没有发送出去，后面的行不再发送。"},
    {"SCustomLineNotHex",
     u"自定义命令“%s”第 %d 行不是十六进制字节（两个十六进制字符一个字节，用空格分开），整条命令没有发送。"},
    {"SCustomBusy", u"自定义命令“%s”没有发送：命令“%s”还在发送（第 %d 行，共 %d 行），请稍后再按。"},
};

// The static initializer registers the table once, on the first message asked for, so the lookup
// below finds its texts registered.
QString customCommandText(const char* name) {
    static const bool registered = [] {
        registerLanguageTexts(kCustomCommandTexts);
        return true;
    }();
    (void)registered;
    return resText(name);
}

// A line of whole hexadecimal bytes: pairs of hexadecimal digits, with blanks or marks
// between them as stored lines write them ("01 02", "03;04"); a letter or digit that is not
// hexadecimal makes the line no bytes.
bool customLineIsHex(const QString& line) {
    // "01 02" counts four digits and passes; "01 2" counts three and fails; "0G" fails at the G;
    // "--" has no digits at all and fails too.
    int digits = 0;
    for (const QChar c : line) {
        if (!c.isLetterOrNumber())
            continue;
        if (hexDigitValue(c) < 0)
            return false;
        ++digits;
    }
    return digits > 0 && digits % 2 == 0;
}

// The bytes a line of hexadecimal text names, as the wall's link sends them.
QByteArray customLineBytes(const QString& line) {
    // Serves to measure a line against the link's limit; sendLine hands the port the text itself,
    // not these bytes.
    return hexPairsToBytes(filterHexText(gbk::encode(line), true));
}

}  // namespace

std::span<const RegisteredText> customCommandTexts() {
    return kCustomCommandTexts;
}

QString customLineOverLimitText(const QString& caption, int line, int size, int limit) {
    return delphiFormat(customCommandText("SCustomLineOverLimit"), {caption, line, size, limit});
}

QString customLineNotHexText(const QString& caption, int line) {
    return delphiFormat(customCommandText("SCustomLineNotHex"), {caption, line});
}

QString customLineNotSentText(const QString& caption, int line) {
    return delphiFormat(customCommandText("SCustomLineNotSent"), {caption, line});
}

QString customCommandBusyText(const QString& caption, const QString& running, int line,
                              int lines) {
    return delphiFormat(customCommandText("SCustomBusy"), {caption, running, line, lines});
}

CustomPanelConfig readCustomCommands(const QString& fileName) {
    CustomPanelConfig c;
    IniFile ini;
    ini.load(fileName);
    const QString custom = QStringLiteral("Custom");
    c.caption = ini.readString(custom, QStringLiteral("Caption"), c.caption);
    c.visible = ini.readBool(custom, QStringLiteral("Visible"), false);
    c.expanded = ini.readBool(custom, QStringLiteral("Expanded"), false);
    // A stored 0 becomes 1 and a 5 becomes 2. customButtonPlace divides by this number, so it must
    // not reach 0.
    c.columns = qBound(1, ini.readInteger(custom, QStringLiteral("Column"), 2), 2);
    for (const QString& section : ini.sections()) {
        if (section.compare(custom, Qt::CaseInsensitive) == 0)
            continue;
        CustomInfo info;
        info.caption = section;
        info.cmd = ini.readString(section, QStringLiteral("Cmd"));
        info.delay = ini.readInteger(section, QStringLiteral("Delay"), 100);
        // Without a Count the command gets no lines, since the filter below drops numbers above
        // it; send then refuses it without a notice.
        const int count = ini.readInteger(section, QStringLiteral("Count"), 0);
        // The lines Data1..Data<Count> the section holds, in number order: the walk is over
        // the section's keys, so a huge Count costs nothing.
        std::map<int, QString> lines;
        for (const QString& key : ini.keys(section)) {
            if (!key.startsWith(QLatin1String("Data"), Qt::CaseInsensitive))
                continue;
            const QStringView digits = QStringView(key).mid(4);
            bool ok = false;
            const int n = digits.toInt(&ok);
            // Comparing with the number written back drops other spellings: "Data01" reads as 1
            // but is not "1", so it cannot compete with "Data1".
            if (!ok || n < 1 || n > count || digits.toString() != QString::number(n))
                continue;
            const QString line = ini.readString(section, key).trimmed();
            if (!line.isEmpty())
                lines.emplace(n, line);
        }
        for (const auto& [n, line] : lines)
            info.data << line;
        c.commands.push_back(info);
    }
    return c;
}

CustomButtonPlace customButtonPlace(int index, int columns) {
    // With two columns the width is (168 - 20) / 2 = 74, and button 3 stands at left 84 + 12 = 96,
    // top 29 + 12 = 41. `columns` must not be 0.
    const int w = (168 - 10 * columns) / columns;
    return {(index % columns) * (w + 10) + 12, (index / columns) * 29 + 12, w, 21};
}

int customGroupHeight(int count, int columns) {
    // Measured from the last button: three buttons in two columns end in the second row, so 41 +
    // 21 + 12 = 74.
    return count > 0 ? customButtonPlace(count - 1, columns).top + 21 + 12 : 0;
}

// Holds its own copy of the command, so the caller's may go while lines are still waiting. The
// completions share ownership of it with the runner.
struct CustomCommandRunner::Run {
    CustomInfo command;
    std::function<void(bool)> ended;
};

int CustomCommandRunner::lineDelayMs(const CustomInfo& command) {
    return std::clamp(command.delay, 0, kMaxLineDelayMs);
}

// The checks come before running_ is set, so a refusal leaves no state behind. `ended` is not
// called when this returns false; the caller has the return value for that.
bool CustomCommandRunner::send(const CustomInfo& command, std::function<void(bool)> ended) {
    if (command.data.isEmpty())
        return false;
    if (running_) {
        tell(customCommandBusyText(command.caption, running_->command.caption, runningLine_ + 1,
                                   int(running_->command.data.size())));
        return false;
    }
    // A line that names no whole bytes would go out cut or not at all: nothing goes out.
    for (int i = 0; i < command.data.size(); ++i) {
        if (!customLineIsHex(command.data.at(i))) {
            tell(customLineNotHexText(command.caption, i + 1));
            return false;
        }
    }
    // A line the link cannot carry in one send would be cut or dropped: nothing goes out.
    if (const int limit = port_.sendLimit(ComType::ctLargeScr); limit > 0) {
        for (int i = 0; i < command.data.size(); ++i) {
            const qsizetype size = customLineBytes(command.data.at(i)).size();
            if (size > limit) {
                tell(customLineOverLimitText(command.caption, i + 1, int(size), limit));
                return false;
            }
        }
    }
    running_ = std::make_shared<Run>(Run{command, std::move(ended)});
    sendLine(running_, 0);
    return true;
}

// running_ is cleared before the callback, so the callback may start the next command. The
// exchange empties `ended`, which keeps it from being called twice when sendLine has already
// reported success.
void CustomCommandRunner::finish(const std::shared_ptr<Run>& run, bool allSent) {
    if (running_ == run)
        running_.reset();
    if (run->ended)
        std::exchange(run->ended, {})(allSent);
}

void CustomCommandRunner::sendLine(std::shared_ptr<Run> run, int line) {
    // Each line, then its pause; the run ends after the last pause (its outcome is known once
    // the last line went out).
    if (line >= run->command.data.size()) {
        finish(run, true);
        return;
    }
    runningLine_ = line;
    port_.sendHex(gbk::encode(run->command.data.at(line)), ComType::ctLargeScr, &guard_,
                  [this, run, line](int result) {
                      if (result != 0) {
                          tell(customLineNotSentText(run->command.caption, line + 1));
                          finish(run, false);
                          return;
                      }
                      // Success is told here, before the last pause. The run still counts as under
                      // way until that pause is over, so a command started from within this
                      // callback is refused as busy.
                      if (line + 1 >= run->command.data.size() && run->ended)
                          std::exchange(run->ended, {})(true);
                      // After the last line this calls sendLine with an index past the end, which
                      // is what finishes the run.
                      port_.pause(lineDelayMs(run->command), &guard_,
                                  [this, run, line] { sendLine(run, line + 1); });
                  });
}

void CustomCommandRunner::tell(const QString& text) const {
    if (notice_)
        notice_(text);
}

bool CustomCommandRunner::run(const std::vector<CustomInfo>& commands, const QString& name,
                              std::function<void(bool)> ended) {
    for (const CustomInfo& c : commands) {
        // The first match decides: if send refuses it, later commands of the same name are not
        // tried.
        if (c.cmd.compare(name, Qt::CaseInsensitive) == 0)
            return send(c, std::move(ended));
    }
    return false;
}

// The panel copies the commands and each button finds its own by index, so commands_ must keep its
// order. The runner is held by reference and has to outlive the presses.
CustomCommandPanel::CustomCommandPanel(const CustomPanelConfig& config, CustomCommandRunner& runner,
                                       QWidget* parent)
    : QWidget(parent), commands_(config.commands) {
    setObjectName(QStringLiteral("pnlCustom"));
    for (int i = 0; i < int(commands_.size()); ++i) {
        const CustomButtonPlace p = customButtonPlace(i, config.columns);
        auto* b = new QPushButton(commands_[size_t(i)].caption, this);
        keepOwnText(b);  // the installer's name, as typed in every language
        b->setGeometry(p.left, p.top, p.width, p.height);
        b->setProperty("tag", i);
        connect(b, &QPushButton::clicked, this,
                [this, &runner, i] {
                    if (!gate_ || gate_())
                        runner.send(commands_[size_t(i)]);
                });
        buttons_ << b;
    }
    setMinimumHeight(customGroupHeight(int(commands_.size()), config.columns));
}

}  // namespace vx::matrix
