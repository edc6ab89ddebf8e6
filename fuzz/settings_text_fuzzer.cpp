// Feeds arbitrary bytes to the readers of the settings texts: the INI reader with its typed
// values (plain and as a scrambled container, with the output timings read from it), a
// language file, the channel names of "signals.txt" and the port text of "NCSE.txt". Any
// crash, address fault or signed integer overflow ends the run.

#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ini/ini_file.h"
#include "foundation/lang/language_file.h"
#include "foundation/settings/resolution.h"
#include "main/channels/signals_file.h"
#include "main/shell/listener_ports.h"

#include <cstdint>

namespace {

using namespace vx;

constexpr int kMaxSections = 16;
constexpr int kMaxKeys = 32;

void readEveryValue(const IniFile& ini) {
    const QStringList sections = ini.sections();
    for (int s = 0; s < sections.size() && s < kMaxSections; ++s) {
        const QString& section = sections[s];
        ini.sectionValues(section);
        const QStringList keys = ini.keys(section);
        for (int k = 0; k < keys.size() && k < kMaxKeys; ++k) {
            ini.readString(section, keys[k]);
            ini.readInteger(section, keys[k], -1);
            ini.readInt64(section, keys[k], -1);
            ini.readBool(section, keys[k], false);
            ini.readFloat(section, keys[k], 0.5);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    IniFile ini;
    ini.setBytes(input);
    readEveryValue(ini);
    IniFile again;
    again.setText(ini.text());
    readEveryValue(again);

    EncryptIniFile scrambled(QString(), false);
    if (scrambled.loadFromStream(input)) {
        const QStringList sections = scrambled.ini().sections();
        for (int s = 0; s < sections.size() && s < kMaxSections; ++s) {
            Resulation timing;
            ResolutionFiles::readResolution(scrambled, sections[s], timing);
            timing.sectionName();
            timing.sameTimingAs(Resulation());
        }
        scrambled.saveToStream();
    }

    if (const std::optional<LanguageFile> language = LanguageFile::parse(input)) {
        language->name();
        language->defaultFont();
        language->value(QStringLiteral("frmMain.Caption"));
    }
    decodeLanguageText(input);

    const QString text = IniFile::decodeText(input);
    const SignalNames names = SignalNames::fromText(text);
    names.value(1, 0);
    names.value(QStringLiteral("2.1"));

    ncseFilePort(text);
    openNameListenerPort(text, 6000, [](quint16 port) { return port % 3 == 0; });
    return 0;
}
