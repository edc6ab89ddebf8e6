#pragma once
// Serial control of the displays that make up a wall ("屏幕输入选择"): a command set prepared
// for the display model (config/Veltrix.ini, only read here) and the frame bytes each maker's
// displays take. Four makers have frames per display; any other product gets one frame for
// the whole selection that names its first and last cell.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace vx {

struct VeltrixCommand {
    QString text;
    QString cmd;
    QString data1;
    QString data2;
};

struct VeltrixSet {
    bool enabled = false;
    QString title;
    QString product;
    QList<VeltrixCommand> commands;
};

// Reads the command set: sections "Menu1", "Menu2", ... up to the first that is missing; a
// section without "Cmd" is skipped. Defaults when the file is missing.
VeltrixSet loadVeltrixSet(const QString& path);
// The command set file of the data root.
QString veltrixSetPath();

// The selected displays: columns left..right, rows top..bottom (0-based, inclusive).
struct CellSelection {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct VeltrixFrame {
    QByteArray bytes;
    bool hex = true;  // false: sent as text (LUMENS)
};

// The frames of a command for the selection on a wall `columns` displays across, in sending
// order (column by column, top to bottom). Nothing, with the reason in `error`, when a field
// that the frame carries as hexadecimal is not, or a display number does not fit the frame;
// then nothing at all may be sent.
std::optional<QList<VeltrixFrame>> buildVeltrixFrames(const QString& product,
                                                      const VeltrixCommand& command,
                                                      const CellSelection& selection, int columns,
                                                      QString* error);

}  // namespace vx
