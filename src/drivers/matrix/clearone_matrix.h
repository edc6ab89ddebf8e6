#pragma once
// A video distribution system driven like a matrix: encoders on the sources, decoders on the
// displays, both addressed by name. Switching input i to output o tells decoder o to show
// encoder i; the numbers become names through "Config/ClearOneMM.ini" (sections "Input" and
// "Output", keys 1..Count), read fresh for every command. The names are edited in the
// driver's own dialog, opened from the communication dialog.

#include "drivers/matrix/matrix_driver.h"

#include <QString>
#include <QStringList>

namespace vx {
class IniFile;
}

namespace vx::matrix {

// The names file: where it is, and the names of one section as stored.
struct ClearOneNames {
    static QString fileName();
    // Keys 1..Count of a section (an empty name for a missing key); none for a missing file
    // or section.
    static QStringList read(const IniFile& ini, const QString& section);
    // The rows with a name, in order, under keys 1, 2, ... and Count = how many; keys above
    // Count that earlier saves left stay in the file.
    static void write(IniFile& ini, const QString& section, const QStringList& names);
    // The name under key n of a section; empty when missing.
    static QString nameOf(const IniFile& ini, const QString& section, int n);
};

class ClearOneMatrix final : public MatrixDriver {
public:
    // "#@" decoder "#SRC_SEL " encoder and a zero byte; the address and the signal kind
    // play no part. A missing name is sent empty.
    MatrixCmd getSwitchCmd(quint8 addr, quint8 kind, const MatrixRoute& route) const override;
    bool hasAdvancedSettings() const override { return true; }
    // The names dialog, modal.
    void showAdvancedSettings(int addr, int inputCount, QWidget* parent) override;
};

}  // namespace vx::matrix
