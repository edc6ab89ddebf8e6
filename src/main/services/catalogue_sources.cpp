/*
 * Loads and saves the decoder source catalogue, answers lookups by id or position, and puts the
 * catalogue, the stream servers and the codec dialogs into the main services. A small source file
 * is read at once; a large one is read by a worker into a separate list that is moved into the
 * catalogue at the end. Each load takes a new number, and a worker's result counts only while its
 * number is the latest. Lookups use whichever list is active.
 */
#include "main/services/catalogue_sources.h"

#include "codecs/cards/system_set_form.h"
#include "codecs/sources/catalogue_files.h"
#include "foundation/app/data_root.h"
#include "foundation/ui/prompt.h"
#include "foundation/util/off_window.h"
#include "main/services/main_services.h"

#include <QDir>
#include <QFileInfo>

namespace vx {

namespace {

const QString kCatalogueSection = QStringLiteral("DEC");

QString configFolder() {
    return appFile(QStringLiteral("Config"));
}

}  // namespace

bool CatalogueSources::loadVendorProfiles(const QString& path) {
    return factories_->loadFromFile(path);
}

void CatalogueSources::load(const EncryptIniFile& config) {
    const QString file = QDir(configFolder()).filePath(QString::fromLatin1(codecs::kSourceFileName));
    // A missing file has size 0 and so takes the direct way below.
    if (QFileInfo(file).size() > kLoadAtOnceBytes) {
        // Cleared now, so that the old sources are not offered while the file is being read; on
        // return the lists are still empty.
        catalogue_.clearLocal();
        catalogue_.clearServer();
        // loadedLater is looked at when the read ends, so it may still be set after load()
        // returned.
        loadLater(config, [this] {
            if (loadedLater)
                loadedLater();
        });
        return;
    }
    ++loads_;  // a load under way is overtaken
    tellLoad(codecs::loadFromLegacyFiles(catalogue_, config, kCatalogueSection, configFolder()));
}

void CatalogueSources::tellLoad(const codecs::LoadReport& report) {
    // An unreadable file is told on the status line and in the log list (unread_files.h).
    if (!report.unreadableFile.isEmpty())
        return;
    if (const QString damaged = codecs::damagedSourceFileText(report); !damaged.isEmpty())
        showWarning(damaged);
}

void CatalogueSources::loadLater(const EncryptIniFile& config, std::function<void()> done) {
    // Read here and not on the worker, because `config` is only borrowed for the length of this
    // call.
    codecs::loadCatalogueSettings(catalogue_, config, kCatalogueSection);
    // The worker fills these instead of the catalogue, which the window may be reading meanwhile.
    struct Read {
        codecs::DecSourceList list;
        codecs::DecSourceNode root;
        codecs::LoadReport report;
    };
    // loads_ numbers the loads and loading_ counts those still running. If loads 4 and 5 overlap,
    // the end of 4 lowers loading_ from 2 to 1 and its result is dropped without calling `done`; 5
    // is then taken over.
    const int load = ++loads_;
    ++loading_;
    runOffWindow<std::shared_ptr<Read>>(
        &alive_,
        [factories = factories_, folder = configFolder()] {
            auto read = std::make_shared<Read>();
            read->report =
                codecs::loadCatalogueFiles(read->list, read->root, factories.get(), folder);
            return read;
        },
        [this, load, done = std::move(done)](std::shared_ptr<Read> read) {
            // Counted down before the check, because an overtaken load has ended too.
            --loading_;
            if (load != loads_)
                return;
            catalogue_.clearLocal();
            catalogue_.clearServer();
            catalogue_.localSources = std::move(read->list);
            catalogue_.localNode = std::move(read->root);
            tellLoad(read->report);
            if (done)
                done();
        });
}

void CatalogueSources::saveServerSettings(EncryptIniFile& config) {
    codecs::saveToLegacyFiles(catalogue_, config, kCatalogueSection, configFolder());
}

int CatalogueSources::indexOfIdStr(const QString& id) const {
    return catalogue_.activeList().indexOfIdStr(id);
}

codecs::DecSource* CatalogueSources::sourceAt(int position) const {
    const codecs::DecSourceList& list = catalogue_.activeList();
    // Positions run from 1 to count(); 0 and count() + 1 give null.
    return position >= 1 && position <= list.count() ? list.at(position - 1) : nullptr;
}

DecSourceInfo CatalogueSources::describe(const codecs::DecSource& s) {
    DecSourceInfo info;
    info.idStr = s.idStr();
    info.quality = s.quality;
    info.dispName = s.dispName();
    info.sourceType = s.factory ? s.factory->type : -1;
    return info;
}

std::optional<DecSourceInfo> CatalogueSources::findSource(const QString& id) const {
    const codecs::DecSource* s = catalogue_.activeList().findByIdStr(id);
    // The id has to be equal exactly; an entry that the list returns for a differently written id
    // counts as not found.
    if (!s || s->idStr() != id)
        return std::nullopt;
    return describe(*s);
}

std::optional<std::uint64_t> CatalogueSources::listRevision() const {
    const codecs::DecSourceList& list = catalogue_.activeList();
    // Each list has its own revision, so the number alone cannot show a change from one list to
    // the other: both may stand at 7. Comparing the address as well makes listRevision_ rise then
    // too. Callers can only compare the result for equality with an earlier one.
    if (&list != seenList_ || list.revision() != seenListRevision_) {
        seenList_ = &list;
        seenListRevision_ = list.revision();
        ++listRevision_;
    }
    return listRevision_;
}

void StrmServerSources::loadFromIni(const EncryptIniFile& ini, const QString& section,
                                    const QString& keyPrefix) {
    codecs::loadServersFromIni(servers_, ini, section, keyPrefix);
}

namespace {

// The codec feature's console dialogs.
class CodecConsoleDialogs final : public CodecDialogs {
public:
    bool available() const override { return true; }
    bool showSystemSetForm(bool& touchMode, bool& decoderPreConnect, bool& networkMode,
                           QWidget* parent) override {
        return codecs::showSystemSetForm(touchMode, decoderPreConnect, networkMode, parent);
    }
};

}  // namespace

void addDecoderCatalogue(MainServices& services) {
    services.codecDialogs = std::make_unique<CodecConsoleDialogs>();
    services.decoderSources = std::make_unique<CatalogueSources>();
    services.streamMediaServers = std::make_unique<StrmServerSources>();
}

StrmServerSources* streamServerList(MainServices& services) {
    // Null when the slot is empty or holds another implementation, so callers have to check;
    // decoderCatalogue() works the same way.
    return dynamic_cast<StrmServerSources*>(services.streamMediaServers.get());
}

CatalogueSources* decoderCatalogue(MainServices& services) {
    return dynamic_cast<CatalogueSources*>(services.decoderSources.get());
}

}  // namespace vx
