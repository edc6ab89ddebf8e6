#include "drivers/matrix/custom_commands.h"

#include <map>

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
};

QString customCommandText(const char* name) {
    static const bool registered = [] {
        registerLanguageTexts(kCustomCommandTexts);
        return true;
    }();
    (void)registered;
    return resText(name);
}

// The bytes a line of hexadecimal text names, as the wall's link sends them.
QByteArray customLineBytes(const QString& line) {
    return hexPairsToBytes(filterHexText(gbk::encode(line), true));
}

}  // namespace

std::span<const RegisteredText> customCommandTexts() {
    return kCustomCommandTexts;
}

QString customLineOverLimitText(const QString& caption, int line, int size, int limit) {
    return delphiFormat(customCommandText("SCustomLineOverLimit"), {caption, line, size, limit});
}

QString customLineNotSentText(const QString& caption, int line) {
    return delphiFormat(customCommandText("SCustomLineNotSent"), {caption, line});
}

CustomPanelConfig readCustomCommands(const QString& fileName) {
    CustomPanelConfig c;
    IniFile ini;
    ini.load(fileName);
    const QString custom = QStringLiteral("Custom");
    c.caption = ini.readString(custom, QStringLiteral("Caption"), c.caption);
    c.visible = ini.readBool(custom, QStringLiteral("Visible"), false);
    c.expanded = ini.readBool(custom, QStringLiteral("Expanded"), false);
    c.columns = qBound(1, ini.readInteger(custom, QStringLiteral("Column"), 2), 2);
    for (const QString& section : ini.sections()) {
        if (section.compare(custom, Qt::CaseInsensitive) == 0)
            continue;
        CustomInfo info;
        info.caption = section;
        info.cmd = ini.readString(section, QStringLiteral("Cmd"));
        info.delay = ini.readInteger(section, QStringLiteral("Delay"), 100);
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
    const int w = (168 - 10 * columns) / columns;
    return {(index % columns) * (w + 10) + 12, (index / columns) * 29 + 12, w, 21};
}

int customGroupHeight(int count, int columns) {
    return count > 0 ? customButtonPlace(count - 1, columns).top + 21 + 12 : 0;
}

bool CustomCommandRunner::send(const CustomInfo& command) {
    if (sending_ || command.data.isEmpty())
        return false;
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
    sending_ = true;
    sendLine(std::make_shared<const CustomInfo>(command), 0);
    return true;
}

void CustomCommandRunner::sendLine(std::shared_ptr<const CustomInfo> command, int line) {
    // Each line, then its pause; the run ends after the last pause.
    if (line >= command->data.size()) {
        sending_ = false;
        return;
    }
    port_.sendHex(gbk::encode(command->data.at(line)), ComType::ctLargeScr, &guard_,
                  [this, command, line](int result) {
                      if (result != 0) {
                          sending_ = false;
                          tell(customLineNotSentText(command->caption, line + 1));
                          return;
                      }
                      port_.pause(command->delay, &guard_,
                                  [this, command, line] { sendLine(command, line + 1); });
                  });
}

void CustomCommandRunner::tell(const QString& text) const {
    if (notice_)
        notice_(text);
}

bool CustomCommandRunner::run(const std::vector<CustomInfo>& commands, const QString& name) {
    for (const CustomInfo& c : commands) {
        if (c.cmd.compare(name, Qt::CaseInsensitive) == 0)
            return send(c);
    }
    return false;
}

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
                [this, &runner, i] { runner.send(commands_[size_t(i)]); });
        buttons_ << b;
    }
    setMinimumHeight(customGroupHeight(int(commands_.size()), config.columns));
}

}  // namespace vx::matrix
