/*
 * Writes a decoder source catalogue to a .dsdat or CSV file and reads it back from either form.
 * Import has two stages: the file is first read into an ImportFile without touching the caller's
 * catalogue, then that result is applied. A .dsdat result replaces the whole catalogue, a CSV in
 * this system's layout is taken by column position, and any other CSV goes through a mapping
 * obtained from a callback. CSV rows go into the local list first, and the tree is rebuilt from
 * that list afterwards. Refusals for unreadable, empty or too large files come before the
 * catalogue is cleared.
 */
#include "codecs/sources/source_exchange.h"

#include "codecs/decoder_texts.h"
#include "codecs/sources/catalogue_files.h"
#include "codecs/sources/source_texts.h"
#include "foundation/app/file_io.h"
#include "foundation/delphi/comma_text.h"
#include "foundation/delphi/format_text.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/text/gbk_codec.h"

#include <QFileInfo>
#include <QHash>

namespace vx::codecs {

namespace {

// Holds for the file being imported and for an existing .dsdat file that an export merges into.
constexpr qint64 kMaxExchangeFileBytes = qint64{256} * 1024 * 1024;

// Looks at the last extension only: "a.dsdat.csv" is CSV.
bool isDsdat(const QString& fileName) {
    return QFileInfo(fileName).suffix().compare(QLatin1String("dsdat"), Qt::CaseInsensitive) == 0;
}

// Both CSV importers add to the list alone, so the tree is made here: every source directly under
// the root, in list order. The nodes point to the sources the list holds.
void allToRoot(DecSourceMgr& catalogue) {
    catalogue.localNode.clear();
    for (int i = 0; i < catalogue.localSources.count(); ++i)
        catalogue.localNode.sources.push_back(catalogue.localSources.at(i));
}

}  // namespace

std::vector<CsvRow> parseCsv(QStringView text) {
    return parseCsv(text, -1, nullptr);
}

namespace {

// The rows of CSV text from `from` on, a row starting at a line's start (a line without any
// text is none; a quoted field may hold line breaks), counted without making their fields.
qsizetype countCsvRows(QStringView text, qsizetype from) {
    qsizetype rows = 0;
    bool quoted = false;
    bool fieldStarted = false;
    bool content = false;  // the row has a second field or a character in a field
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                ++i;
                content = true;
            } else if (c == u'"') {
                // Closing a quote adds no content: a line holding just a pair of quotes is no row,
                // as in parseCsv, where it gives one empty field.
                quoted = false;
            } else {
                content = true;
            }
            continue;
        }
        if (c == u'"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == u',') {
            fieldStarted = false;
            content = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            rows += content ? 1 : 0;
            content = false;
            fieldStarted = false;
        } else {
            fieldStarted = true;
            content = true;
        }
    }
    // The last row may lack a line end.
    return rows + (content ? 1 : 0);
}

}  // namespace

// A negative maxRows means no limit, and totalRows may be null. With maxRows 2 and five filled
// lines, two rows are returned and totalRows is 5.
std::vector<CsvRow> parseCsv(QStringView text, qsizetype maxRows, qsizetype* totalRows) {
    std::vector<CsvRow> rows;
    CsvRow row;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    int line = 1;
    row.line = 1;
    const auto endField = [&] {
        row.fields << field;
        field.clear();
        fieldStarted = false;
    };
    // Resets the row including its line number, so the caller sets the number of the next line
    // afterwards.
    const auto endRow = [&] {
        endField();
        // A line without any text is no row.
        if (!(row.fields.size() == 1 && row.fields[0].isEmpty()))
            rows.push_back(row);
        row = CsvRow{};
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // All these conditions together mean the start of a row; stopping anywhere else would cut
        // a row or start the count inside quotes.
        if (maxRows >= 0 && qsizetype(rows.size()) >= maxRows && !quoted && !fieldStarted &&
            row.fields.isEmpty() && field.isEmpty()) {
            // At a row's start with every row wanted made: the rest is only counted.
            if (totalRows)
                *totalRows = qsizetype(rows.size()) + countCsvRows(text, i);
            return rows;
        }
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Counting the LF alone makes a CR LF inside quotes one line, which keeps the line
                // numbers of later rows in step with the file.
                if (c == u'\n')
                    ++line;
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only as its first character. After other text, a blank
        // included, it is kept as an ordinary character.
        if (c == u'"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == u',') {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            // CR LF is taken as one line end; otherwise the LF would count as a further line and
            // shift the reported numbers.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            endRow();
            ++line;
            row.line = line;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // Takes the last row of a text without a final line end, and also one whose quote was not
    // closed.
    if (fieldStarted || !row.fields.isEmpty() || !field.isEmpty())
        endRow();
    if (totalRows)
        *totalRows = qsizetype(rows.size());
    return rows;
}

// The signature is cut off because it would otherwise stick to the first title, and "Index" would
// no longer be recognised.
QString csvFileText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return gbk::decode(bytes);
}

// ---- Export ----

QByteArray exportCsv(const DecSourceList& list, const ExportOptions& options) {
    QString text = kOwnCsvHeader + QStringLiteral("\r\n");
    // The order must match kOwnCsvHeader and the fixed positions importOwnLayout reads, e.g.
    // profile id at 11 and SDK port at 13. A password left out still leaves its empty column, so
    // the row keeps 14 fields.
    for (int i = 0; i < list.count(); ++i) {
        const DecSource& s = *list.at(i);
        text += csvLine({QString::number(i + 1), s.storedName(), decSrcTypeSdkName(s.type), s.ip,
                         QString::number(s.port), QString::number(s.channel),
                         QString::number(s.subChannel), decSrcProtocolName(s.protocol),
                         decSrcQualityName(s.quality), s.userName,
                         options.withPasswords ? s.password : QString(),
                         s.factory ? s.factory->id : QString(),
                         s.factory ? s.factory->factory : QString(), QString::number(s.sdkPort)}) +
                QStringLiteral("\r\n");
    }
    // Written without a signature, which is what makes csvFileText decode it as GBK again.
    return gbk::encode(text);
}

bool exportSources(const QString& fileName, const DecSourceMgr& catalogue,
                   const ExportOptions& options) {
    if (fileName.isEmpty())
        return false;
    if (isDsdat(fileName)) {
        // Other sections of an existing file stay.
        EncryptIniFile ini(QString(), false);
        // An existing file that can't be read or parsed makes the export fail rather than be
        // overwritten, as its other sections would be lost.
        if (QFileInfo::exists(fileName)) {
            const auto old = readWholeFile(fileName, kMaxExchangeFileBytes);
            if (!old || !ini.loadFromStream(*old))
                return false;
        }
        saveToIni(catalogue, ini, kExchangeSection);
        const auto bytes = ini.saveToStream();
        return bytes && writeFileAtomic(fileName, *bytes);
    }
    // CSV carries the active list alone, while the .dsdat form is given the whole catalogue.
    return writeFileAtomic(fileName, exportCsv(catalogue.activeList(), options));
}

// ---- Import ----

namespace {

// `columns` is the header's field count, above 12 for this layout. Since each row must have
// exactly that many, fields 0 to 12 can be read without a check; only 13 needs one.
void importOwnLayout(const std::vector<CsvRow>& rows, int columns, DecSourceMgr& catalogue,
                     const DecSrcFactoryMgr* profiles, ImportReport& report) {
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        if (row.fields.size() != columns) {
            report.skippedLines << srcText("SDecSrcImportLineColumns")
                                       .arg(row.line)
                                       .arg(row.fields.size())
                                       .arg(columns);
            continue;
        }
        QStringList f;
        for (const QString& v : row.fields)
            f << v.trimmed();
        auto s = std::make_unique<DecSource>();
        s->setDispName(f[1]);
        s->type = decSrcTypeFromText(f[2]);
        s->ip = f[3];
        s->port = f[4].toInt();
        bool ok = false;
        const int channel = f[5].toInt(&ok);
        // Text that is no number gives channel 1, whereas the sub-channel falls to 0. Both are cut
        // to one byte: 257 becomes 1.
        s->channel = (ok ? channel : 1) & 0xFF;
        s->subChannel = f[6].toInt() & 0xFF;
        s->protocol = decSrcProtocolFromText(f[7]);
        s->quality = decSrcQualityFromText(f[8]);
        s->userName = f[9];
        s->password = f[10];
        // The profile is found by its id; the Factory name in column 12 isn't read.
        s->factory = profiles ? profiles->findById(f[11]) : nullptr;
        if (f.size() > 13)
            s->sdkPort = f[13].toInt();
        catalogue.localSources.add(std::move(s));
    }
}

// `header` must hold trimmed titles, as they are compared with the mapping's titles as they stand.
// Unmapped fields come from the template source, except the address, which stays empty.
void importMapped(const std::vector<CsvRow>& rows, const QStringList& header,
                  const CsvMapping& mapping, DecSourceMgr& catalogue,
                  const DecSrcFactoryMgr* profiles, ImportReport& report) {
    // Column of each mapped field: the first column of that title.
    QHash<QString, int> column;
    for (const QString& pair : mapping.pairs) {
        const int at = int(header.indexOf(valueOf(pair)));
        // A title the file lacks leaves its field unmapped, so the template value applies.
        if (at >= 0)
            column.insert(nameOf(pair), at);
    }
    const DecSource& t = mapping.templateSource;
    QHash<QString, int> channelsOfIp;
    int number = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        // Counts skipped rows too, so generated names follow the position in the file: with
        // template name "Cam" and the second row refused, the result is Cam1 and Cam3.
        ++number;
        // Surplus columns are accepted when blank: under three titles, "a,b,c,," has five fields
        // and is taken. A short row is refused, which keeps the column lookups below within range.
        const bool extrasEmpty = [&] {
            for (qsizetype i = header.size(); i < row.fields.size(); ++i)
                if (!row.fields[i].trimmed().isEmpty())
                    return false;
            return true;
        }();
        if (row.fields.size() < header.size() || !extrasEmpty) {
            report.skippedLines << srcText("SDecSrcImportLineColumns")
                                       .arg(row.line)
                                       .arg(row.fields.size())
                                       .arg(header.size());
            continue;
        }
        // Tells an unmapped field (nullopt) from a mapped but blank one (empty text); the template
        // stands in for the first kind only.
        const auto mapped = [&](const char* field) -> std::optional<QString> {
            const auto it = column.constFind(QString::fromLatin1(field));
            if (it == column.constEnd())
                return std::nullopt;
            return row.fields[*it].trimmed();
        };
        // Unmapped gives the default, while mapped text that is no number gives 0: "80" is 80,
        // "abc" is 0.
        const auto number_ = [](const std::optional<QString>& v, int def) {
            bool ok = false;
            const int n = v ? v->toInt(&ok) : def;
            return ok || !v ? n : 0;
        };
        auto s = std::make_unique<DecSource>();
        if (const auto name = mapped("Name"))
            s->setDispName(*name);
        else if (!t.storedName().trimmed().isEmpty())
            s->setDispName(t.storedName().trimmed() + QString::number(number));
        if (const auto f = mapped("Factory"))
            s->factory = profiles ? profiles->findByName(*f) : nullptr;
        else
            s->factory = t.factory;
        s->ip = mapped("IP").value_or(QString());
        s->port = number_(mapped("Port"), t.port);
        s->sdkPort = number_(mapped("SDKPort"), t.sdkPort);
        if (const auto ch = mapped("Channel")) {
            s->channel = number_(ch, 0) & 0xFF;
        } else if (mapping.autoChannel) {
            // Numbers the channels per address, ignoring case: rows for A, B, A get 1, 1, 2. The
            // address must be set before this. Skipped rows don't advance the count, and the 256th
            // channel wraps to 0.
            s->channel = ++channelsOfIp[s->ip.toLower()] & 0xFF;
        } else {
            s->channel = t.channel;
        }
        s->subChannel = number_(mapped("SubChannel"), t.subChannel) & 0xFF;
        const auto protocol = mapped("Protocol");
        s->protocol = protocol ? decSrcProtocolFromText(*protocol) : t.protocol;
        const auto quality = mapped("Quality");
        s->quality = quality ? decSrcQualityFromText(*quality) : t.quality;
        s->userName = mapped("UserName").value_or(t.userName);
        s->password = mapped("Password").value_or(t.password);
        catalogue.localSources.add(std::move(s));
    }
}

}  // namespace

bool ImportFile::tooMany() const {
    return sourceRows > kMaxLocalSources;
}

ImportFile readImportText(const QString& text) {
    ImportFile file;
    // The header and at most one source past the limit are made; the rest is counted.
    file.rows = parseCsv(text, qsizetype{kMaxLocalSources} + 2, &file.sourceRows);
    // The parser's total includes the header. The clamp keeps an empty text at 0 instead of -1.
    file.sourceRows = std::max<qsizetype>(0, file.sourceRows - 1);
    if (file.rows.size() < 2) {
        file.error = srcText("SDecSrcImportEmpty");
        return file;
    }
    // The error text stays empty here, so callers have to ask tooMany() as well before they use
    // the rows.
    if (file.tooMany()) {
        file.rows.clear();
        return file;
    }
    const QStringList& header = file.rows[0].fields;
    // Two titles at their fixed places identify the layout, and 13 columns are enough, so a file
    // without the SDKPort column passes too.
    file.ownLayout = header.size() > 12 && header[0].trimmed() == QLatin1String("Index") &&
                     header[12].trimmed() == QLatin1String("Factory");
    for (const QString& h : header)
        file.titles << h.trimmed();
    return file;
}

ImportFile readImportFile(const QString& fileName, const DecSrcFactoryMgr* profiles) {
    ImportFile file;
    const auto bytes = readWholeFile(fileName, kMaxExchangeFileBytes);
    if (!bytes) {
        file.error = delphiFormat(srcText("SDecSrcImportUnreadable"), {fileName});
        return file;
    }
    if (!isDsdat(fileName))
        return readImportText(csvFileText(*bytes));
    EncryptIniFile ini(QString(), false);
    if (!ini.loadFromStream(*bytes) || !ini.sectionExists(kExchangeSection)) {
        file.error = delphiFormat(srcText("SDecSrcImportNotExchange"), {fileName});
        return file;
    }
    // Loaded into a catalogue of its own, so the caller's stays as it is until importRead moves
    // this one over.
    file.catalogue = std::make_shared<DecSourceMgr>();
    file.catalogue->factories = profiles;
    loadFromIni(*file.catalogue, ini, kExchangeSection);
    return file;
}

// For CSV results: a .dsdat result has no rows and is reported as empty here, which is why
// importRead handles it first.
ImportReport importRows(const ImportFile& file, DecSourceMgr& catalogue,
                        const DecSrcFactoryMgr* profiles, const CsvMapping& mapping) {
    ImportReport report;
    // Checked before the row count, because readImportText clears the rows in this case and the
    // file would be reported as empty.
    if (file.tooMany()) {
        report.tooMany = file.sourceRows;
        return report;
    }
    if (!file.error.isEmpty() || file.rows.size() < 2) {
        report.error = file.error.isEmpty() ? srcText("SDecSrcImportEmpty") : file.error;
        return report;
    }
    // From here on the old local sources are gone, even if every row is then skipped and the
    // report ends with ok false.
    catalogue.clearLocal();
    if (file.ownLayout)
        importOwnLayout(file.rows, int(file.rows[0].fields.size()), catalogue, profiles, report);
    else
        importMapped(file.rows, file.titles, mapping, catalogue, profiles, report);
    allToRoot(catalogue);
    for (const QString& s : report.skippedLines)
        decoderDebugLog(QStringLiteral("CSV import: ") + s);
    report.ok = catalogue.localSources.count() > 0;
    if (!report.ok && report.error.isEmpty())
        report.error = srcText("SDecSrcImportNoSource");
    return report;
}

namespace {

ImportReport importRead(ImportFile file, DecSourceMgr& catalogue, const DecSrcFactoryMgr* profiles,
                        const CsvMappingAsk& ask) {
    if (file.catalogue) {
        ImportReport report;
        // Moves out of a shared pointer: other copies of this ImportFile refer to the same
        // catalogue and must not be imported afterwards.
        catalogue = std::move(*file.catalogue);
        catalogue.factories = profiles;
        report.ok = true;
        return report;
    }
    // These cases need no mapping, so the operator isn't asked; importRows sorts out which refusal
    // to report.
    if (!file.error.isEmpty() || file.tooMany() || file.ownLayout)
        return importRows(file, catalogue, profiles);
    const std::optional<CsvMapping> mapping = ask ? ask(file.titles) : std::nullopt;
    // A missing callback counts as a cancelled one. The catalogue is left unchanged, and the error
    // is a fixed word rather than a text in the current language.
    if (!mapping) {
        ImportReport report;
        report.error = QStringLiteral("cancelled");
        return report;
    }
    return importRows(file, catalogue, profiles, *mapping);
}

}  // namespace

ImportReport importCsvText(const QString& text, DecSourceMgr& catalogue,
                           const DecSrcFactoryMgr* profiles, const CsvMappingAsk& ask) {
    return importRead(readImportText(text), catalogue, profiles, ask);
}

// Reads and applies in one blocking call, with `ask` run in between on the same thread. A caller
// that reads on a worker can use readImportFile and importRows separately.
ImportReport importSources(const QString& fileName, DecSourceMgr& catalogue,
                           const DecSrcFactoryMgr* profiles, const CsvMappingAsk& ask) {
    return importRead(readImportFile(fileName, profiles), catalogue, profiles, ask);
}

}  // namespace vx::codecs
