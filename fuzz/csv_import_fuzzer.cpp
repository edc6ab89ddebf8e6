// Feeds arbitrary bytes to the CSV import of decoder sources: the file text (GBK, or UTF-8
// after a signature), the own column layout, and a foreign layout through a column mapping
// the input chooses (each field mapped to one of the file's titles, or left to the template).
// What is imported is written as CSV again and that must import to as many sources.

#include "codecs/sources/source_exchange.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace vx::codecs;

constexpr const char* kFields[] = {"IP",         "Name",     "Factory",  "Port",
                                   "SDKPort",    "Channel",  "SubChannel", "Protocol",
                                   "Quality",    "UserName", "Password"};

const DecSrcFactoryMgr& profiles() {
    static const DecSrcFactoryMgr list = [] {
        DecSrcFactoryMgr l;
        DecSrcFactory hik;
        hik.type = 4;
        hik.factory = QStringLiteral("HikVision");
        hik.id = QStringLiteral("P4");
        l.add(hik);
        return l;
    }();
    return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // The first two bytes choose the mapping; the rest is the file.
    const std::uint8_t pick = data[0];
    const std::uint8_t shift = data[1];
    const QByteArray file(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
    const auto ask = [&](const QStringList& columns) -> std::optional<CsvMapping> {
        if (pick == 0xFF)
            return std::nullopt;  // the operator cancels
        CsvMapping m;
        for (std::size_t i = 0; i < std::size(kFields); ++i) {
            if (!columns.isEmpty() && ((pick >> (i % 8)) & 1))
                m.pairs << QString::fromLatin1(kFields[i]) + u'=' +
                               columns[qsizetype((i + shift) % std::size_t(columns.size()))];
        }
        m.templateSource.setDispName(QStringLiteral("Cam"));
        m.templateSource.port = 554 + shift;
        m.autoChannel = (shift & 1) != 0;
        return m;
    };
    DecSourceMgr catalogue;
    const ImportReport report = importCsvText(csvFileText(file), catalogue, &profiles(), ask);
    if (report.ok != (catalogue.localSources.count() > 0))
        std::abort();  // the report does not say what happened
    if (!report.ok)
        return 0;
    // Written in the own layout (with passwords) and read back: the same number of sources.
    const QByteArray again = exportCsv(catalogue.localSources, ExportOptions{true});
    DecSourceMgr reread;
    const ImportReport second = importCsvText(csvFileText(again), reread, &profiles(), {});
    if (!second.ok || reread.localSources.count() != catalogue.localSources.count())
        std::abort();  // what was exported does not import whole
    return 0;
}
