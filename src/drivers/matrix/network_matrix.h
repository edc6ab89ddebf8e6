#pragma once
// A network video matrix that addresses cameras and monitors by node and channel numbers
// of its own: the console's numbers are translated through Config/Ravoz.ini (read fresh for
// every command) into a two-line text command.

#include "drivers/matrix/matrix_driver.h"

class QString;

namespace vx {
class IniFile;
}

namespace vx::matrix {

class NetworkMatrix : public MatrixDriver {
public:
    MatrixCmd getSwitchCmd(quint8 addr, quint8 kind, const MatrixRoute& route) const override;

    // The matrix's text for a console number through a section: the key's own value, else
    // the nearest lower key with a number v >= 0 giving v + (n - k), else empty.
    static QString mapNumber(const IniFile& ini, const QString& section, int n);
};

}  // namespace vx::matrix
