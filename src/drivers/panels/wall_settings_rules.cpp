/*
 * Works out what the display-wall settings dialogs show and store: the protocols offered, the port
 * list, the lamp interval, the panel numbers and the lines of the small editors. The functions
 * keep no state and work on their arguments alone. Values travel as "name=value" lines, with
 * "row.col" as the name for custom numbers and the panel number for addresses and matrix ports.
 * For a small editor, valueLines builds the lines, autoNumberBelow rewrites them during typing and
 * cleanedValueLines prepares them for storing. idCustomGrid and idCustomLines convert the custom
 * numbers to a grid and back.
 */
#include "drivers/panels/wall_settings_rules.h"

#include "foundation/delphi/comma_text.h"
#include "foundation/delphi/number_text.h"
#include "foundation/link/address_fields.h"
#include "foundation/link/ip_address.h"

#include <QSet>
#include <algorithm>

namespace vx::wallcfg {

QString defaultLargeScrFilter() {
    return QStringLiteral(
        "Pobev582=Custom,Korvane,Samsung,NEC,LG,LUMENS003,LUMENS102,LUMENS102M1,LUMENS,"
        "LUMENS403,LUMENSM1,DeltaCimic,DeltaCimicM1,DeltaCimicM2,Christie,Christie750,BARCO,"
        "Mitsubishi,Mitsubishi2,Mitsubishi70,WP,WP2,WP3,WPDLP,MV,SVA,SVA135C,SVA2,FXD,VTRONDLP,"
        "BBC,ChangRui,TWINFLAG,Geniusun,GeniusunA,Geniusun2,Geniusun3,Rayborn,Rayborn2,Hisense,"
        "Orion,DMVisionV,DMVisionR,DMVisionL,KTC,ViewSonic,XK,COET,GoodView,Santachi,VisView,"
        "CRLVD,GFGD,GFGD2,GFGD3,ODIN,Konze,EyeVis,TCL,MT7200,TTCNPS,Skyworth,JVC,Philips,WPKG,"
        "WPBOMA,COETENG,Philips2,TCLPCMonitor,VTRONCOM,Shengxian,WPSPDLP,Hisense2,TWINFLAG2,"
        "QXHA,Flowvia");
}

// The search is for plain text and ignores the commas, so an id also passes as part of a longer
// one: "Hisense" passes a filter that holds just "Hisense2".
bool passesFilter(const QString& id, const QString& filter) {
    return filter.isEmpty() || filter.contains(id, Qt::CaseSensitive);
}

int protocolListColumns(int items) {
    // The limits are tested from the largest down, so the order matters: 10 items give one column,
    // 11 to 23 two, 24 to 30 three and 31 or more four.
    if (items > 30)
        return 4;
    if (items >= 24)
        return 3;
    if (items >= 11)
        return 2;
    return 1;
}

QStringList mergeComPorts(const QString& mainPort, const QStringList& extraPorts) {
    QStringList ports;
    if (!mainPort.trimmed().isEmpty())
        ports << mainPort.trimmed();
    for (const QString& p : extraPorts) {
        const QString t = p.trimmed();
        // This test heeds letter case although the sort below does not, so "COM1" and "com1" both
        // stay.
        if (!t.isEmpty() && !ports.contains(t))
            ports << t;
    }
    // The order is that of text, not of port numbers: COM10 comes before COM2.
    std::sort(ports.begin(), ports.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return ports;
}

int lampMinutes(int hours, int minutes) {
    // 1 hour 30 minutes gives 90; 0 hours 5 minutes is raised to 10.
    return std::max(hours * 60 + minutes, 10);
}

int cellIdOfDialog(LargeScreenIdMode mode, const QStringList& idCustom, int row, int col, int rows,
                   int cols) {
    // The number counted along the rows, also the fallback for custom numbers. In a wall of 2 rows
    // and 3 columns, row 2, column 1 gives 4 here, 2 for lmCRS, 21 for lmRCM and 12 for lmCRM.
    const int rcs = col + (row - 1) * cols;
    switch (mode) {
        case LargeScreenIdMode::lmCRS:
            return row + (col - 1) * rows;
        case LargeScreenIdMode::lmRCM:
            return col + row * 10;
        case LargeScreenIdMode::lmCRM:
            return row + col * 10;
        case LargeScreenIdMode::lmCustom:
            return strToIntDef(valueOfName(idCustom, QStringLiteral("%1.%2").arg(row).arg(col)),
                               rcs);
        default:
            return rcs;
    }
}

// The samples are the numbers cellIdOfDialog gives for a wall of 2 rows and 3 columns; change the
// two together.
QString idPatternText(LargeScreenIdMode mode) {
    switch (mode) {
        case LargeScreenIdMode::lmRCS:
            return QStringLiteral("1 2 3\r\n4 5 6");
        case LargeScreenIdMode::lmCRS:
            return QStringLiteral("1 3 5\r\n2 4 6");
        case LargeScreenIdMode::lmRCM:
            return QStringLiteral("11 12 13\r\n21 22 23");
        case LargeScreenIdMode::lmCRM:
            return QStringLiteral("11 21 31\r\n12 22 32");
        default:
            return {};
    }
}

std::vector<std::vector<QString>> idCustomGrid(const QStringList& idCustom, int rows, int cols) {
    // A negative row count is raised to 0 first, since the cast to size_t would turn it into a
    // huge size.
    std::vector<std::vector<QString>> grid(static_cast<size_t>(std::max(rows, 0)));
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            bool ok = false;
            const int v =
                valueOfName(idCustom, QStringLiteral("%1.%2").arg(r).arg(c)).trimmed().toInt(&ok);
            grid[static_cast<size_t>(r - 1)].push_back(
                QString::number(ok ? v : c + (r - 1) * cols));
        }
    return grid;
}

// The first unfit cell ends the work with nullopt, so the caller gets no partial list. An empty
// grid is valid and gives an empty list.
std::optional<QStringList> idCustomLines(const std::vector<std::vector<QString>>& grid) {
    QStringList lines;
    QSet<int> seen;
    for (size_t r = 0; r < grid.size(); ++r)
        for (size_t c = 0; c < grid[r].size(); ++c) {
            bool ok = false;
            const QString text = grid[r][c].trimmed();
            const int v = text.toInt(&ok);
            // Duplicates are found by value, so "1" and "01" clash, while the line below keeps the
            // text as it was typed.
            if (!ok || v < 0 || seen.contains(v))
                return std::nullopt;
            seen.insert(v);
            lines << QStringLiteral("%1.%2=%3").arg(r + 1).arg(c + 1).arg(text);
        }
    return lines;
}

QStringList valueLines(const QStringList& ids, const QStringList& values) {
    QStringList lines;
    for (const QString& id : ids)
        lines << id + u'=' + valueOfName(values, id);
    return lines;
}

QStringList cleanedValueLines(const QStringList& lines, bool addresses) {
    QStringList out;
    for (const QString& line : lines) {
        QString value = valueOf(line).trimmed();
        bool ok = false;
        // In the port case the comma expression runs toInt just to set ok, and the result is !ok.
        // A cleared value still gets its line below, so no panel drops out of the list.
        if (addresses ? !acceptsAddress(AddressField::Panel, value) : (value.toInt(&ok), !ok))
            value.clear();
        out << nameOf(line) + u'=' + value;
    }
    return out;
}

void autoNumberBelow(QStringList& lines, int row, const QString& typed, const QString& stored) {
    // A value equal to the stored one changes nothing, so the rows below keep numbers that were
    // set by hand.
    if (row < 0 || row >= lines.size() || typed.compare(stored, Qt::CaseInsensitive) == 0)
        return;
    bool ok = false;
    const int v = typed.trimmed().toInt(&ok);
    lines[row] = nameOf(lines[row]) + u'=' + typed;
    // Text that is no integer stays in its own row and leaves the rows below as they are.
    if (!ok)
        return;
    // With 5 typed into row 1 of four lines, rows 2 and 3 become 6 and 7.
    for (int r = row + 1; r < lines.size(); ++r)
        lines[r] = nameOf(lines[r]) + u'=' + QString::number(v + (r - row));
}

}  // namespace vx::wallcfg
