/*
 * Prepares the configuration a rehearsal needs to drive matrices and wall panels: command buttons,
 * codec names, monitors beside the wall, and links from matrix outputs to wall inputs. The writers
 * look for existing settings before adding their own, so an installer's data survives a repeated
 * run. Those that take a controller id select it through the shared current device id, on which
 * the device paths and wall configurations depend, and clear it again. The sample plans reuse
 * boardCommand for their own wall adjustment.
 */
#include "matrix_data.h"

#include "drivers/matrix/clearone_matrix.h"
#include "foundation/app/data_root.h"
#include "foundation/commands/check_bytes.h"
#include "foundation/delphi/comma_text.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ini/ini_file.h"
#include "foundation/settings/com_type.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/large_config.h"
#include "wall/small_screen_store.h"
#include "wall/wall_items.h"

#include <QFile>

namespace vx::run {

// The frame has 11 bytes: a three-byte head, the command, a zero, p1, four zeros and a check byte
// computed last, over what follows the first byte. boardCommand(0x05, 0x01) gives EC B1 00 05 00
// 01 00 00 00 00 and then the check byte.
QString boardCommand(quint8 command, quint8 p1) {
    // The explicit length keeps the third byte; built from the literal alone, the array would end
    // before the zero.
    QByteArray frame("\xEC\xB1\x00", 3);
    frame.append(char(command));
    frame.append(char(0));
    frame.append(char(p1));
    frame.append(4, '\0');
    frame.append(char(check::sum8(frame, 1, 9)));
    return QString::fromLatin1(frame.toHex(' ').toUpper());
}

namespace {

// Gives a text command the same byte-pair notation as boardCommand: "WALL ON" becomes 57 41 4C 4C
// 20 4F 4E, with no line end added.
QString hexOf(const char* text) {
    return QString::fromLatin1(QByteArray(text).toHex(' ').toUpper());
}

}  // namespace

bool writeCustomCommands(const QString& dataRoot) {
    const QString path = dataRoot + QStringLiteral("/Config/UserCustom.ini");
    // An existing file counts as success and is not merged with, so a command added to the table
    // below reaches only data roots that lack the file.
    if (QFile::exists(path))
        return true;
    IniFile ini;
    const QString custom = QStringLiteral("Custom");
    ini.writeString(custom, QStringLiteral("Caption"), QStringLiteral("屏幕控制"));
    ini.writeBool(custom, QStringLiteral("Visible"), true);
    ini.writeBool(custom, QStringLiteral("Expanded"), true);
    ini.writeInteger(custom, QStringLiteral("Column"), 2);
    struct Command {
        const char* caption;
        const char* cmd;
        int delay;
        QStringList lines;
    };
    const Command commands[] = {
        {"全部开屏", "On", 200, {hexOf("WALL ON")}},
        {"全部关屏", "Off", 200, {hexOf("WALL OFF")}},
        // Blank lines are skipped: two frames go out.
        {"自动调整",
         "Adjust",
         300,
         {boardCommand(0x05, 0x00), QString(), boardCommand(0x05, 0x01)}},
    };
    for (const Command& c : commands) {
        const QString section = QString::fromUtf8(c.caption);
        ini.writeString(section, QStringLiteral("Cmd"), QString::fromLatin1(c.cmd));
        ini.writeInteger(section, QStringLiteral("Delay"), c.delay);
        // Count includes the blank line: the adjustment stores Count 3, with Data2 empty between
        // the two frames, so the numbering has no gap.
        ini.writeInteger(section, QStringLiteral("Count"), c.lines.size());
        for (int i = 0; i < c.lines.size(); ++i)
            ini.writeString(section, QStringLiteral("Data%1").arg(i + 1), c.lines[i]);
    }
    return ini.save(path);
}

bool writeCodecMatrixNames(int count) {
    const QString path = matrix::ClearOneNames::fileName();
    IniFile ini;
    ini.load(path);
    for (const auto& [section, prefix] :
         {std::pair{QStringLiteral("Input"), QStringLiteral("E")},
          std::pair{QStringLiteral("Output"), QStringLiteral("D")}}) {
        // Each section is judged by itself: with count 2 and only Input already named, Output gets
        // D1 and D2 while Input keeps its names.
        if (!matrix::ClearOneNames::read(ini, section).isEmpty())
            continue;
        QStringList names;
        for (int n = 1; n <= count; ++n)
            names << prefix + QString::number(n);
        matrix::ClearOneNames::write(ini, section, names);
    }
    return ini.save(path);
}

bool writeMatrixMonitors(const QString& deviceId) {
    // The path depends on the current device, so the id is set just while the path is built and
    // cleared before the first read.
    setCurrentDeviceId(deviceId);
    EncryptIniFile data(getDeviceConfigPath() + QStringLiteral("/Config.ini"), false);
    setCurrentDeviceId(QString());
    const QString section = smallScrSection(0);
    if (data.sectionExists(section))
        return true;
    data.writeBool(section, QStringLiteral("Active"), true);
    data.writeInteger(section, QStringLiteral("RowCount"), 2);
    data.writeInteger(section, QStringLiteral("ColCount"), 1);
    for (int row = 0; row < 2; ++row) {
        SmallScr scr;
        scr.scrGroup = 0;
        scr.row = row;
        scr.col = 0;
        scr.scrType = 1;  // VGA
        // Outputs 3 and 4 fall between those used by the functions below, 1 and 2 for the input
        // card and 5 to 8 for the panels, so the three wirings do not overlap.
        scr.outPort = 3 + row;
        scr.title = row == 0 ? QStringLiteral("值班台") : QStringLiteral("会商台");
        if (row == 1)
            scr.note = QStringLiteral("5");
        data.writeString(section, scr.getName(), smallScrValue(scr));
    }
    data.updateFile();
    return QFile::exists(data.fileName());
}

bool writeInputMatrixLinks(const QString& deviceId) {
    setCurrentDeviceId(deviceId);
    EncryptIniFile data(getDeviceConfigPath() + QStringLiteral("/Config.ini"), false);
    setCurrentDeviceId(QString());
    const QString section = QStringLiteral("InCards");
    for (int port = 1; port <= 2; ++port) {
        const QString key = QStringLiteral("InCard_1.%1").arg(port);
        // InMapDev marks a port as linked. If only InCard_1.1 has it, InCard_1.2 still gets its
        // three keys, with InMapPort 2.
        if (data.valueExists(section, key + QStringLiteral(".InMapDev")))
            continue;
        data.writeInteger(section, key + QStringLiteral(".InMapDev"), 1);  // a matrix
        data.writeInteger(section, key + QStringLiteral(".InMapMatrix"),
                          static_cast<int>(ComType::ctMatrixVga));
        data.writeInteger(section, key + QStringLiteral(".InMapPort"), port);
    }
    data.updateFile();
    return QFile::exists(data.fileName());
}

bool writeWallMatrixLinks(const QString& deviceId) {
    setCurrentDeviceId(deviceId);
    // Drops configurations loaded earlier, which may belong to another device, before this
    // device's wall is fetched.
    freeLargeConfigs();
    LargeConfig* wall = getLargeConfig(0, 0);
    bool ok = wall != nullptr;
    const QString vga = largeChannelName(LargeChannel::lcVGA);
    // An existing VGA link leaves ok true without a save; a null configuration leaves it false.
    if (wall && valueOfName(wall->channelMaps, vga).isEmpty()) {
        setValueOfName(wall->channelMaps, vga, QStringLiteral("1=5,2=6,3=7,4=8"));
        ok = wall->save();
    }
    // The wall pointer must not be used past this line. The device id is cleared only now, so the
    // save above still ran with this device selected.
    freeLargeConfigs();
    setCurrentDeviceId(QString());
    return ok;
}

}  // namespace vx::run
