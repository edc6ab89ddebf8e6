/*
 * Turns route numbers into device names and sends them as a text command. The names live in an INI
 * file that the settings dialog writes and getSwitchCmd loads again for each command, so saved
 * changes take effect without a restart. Names are encoded as GBK just before sending.
 */
#include "drivers/matrix/clearone_matrix.h"

#include "drivers/matrix/clearone_names_dialog.h"
#include "drivers/matrix/matrix_registry.h"
#include "foundation/app/data_root.h"
#include "foundation/ini/ini_file.h"
#include "foundation/text/gbk_codec.h"

namespace vx::matrix {

namespace {
const QString kCountKey = QStringLiteral("Count");
}  // namespace

QString ClearOneNames::fileName() {
    return configFile(QStringLiteral("ClearOneMM.ini"));
}

QStringList ClearOneNames::read(const IniFile& ini, const QString& section) {
    QStringList names;
    // A missing Count reads as 0, so numbered keys without it are ignored.
    const int count = ini.readInteger(section, kCountKey, 0);
    for (int n = 1; n <= count; ++n)
        names << nameOf(ini, section, n);
    return names;
}

void ClearOneNames::write(IniFile& ini, const QString& section, const QStringList& names) {
    int written = 0;
    for (const QString& name : names) {
        if (name.isEmpty())
            continue;
        // Blank rows are closed up, which renumbers those after them: A, blank, B is stored as
        // 1=A, 2=B with Count 2.
        ++written;
        ini.writeString(section, QString::number(written), name);
    }
    ini.writeInteger(section, kCountKey, written);
}

QString ClearOneNames::nameOf(const IniFile& ini, const QString& section, int n) {
    return ini.readString(section, QString::number(n));
}

MatrixCmd ClearOneMatrix::getSwitchCmd(quint8, quint8, const MatrixRoute& route) const {
    IniFile ini;
    ini.load(ClearOneNames::fileName());  // missing: empty names
    const QByteArray decoder =
        gbk::encode(ClearOneNames::nameOf(ini, QStringLiteral("Output"), route.output));
    const QByteArray encoder =
        gbk::encode(ClearOneNames::nameOf(ini, QStringLiteral("Input"), route.input));
    // The zero byte is appended as an array of explicit size, since a string literal would end
    // before it.
    return "#@" + decoder + "#SRC_SEL " + encoder + QByteArray(1, '\0');
}

void ClearOneMatrix::showAdvancedSettings(int addr, int inputCount, QWidget* parent) {
    ClearOneNamesDialog dialog(addr, inputCount, parent);
    dialog.exec();
}

std::vector<MatrixClass> clearOneMatrixClasses() {
    return {matrixRow("TClearOne_Matrix", QStringLiteral("ClearOne View/ViewPro"),
                      QStringLiteral("ClearOne View/ViewPro编解码器"),
                      [] { return std::make_unique<ClearOneMatrix>(); })};
}

}  // namespace vx::matrix
