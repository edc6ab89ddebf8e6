#pragma once
// The decoder source catalogue: the video sources network decoders pull (cameras, platform
// video servers, GB28181 channels, stream media server channels, conference terminals), their
// vendor profiles, and the named groups they are shown in.
//
// A list owns its sources and keeps an identifier index that is right after every change made
// through it. Groups refer to sources of one list; removing a source through the catalogue
// also takes it out of every group.

#include "foundation/util/guid_text.h"

#include <QHash>
#include <algorithm>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vx::codecs {

// Source types (stored as one byte), with display and SDK names.
inline constexpr int kDecSrcTypeCount = 15;
inline constexpr int kDecSrcRtsp = 1;
inline constexpr int kDecSrcRdv = 11;
inline constexpr int kDecSrcStreamServer = 14;
QString decSrcTypeName(int type);     // display name; empty outside 0..14
QString decSrcTypeSdkName(int type);  // SDK name
// The first type whose display or SDK name equals the text exactly; 0 when none.
int decSrcTypeFromText(const QString& text);
// Transports: 0 "Default", 1 "UDP", 2 "TCP".
QString decSrcProtocolName(int protocol);
int decSrcProtocolFromText(const QString& text);
// Qualities: 0 "1080P", 1 "720P", 2 "D1", 3 "CIF".
QString decSrcQualityName(int quality);
int decSrcQualityFromText(const QString& text);

struct DecSrcFactory {
    int type = 0;
    int protocol = 0;
    QString factory;  // vendor name
    QString urlFmt;   // "%s" takes the address; $Channel$ and friends
    QString password;
    QString id;
    QString userName;
    int port = 0;
    int sdkPort = 0;
    QString sdkName;
    int factoryId = 0;
};

class DecSrcFactoryMgr {
public:
    // Appends one profile per section of a scrambled (or plain) INI file; false when the file
    // does not exist.
    bool loadFromFile(const QString& path);
    const DecSrcFactory* findById(const QString& id) const;
    int indexOfId(const QString& id) const;
    const DecSrcFactory* findByName(const QString& factory) const;
    int count() const { return static_cast<int>(items_.size()); }
    const DecSrcFactory& at(int i) const { return *items_[static_cast<std::size_t>(i)]; }
    void add(const DecSrcFactory& f) { items_.push_back(std::make_unique<DecSrcFactory>(f)); }

private:
    std::vector<std::unique_ptr<DecSrcFactory>> items_;
};

class DecSource {
public:
    DecSource();  // a fresh identifier
    explicit DecSource(const QString& idStr);

    QString ip;
    int port = 0;
    int type = kDecSrcRtsp;
    int protocol = 0;
    QString password;
    QString userName;
    const DecSrcFactory* factory = nullptr;
    int quality = 0;
    int subChannel = 0;  // 0..255
    int channel = 1;     // 0..255
    int sdkPort = 0;
    QString localId;
    QString localPwd;
    QString server28181Ip;
    int server28181Port = 0;  // 0..65535; the channel index on a stream media server

    const QString& idStr() const { return idStr_; }
    QString storedName() const { return dispName_; }
    // The name, or the address when there is none.
    QString dispName() const { return dispName_.isEmpty() ? ip : dispName_; }
    // A name that only repeats the identifier is not kept.
    void setDispName(const QString& name) { dispName_ = name == idStr_ ? QString() : name; }

    int sourceType() const;
    int effectivePort() const;
    int effectiveSdkPort() const;
    int effectiveProtocol() const;
    QString effectiveUserName() const;
    QString effectivePassword() const;
    // The URL the decoder opens; nullopt (with the reason) when the profile's template is not
    // a template of one text.
    std::optional<QString> url(QString* error = nullptr) const;

private:
    QString idStr_;
    QString dispName_;
};

class DecSourceList {
public:
    DecSourceList() = default;
    DecSourceList(DecSourceList&& other) noexcept { *this = std::move(other); }
    // Taking another list's sources is a change of this list (its revision moves past both).
    DecSourceList& operator=(DecSourceList&& other) noexcept {
        if (this == &other)
            return *this;
        items_ = std::move(other.items_);
        index_ = std::move(other.index_);
        indexDirty_ = other.indexDirty_;
        revision_ = std::max(revision_, other.revision_) + 1;
        other.items_.clear();
        other.index_.clear();
        other.indexDirty_ = false;
        ++other.revision_;
        return *this;
    }

    int count() const { return static_cast<int>(items_.size()); }
    DecSource* at(int i) const { return items_[static_cast<std::size_t>(i)].get(); }
    DecSource* add(std::unique_ptr<DecSource> s);
    DecSource* insert(int pos, std::unique_ptr<DecSource> s);
    // Removes and frees the source; groups must drop it first (DecSourceMgr does).
    void removeAt(int i);
    std::unique_ptr<DecSource> takeAt(int i);
    void move(int from, int to);
    void clear();
    // Position of the source with that identifier, ignoring case; -1.
    int indexOfIdStr(const QString& id) const;
    DecSource* findByIdStr(const QString& id) const;
    int indexOf(const DecSource* s) const;
    // Counts the changes of which sources the list holds and in what order (adding, removing,
    // moving, clearing); a change of a source's fields does not count.
    std::uint64_t revision() const { return revision_; }
    // Appends `more` and takes `index` as the identifier index of the list that results
    // (upper-case identifier -> first position), worked out elsewhere (off the window's
    // thread) for exactly the list as it is now followed by `more`.
    void appendIndexed(std::vector<std::unique_ptr<DecSource>> more, QHash<QString, int> index);

private:
    void rebuildIndex() const;
    std::vector<std::unique_ptr<DecSource>> items_;
    mutable QHash<QString, int> index_;
    mutable bool indexDirty_ = true;
    std::uint64_t revision_ = 0;
};

class DecSourceNode {
public:
    QString name;
    QString title;
    std::vector<std::unique_ptr<DecSourceNode>> nodes;
    std::vector<DecSource*> sources;  // members, owned by a list

    DecSourceNode* addChild() {
        nodes.push_back(std::make_unique<DecSourceNode>());
        return nodes.back().get();
    }
    void clear() {
        nodes.clear();
        sources.clear();
    }
    // Drops the source from this group and every group below it.
    void removeMember(const DecSource* s);
    // Groups in this subtree, this one included.
    int countGroups() const;
};

class DecSourceMgr {
public:
    DecSourceMgr() { serverNode.name = QStringLiteral("ROOT"); }

    bool serverMode = false;
    QString password = QStringLiteral("qorvu");
    QString serverUrl = QStringLiteral("192.168.1.250");
    QString userName = QStringLiteral("admin");
    DecSourceNode serverNode;
    DecSourceNode localNode;
    DecSourceList serverSources;
    DecSourceList localSources;
    QString decSrcFactory;
    bool addToLocalList = false;
    const DecSrcFactoryMgr* factories = nullptr;

    DecSourceList& activeList() { return serverMode ? serverSources : localSources; }
    const DecSourceList& activeList() const { return serverMode ? serverSources : localSources; }
    DecSourceNode& activeRoot() { return serverMode ? serverNode : localNode; }
    void clearLocal();
    void clearServer();
    // Removes a local source from the list and from every local group.
    void removeLocalSource(int index);
};

// Stream media servers ("SRV" section) and conference terminal sources.
struct StrmMediaSrvItem {
    int id = 0;  // the number the list gives each new item
    QString serverName;
    QString serverIp;
    int serverPort = 0;
    QString displayName() const { return QStringLiteral("StrmMediaSrvInfo%1").arg(id); }
};

class StrmMediaSrvMgr {
public:
    std::vector<StrmMediaSrvItem> servers;
    StrmMediaSrvItem& add();
    int indexOfIp(const QString& ip) const;
    int indexOfName(const QString& name) const;

private:
    int nextId_ = 0;
};

struct RdvSource {
    QString name;
    QString ip;  // media server
    int port = 1;
    int type = kDecSrcRdv;
    int protocol = 2;
    QString termIp;
    QString idStr;
};

class RdvSourceMgr {
public:
    std::vector<RdvSource> items;
    const RdvSource* findByIdStr(const QString& id) const;
    int indexOfIdStr(const QString& id) const;
};

}  // namespace vx::codecs
