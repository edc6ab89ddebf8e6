#pragma once
// The decoder source catalogue behind the main window's DecoderSources service: the vendor
// profiles of Config/CameraFactory.dat and the catalogue of the "DEC" section with its local
// list and groups. The decoder panel and the decoder switching work on the catalogue itself.

#include "codecs/sources/catalogue_files.h"
#include "codecs/sources/dec_source.h"
#include "main/services/codec_services.h"

#include <QObject>
#include <functional>
#include <memory>

namespace vx {

struct MainServices;

class CatalogueSources final : public DecoderSources {
public:
    CatalogueSources() { catalogue_.factories = factories_.get(); }

    bool available() const override { return true; }
    bool loadVendorProfiles(const QString& path) override;
    // A damaged source file is kept aside and the operator told which it was. A catalogue of
    // more than a site's sources (a source file over kLoadAtOnceBytes) is read as loadLater
    // reads it: its lists are empty until then, and loadedLater runs once they are filled.
    void load(const EncryptIniFile& config) override;
    static constexpr qint64 kLoadAtOnceBytes = qint64{16} + 8192 * 532;
    std::function<void()> loadedLater;
    // The same with the files read and decoded on a worker (a catalogue of a hundred thousand
    // sources is a file of 53 MB): the settings are read now, the local list and tree are
    // replaced once the files are read, and `done` runs then, on this thread. A later load
    // drops the answer of one under way; none runs once this object is gone.
    void loadLater(const EncryptIniFile& config, std::function<void()> done);
    bool loading() const { return loading_ > 0; }
    void saveServerSettings(EncryptIniFile& config) override;
    int activeCount() const override { return catalogue_.activeList().count(); }
    int indexOfIdStr(const QString& id) const override;
    std::optional<DecSourceInfo> findSource(const QString& id) const override;
    std::optional<std::uint64_t> listRevision() const override;

    codecs::DecSourceMgr& catalogue() { return catalogue_; }
    const codecs::DecSrcFactoryMgr& factories() const { return *factories_; }
    // The source at a 1-based position of the active list.
    codecs::DecSource* sourceAt(int position) const;
    static DecSourceInfo describe(const codecs::DecSource& s);

private:
    // Tells the operator of a damaged or unreadable source file a load found.
    static void tellLoad(const codecs::LoadReport& report);

    // Shared with a load under way, which resolves the sources' profiles in them.
    std::shared_ptr<codecs::DecSrcFactoryMgr> factories_ =
        std::make_shared<codecs::DecSrcFactoryMgr>();
    codecs::DecSourceMgr catalogue_;
    QObject alive_;     // the workers' answers come here while this object lives
    int loading_ = 0;   // loads under way
    int loads_ = 0;     // loads asked for; only the latest one's answer is taken
    // The list and its own revision when listRevision() last looked, and what it answered.
    mutable const codecs::DecSourceList* seenList_ = nullptr;
    mutable std::uint64_t seenListRevision_ = 0;
    mutable std::uint64_t listRevision_ = 0;
};

// The stream media server list ("SRV" section) behind the StreamMediaServers service.
class StrmServerSources final : public StreamMediaServers {
public:
    void loadFromIni(const EncryptIniFile& ini, const QString& section,
                     const QString& keyPrefix) override;
    int count() const override { return int(servers_.servers.size()); }
    codecs::StrmMediaSrvMgr& servers() { return servers_; }
    const codecs::StrmMediaSrvMgr& servers() const { return servers_; }

private:
    codecs::StrmMediaSrvMgr servers_;
};

// Installs the catalogue as the decoder source service and the stream media server list.
void addDecoderCatalogue(MainServices& services);
// The catalogue behind the service, when it is this one.
CatalogueSources* decoderCatalogue(MainServices& services);
// The stream media server list behind the service, when it is this one.
StrmServerSources* streamServerList(MainServices& services);

}  // namespace vx
