#pragma once
// Moving decoder sources between installations: export of a catalogue to a .dsdat file (the
// scrambled INI form of a whole catalogue, section "InputSrc") or to a CSV file of this
// system's layout, and import from those two forms or from any CSV file whose columns the
// operator maps to source fields.
//
// CSV is read as CSV: quoted fields, doubled quotes, commas inside quotes; blanks do not split
// fields. Text is GBK unless the file starts with a UTF-8 signature. A line whose columns do
// not fit the header is reported and not taken. CSV exports leave passwords out unless the
// caller asks for them.

#include "codecs/sources/dec_source.h"
#include "foundation/text/csv_line.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace vx::codecs {

inline const QString kExchangeSection = QStringLiteral("InputSrc");
inline const QString kOwnCsvHeader = QStringLiteral(
    "Index,Name,Type,IP,Port,Channel,SubChannel,Protocol,Quality,UserName,Password,FactoryId,"
    "Factory,SDKPort");

// Splits CSV text into rows of fields (CR LF, LF or CR line ends; a quoted field may span
// lines). Every row keeps the 1-based number of the line it starts on.
struct CsvRow {
    int line = 0;
    QStringList fields;
};
std::vector<CsvRow> parseCsv(QStringView text);
// The same for at most `maxRows` rows; the rows after them are only counted (`totalRows`
// gets every row of the text), so a file far past a limit costs little more than its reading.
std::vector<CsvRow> parseCsv(QStringView text, qsizetype maxRows, qsizetype* totalRows);
// File bytes as text: UTF-8 after a UTF-8 signature, else GBK.
QString csvFileText(const QByteArray& bytes);

// The column mapping of a foreign CSV file: for each mapped field ("IP", "Name", "Factory",
// "Port", "SDKPort", "Channel", "SubChannel", "Protocol", "Quality", "UserName", "Password")
// the column title; values for unmapped fields; numbering of channels per address.
struct CsvMapping {
    QStringList pairs;  // name=value
    DecSource templateSource{QString()};
    bool autoChannel = true;
};
// Asks the operator for the mapping of the columns; nullopt when cancelled.
using CsvMappingAsk = std::function<std::optional<CsvMapping>(const QStringList& columns)>;

struct ExportOptions {
    bool withPasswords = false;  // CSV only
};

struct ImportReport {
    bool ok = false;
    QString error;             // why nothing was imported
    QStringList skippedLines;  // "第 N 行：..." in the language: the line and its columns
    // A file with more sources than a catalogue keeps: how many it holds (nothing imported).
    qsizetype tooMany = 0;
};

// A file read for import before any question is asked (a worker reads it: a large file takes
// seconds): a .dsdat file's catalogue, or a CSV file's rows, the header first. A CSV file with
// more sources than a catalogue keeps (kMaxLocalSources) is only counted past them.
struct ImportFile {
    QString error;  // why nothing can be imported
    std::shared_ptr<DecSourceMgr> catalogue;  // .dsdat
    std::vector<CsvRow> rows;                 // CSV
    qsizetype sourceRows = 0;                 // CSV: the lines after the header, all counted
    bool ownLayout = false;                   // CSV of this system's layout
    QStringList titles;                       // CSV: the column titles, for the mapping
    // More sources than a catalogue keeps.
    bool tooMany() const;
};
ImportFile readImportFile(const QString& fileName, const DecSrcFactoryMgr* profiles);
// The CSV form of readImportFile, over text.
ImportFile readImportText(const QString& text);
// Fills the catalogue's local list and tree from a CSV file read: its own layout, or a foreign
// one through `mapping`.
ImportReport importRows(const ImportFile& file, DecSourceMgr& catalogue,
                        const DecSrcFactoryMgr* profiles, const CsvMapping& mapping = {});

// By extension: ".dsdat" (any case) the INI form, anything else CSV. False on any error.
bool exportSources(const QString& fileName, const DecSourceMgr& catalogue,
                   const ExportOptions& options = {});
QByteArray exportCsv(const DecSourceList& list, const ExportOptions& options = {});
// Fills the catalogue's local list and tree from the file (".dsdat" or CSV).
ImportReport importSources(const QString& fileName, DecSourceMgr& catalogue,
                           const DecSrcFactoryMgr* profiles, const CsvMappingAsk& ask);
ImportReport importCsvText(const QString& text, DecSourceMgr& catalogue,
                           const DecSrcFactoryMgr* profiles, const CsvMappingAsk& ask);

}  // namespace vx::codecs
