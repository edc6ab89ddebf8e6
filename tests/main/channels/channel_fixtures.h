/*
 * Builds channel entries and answers the lookup interfaces from data a test sets by hand. A test
 * appends entries through one builder, then fills a fake's public containers, or calls show() on
 * the wall, before handing it to code that knows only the interface. Lookups search without
 * inserting, so asking for an unknown key leaves the fake unchanged and gives an empty result.
 */
#pragma once
// Small builders and fakes shared by the channel tests.

#include "main/channels/channel_list.h"
#include "main/channels/channel_services.h"
#include "main/services/codec_services.h"
#include "main/services/matrix_panel_services.h"

#include <QHash>
#include <QSet>
#include <map>

namespace vx::test {

// Tests fill this by position, as in {1, 0, ST::VGA, 1}. Swapping the int fields would still
// compile and change what those lists mean.
struct EntrySpec {
    int channel = 0;
    int sub = 0;
    SignalType type = SignalType::NoType;
    int typeIndex = 0;
    bool listed = true;
};

// Appends a listed entry; a sub-channel entry gets the channel's main entry as parent.
inline ChannelData& addEntry(ChannelList& list, const EntrySpec& s) {
    auto e = std::make_unique<ChannelData>();
    e->channel = static_cast<std::uint8_t>(s.channel);
    e->subChannel = static_cast<std::uint8_t>(s.sub);
    e->signalType = s.type;
    e->typeIndex = s.typeIndex;
    e->listed = s.listed;
    // The count is read before the append, so the first entry gets InCard_1.1 and the second
    // InCard_2.1. A test that needs two inputs on one card sets keyName itself.
    e->keyName = QStringLiteral("InCard_%1.%2").arg(list.count() + 1).arg(1);
    e->defaultName = QStringLiteral("in%1.%2").arg(s.channel).arg(s.sub);
    // The parent is looked up among the entries already in the list, so add the main entry before
    // its sub-channels.
    if (s.sub != 0)
        e->parent = list.lastMainEntry(s.channel);
    return list.append(std::move(e));
}

class FakeWall : public WallPresence {
public:
    void show(int channel, int sub, const QString& caption = QString()) {
        // An empty caption is replaced by one built from the numbers: show(2, 1) stores "W2.1".
        // Showing the same pair again overwrites its caption.
        captions_[{channel, sub}] =
            caption.isEmpty() ? QStringLiteral("W%1.%2").arg(channel).arg(sub) : caption;
    }
    bool isChannelOnWall(int channel, int sub) const override {
        return captions_.count({channel, sub}) != 0;
    }
    std::optional<QString> channelWndCaption(int channel, int sub) const override {
        const auto it = captions_.find({channel, sub});
        if (it == captions_.end())
            return std::nullopt;
        return it->second;
    }

private:
    std::map<std::pair<int, int>, QString> captions_;
};

class FakeMatrices : public MatrixPanels {
public:
    std::map<ComType, QStringList> names;
    std::map<ComType, QList<MatrixLinkStatus>> links;
    std::map<ComType, QSet<int>> listedPorts;

    QStringList matrixInputNames(ComType kind) const override {
        const auto it = names.find(kind);
        return it == names.end() ? QStringList() : it->second;
    }
    QList<MatrixLinkStatus> matrixLinks(ComType kind) const override {
        const auto it = links.find(kind);
        return it == links.end() ? QList<MatrixLinkStatus>() : it->second;
    }
    // A kind without an entry in listedPorts counts as having no listed port.
    bool isMatrixPortListed(ComType kind, int port) const override {
        const auto it = listedPorts.find(kind);
        return it != listedPorts.end() && it->second.contains(port);
    }
};

class FakeDecoderSources : public DecoderSources {
public:
    QHash<QString, DecSourceInfo> sources;

    bool available() const override { return true; }
    bool loadVendorProfiles(const QString&) override { return true; }
    void load(const EncryptIniFile&) override {}
    void saveServerSettings(EncryptIniFile&) override {}
    int activeCount() const override { return static_cast<int>(sources.size()); }
    // Gives -1 even for an id held in sources, so only findSource() can tell whether a source is
    // known.
    int indexOfIdStr(const QString&) const override { return -1; }
    std::optional<DecSourceInfo> findSource(const QString& id) const override {
        const auto it = sources.constFind(id);
        if (it == sources.cend())
            return std::nullopt;
        return *it;
    }
};

class FakeMeetingSources : public MeetingSources {
public:
    QHash<QString, QString> names;

    std::optional<QString> findNameById(const QString& id) const override {
        const auto it = names.constFind(id);
        if (it == names.cend())
            return std::nullopt;
        return *it;
    }
};

class FakeClients : public VNCClientLookup {
public:
    QHash<QString, VNCClientInfo> clients;

    std::optional<VNCClientInfo> findVNCClient(const QString& id) const override {
        const auto it = clients.constFind(id);
        if (it == clients.cend())
            return std::nullopt;
        return *it;
    }
};

}  // namespace vx::test
