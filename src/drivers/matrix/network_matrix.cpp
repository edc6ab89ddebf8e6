/*
 * Builds the switch command of a matrix with its own numbering: getSwitchCmd loads the ini file,
 * takes the two node numbers from it, translates output and input through mapNumber and puts all
 * of them into one text. The address and the signal kind are not used.
 */
#include "drivers/matrix/network_matrix.h"

#include "drivers/matrix/matrix_registry.h"
#include "foundation/app/data_root.h"
#include "foundation/delphi/number_text.h"
#include "foundation/ini/ini_file.h"
#include "foundation/text/gbk_codec.h"

namespace vx::matrix {

QString NetworkMatrix::mapNumber(const IniFile& ini, const QString& section, int n) {
    // An exact key is returned as its text, so it need not be a number.
    if (ini.valueExists(section, QString::number(n)))
        return ini.readString(section, QString::number(n));
    // With only "1=101" in the section, number 4 finds nothing at 4, 3 and 2, then gives 101 + 4 -
    // 1 = 104.
    for (int k = n; k >= 1; --k) {
        const int v = ini.readInteger(section, QString::number(k), -1);
        if (v >= 0)
            return QString::number(v + n - k);
    }
    return {};
}

MatrixCmd NetworkMatrix::getSwitchCmd(quint8, quint8, const MatrixRoute& route) const {
    IniFile ini;
    ini.load(configFile(QStringLiteral("Ravoz.ini")));  // missing: the defaults below
    const QByteArray remote = gbk::encode(ini.readString(
        QStringLiteral("Config"), QStringLiteral("RemoteNode"), QStringLiteral("11017")));
    const QByteArray local = gbk::encode(ini.readString(
        QStringLiteral("Config"), QStringLiteral("LocalNode"), QStringLiteral("11099")));
    const QByteArray output = gbk::encode(mapNumber(ini, QStringLiteral("Output"), route.output));
    const QByteArray input = gbk::encode(mapNumber(ini, QStringLiteral("Input"), route.input));
    // Both lines name the nodes and the output, so the seven arguments must keep the order of the
    // placeholders.
    return fmt("#%s,%s,[J%s=B0]\r#%s,%s[J%s==C%s]\r",
               {remote, local, output, remote, local, output, input});
}

std::vector<MatrixClass> networkMatrixClasses() {
    return {matrixRow("TRavoz_Matrix", QStringLiteral("博康网络矩阵"),
                      QStringLiteral("博康智能网络矩阵，通讯参数在 Config\\Ravoz.ini 文件中配置"),
                      [] { return std::make_unique<NetworkMatrix>(); })};
}

}  // namespace vx::matrix
