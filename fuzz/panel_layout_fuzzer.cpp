// Feeds arbitrary bytes to the panel layout reader ("WebGIS/PanelLayout.dat"): as the plain INI
// text and as the scrambled container the console writes. Whatever is read stays within the
// panel bound, and writing it and reading that again gives the same text.

#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ini/ini_file.h"
#include "maps/layouts/panel_layout.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace vx;
using namespace vx::maps;

constexpr std::size_t kMaxPanels = 1000;

void readLayouts(const QString& text) {
    PanelLayout layout{QString()};
    layout.fromIniText(text);
    for (const NamedLayout& l : layout.named()) {
        if (l.items.size() > kMaxPanels)
            std::abort();  // more panels than a layout holds
    }
    if (layout.joint().items.size() > kMaxPanels)
        std::abort();
    layout.names();
    layout.checkNewName(QStringLiteral("Fuzz"));
    const QString written = layout.toIniText();
    PanelLayout again{QString()};
    again.fromIniText(written);
    PanelLayout third{QString()};
    third.fromIniText(again.toIniText());
    if (third.toIniText() != again.toIniText())
        std::abort();  // reading what was written does not settle
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    readLayouts(IniFile::decodeText(input));
    EncryptIniFile scrambled(QString(), false);
    if (scrambled.loadFromStream(input))
        readLayouts(scrambled.ini().text());
    return 0;
}
