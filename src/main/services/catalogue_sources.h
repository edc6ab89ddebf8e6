#pragma once
// The decoder source catalogue behind the main window's DecoderSources service: the vendor
// profiles of Config/CameraFactory.dat and the catalogue of the "DEC" section with its local
// list and groups. The decoder panel and the decoder switching work on the catalogue itself.

#include "codecs/sources/dec_source.h"
#include "main/services/codec_services.h"

namespace vx {

struct MainServices;

class CatalogueSources final : public DecoderSources {
public:
    CatalogueSources() { catalogue_.factories = &factories_; }

    bool available() const override { return true; }
    bool loadVendorProfiles(const QString& path) override;
    // A damaged source file is kept aside and the operator told which it was.
    void load(const EncryptIniFile& config) override;
    void saveServerSettings(EncryptIniFile& config) override;
    int activeCount() const override { return catalogue_.activeList().count(); }
    int indexOfIdStr(const QString& id) const override;
    std::optional<DecSourceInfo> findSource(const QString& id) const override;
    std::optional<std::uint64_t> listRevision() const override;

    codecs::DecSourceMgr& catalogue() { return catalogue_; }
    const codecs::DecSrcFactoryMgr& factories() const { return factories_; }
    // The source at a 1-based position of the active list.
    codecs::DecSource* sourceAt(int position) const;
    static DecSourceInfo describe(const codecs::DecSource& s);

private:
    codecs::DecSrcFactoryMgr factories_;
    codecs::DecSourceMgr catalogue_;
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
