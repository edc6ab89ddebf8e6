/*
 * Works out what a decoder needs to open a source and keeps the lists those sources live in. A
 * source's own fields come first in most cases, then those of its vendor profile, then fixed
 * defaults, and url() puts the results into the profile's template. Each source list owns its
 * sources and finds them through an upper-case identifier index that is rebuilt at a lookup once a
 * change has marked it dirty. Groups hold plain pointers into a list, so a source has to leave its
 * groups before the list frees it.
 */
#include "codecs/sources/dec_source.h"

#include "foundation/ini/encrypt_ini_file.h"

#include <QFileInfo>

namespace vx::codecs {

namespace {

// The position in this table and the next is the type number, so both must keep the same order. A
// new type needs an entry in each, since a missing one would be a null pointer.
constexpr const char* kDecTypeNames[kDecSrcTypeCount] = {"Stop",      "RTSP",     "Santachi IP Camera",
                                                      "QVServer",  "Hik",      "Dahua",
                                                      "Harrowfen", "Fineir",   "GB28181",
                                                      "Samsung",   "ZSYH",     "RDV",
                                                      "GB28181CS", "OnvifPTZ", "StreamServer"};
constexpr const char* kTypeSdkNames[kDecSrcTypeCount] = {
    "Stop",    "RTSP",    "Santachi", "QVServer", "Hik",       "Dahua",    "Harrowfen",   "Fineir",
    "GB28181", "Samsung", "ZSYH",     "RDV",      "GB28181CS", "OnvifPTZ", "StreamServer"};
constexpr const char* kProtocolNames[] = {"Default", "UDP", "TCP"};
constexpr const char* kQualityNames[] = {"1080P", "720P", "D1", "CIF"};

template <std::size_t N>
QString nameIn(const char* const (&names)[N], int v) {
    // A value outside the table, negative ones included, gives a null string instead of a read
    // past the end.
    return v >= 0 && v < static_cast<int>(N) ? QString::fromLatin1(names[v]) : QString();
}

template <std::size_t N>
int codeIn(const char* const (&names)[N], const QString& text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (text == QLatin1String(names[i]))
            return static_cast<int>(i);
    }
    // Text that matches nothing gives the same code as the first name, so a caller cannot tell the
    // two apart.
    return 0;
}

// The address put into a printf-style template of one text ("%s"; "%%" is a percent sign).
std::optional<QString> formatOneText(const QString& fmt, const QString& arg, QString* error) {
    // Scans the template once and never rescans the inserted text, so a percent sign in the
    // address is harmless. For example "%s/a%%b" with "cam" gives "cam/a%b". A template without
    // "%s" is accepted and simply leaves the address out, while a second "%s", another letter
    // after "%" or a "%" at the end fails.
    QString out;
    int used = 0;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != u'%') {
            out += fmt[i];
            continue;
        }
        if (i + 1 < fmt.size() && fmt[i + 1] == u'%') {
            out += u'%';
            ++i;
        } else if (i + 1 < fmt.size() && fmt[i + 1] == u's' && used == 0) {
            out += arg;
            ++used;
            ++i;
        } else {
            if (error)
                *error =
                    QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt);
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace

QString decSrcTypeName(int type) {
    return nameIn(kDecTypeNames, type);
}

QString decSrcTypeSdkName(int type) {
    return nameIn(kTypeSdkNames, type);
}

int decSrcTypeFromText(const QString& text) {
    for (int i = 0; i < kDecSrcTypeCount; ++i) {
        // Both names are tried for one type before the next, so "Santachi IP Camera" and
        // "Santachi" both give 2. The comparison is case-sensitive.
        if (text == QLatin1String(kDecTypeNames[i]) || text == QLatin1String(kTypeSdkNames[i]))
            return i;
    }
    return 0;
}

QString decSrcProtocolName(int protocol) {
    return nameIn(kProtocolNames, protocol);
}

int decSrcProtocolFromText(const QString& text) {
    return codeIn(kProtocolNames, text);
}

QString decSrcQualityName(int quality) {
    return nameIn(kQualityNames, quality);
}

int decSrcQualityFromText(const QString& text) {
    return codeIn(kQualityNames, text);
}

// ---- Vendor profiles ----

bool DecSrcFactoryMgr::loadFromFile(const QString& path) {
    if (!QFileInfo::exists(path))
        return false;
    // Profiles are appended to those already held, so loading two files keeps both sets, and the
    // lookups return the first match when an identifier or vendor name repeats.
    const EncryptIniFile ini(path, false);
    for (const QString& section : ini.sections()) {
        DecSrcFactory f;
        f.id = section;
        f.factory = ini.readString(section, QStringLiteral("Factory"));
        // A missing key counts as "RTSP", but text that is present and unknown becomes type 0.
        f.type = decSrcTypeFromText(
            ini.readString(section, QStringLiteral("Type"), QStringLiteral("RTSP")));
        f.sdkName = ini.readString(section, QStringLiteral("SDKName"));
        f.factoryId = ini.readInteger(section, QStringLiteral("FactoryId"), 0);
        f.port = ini.readInteger(section, QStringLiteral("Port"), 0);
        f.sdkPort = ini.readInteger(section, QStringLiteral("SDKPort"), 0);
        f.protocol = decSrcProtocolFromText(
            ini.readString(section, QStringLiteral("Protocol"), QStringLiteral("Default")));
        f.urlFmt = ini.readString(section, QStringLiteral("UrlFmt"));
        f.userName = ini.readString(section, QStringLiteral("UserName"));
        f.password = ini.readString(section, QStringLiteral("Password"));
        add(f);
    }
    return true;
}

int DecSrcFactoryMgr::indexOfId(const QString& id) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->id.compare(id, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

const DecSrcFactory* DecSrcFactoryMgr::findById(const QString& id) const {
    const int i = indexOfId(id);
    // The pointer stays valid while more profiles are added, because the vector holds each profile
    // through its own heap allocation.
    return i < 0 ? nullptr : items_[static_cast<std::size_t>(i)].get();
}

const DecSrcFactory* DecSrcFactoryMgr::findByName(const QString& name) const {
    for (const auto& f : items_) {
        if (f->factory.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    }
    return nullptr;
}

// ---- Sources ----

DecSource::DecSource() : idStr_(newGuidText()) {}

DecSource::DecSource(const QString& idStr) : idStr_(idStr) {}

// Here the profile wins over the source's own type, the reverse of the port, protocol and login
// rules. Without a profile, type 0 is treated as RTSP.
int DecSource::sourceType() const {
    if (factory)
        return factory->type;
    return type == 0 ? kDecSrcRtsp : type;
}

// A non-zero port of the source wins. With port 0 a profile's port is used, and 554 if that is 0
// too. The 17370 default applies only without a profile, because the first branch already takes
// every source that has one, whatever its type.
int DecSource::effectivePort() const {
    int p = 0;
    if (factory && port == 0)
        p = factory->port;
    else if (sourceType() == kDecSrcRdv && port == 0)
        return 17370;
    else
        p = port;
    return p == 0 ? 554 : p;
}

// Falls back in two steps: the profile's SDK port, then the effective port. With both SDK ports 0
// and a source port of 8554 the result is 8554.
int DecSource::effectiveSdkPort() const {
    const int p = (!factory || sdkPort != 0) ? sdkPort : factory->sdkPort;
    return p == 0 ? effectivePort() : p;
}

int DecSource::effectiveProtocol() const {
    const int p = (!factory || protocol != 0) ? protocol : factory->protocol;
    // Protocol 0, "Default", never leaves this method: if neither the source nor the profile names
    // a transport, the result is 2, TCP.
    return p == 0 ? 2 : p;
}

// User name and password fall back separately, so a source with its own user name and an empty
// password is paired with the profile's password.
QString DecSource::effectiveUserName() const {
    return (!factory || !userName.isEmpty()) ? userName : factory->userName;
}

QString DecSource::effectivePassword() const {
    return (!factory || !password.isEmpty()) ? password : factory->password;
}

std::optional<QString> DecSource::url(QString* error) const {
    // Without a template the bare address is the result, with no scheme, port or login added.
    if (!factory || factory->urlFmt.isEmpty())
        return ip;
    auto formatted = formatOneText(factory->urlFmt, ip, error);
    if (!formatted)
        return std::nullopt;
    QString u = *formatted;
    // Replaced in this order, after the address is in place. The closing "$" keeps "$Channel$"
    // from matching inside "$Channel1$". Channel 1 yields "1" for the first and "2" for the
    // second, for devices that count from one higher.
    const std::pair<const char*, QString> placeholders[] = {
        {"$Channel$", QString::number(channel)},
        {"$Channel1$", QString::number(channel + 1)},
        {"$SubChannel$", QString::number(subChannel)},
        {"$Port$", QString::number(effectivePort())},
        {"$SDKPort$", QString::number(effectiveSdkPort())},
        {"$UserName$", effectiveUserName()},
        {"$Password$", effectivePassword()},
    };
    for (const auto& [name, value] : placeholders)
        u.replace(QLatin1String(name), value, Qt::CaseInsensitive);
    return u;
}

// ---- Lists ----

DecSource* DecSourceList::add(std::unique_ptr<DecSource> s) {
    return insert(count(), std::move(s));
}

DecSource* DecSourceList::insert(int pos, std::unique_ptr<DecSource> s) {
    // Taken before the move, which leaves `s` empty. `s` must not be null, since the append path
    // reads its identifier.
    DecSource* raw = s.get();
    // Positions outside the list are pulled to its ends: in a list of 4, -3 becomes 0 and 99
    // becomes 4.
    const int at = std::clamp(pos, 0, count());
    items_.insert(items_.begin() + at, std::move(s));
    ++revision_;
    if (at == count() - 1 && !indexDirty_) {
        // Appended: the positions of the others stay, so the index takes the new source
        // (behind an earlier one of the same identifier, which lookups keep finding) instead
        // of being built again at the next lookup. A merge of n sources stays linear.
        const QString key = raw->idStr().toUpper();
        if (!index_.contains(key))
            index_.insert(key, at);
    } else {
        // Inserting before the end shifts later positions. A new list also lands here, as its
        // index starts dirty, until the first lookup builds it.
        indexDirty_ = true;
    }
    return raw;
}

void DecSourceList::removeAt(int i) {
    // The source is freed here, as the returned owner is dropped at once.
    takeAt(i);
}

std::unique_ptr<DecSource> DecSourceList::takeAt(int i) {
    if (i < 0 || i >= count())
        return nullptr;
    // Ownership passes to the caller, and groups that refer to the source are left untouched.
    auto s = std::move(items_[static_cast<std::size_t>(i)]);
    items_.erase(items_.begin() + i);
    indexDirty_ = true;
    ++revision_;
    return s;
}

void DecSourceList::move(int from, int to) {
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    auto s = std::move(items_[static_cast<std::size_t>(from)]);
    items_.erase(items_.begin() + from);
    // `to` is the position in the finished list, as the source has already been taken out: moving
    // 0 to 2 in A B C D gives B C A D. The last position is valid too, since it is then the end of
    // the shortened list.
    items_.insert(items_.begin() + to, std::move(s));
    indexDirty_ = true;
    ++revision_;
}

void DecSourceList::clear() {
    items_.clear();
    index_.clear();
    // An empty index is right for an empty list, so the appends that follow can extend it without
    // a rebuild.
    indexDirty_ = false;
    ++revision_;
}

void DecSourceList::appendIndexed(std::vector<std::unique_ptr<DecSource>> more,
                                  QHash<QString, int> index) {
    items_.reserve(items_.size() + more.size());
    for (auto& s : more)
        items_.push_back(std::move(s));
    // Replaces the index instead of merging, so `index` must cover the sources already here as
    // well. Positions count from the start of the whole list: with 3 present, the first of `more`
    // is 3.
    index_ = std::move(index);
    indexDirty_ = false;
    ++revision_;
}

// Walks backwards because QHash::insert overwrites: for one identifier at 1 and 4, the entry 4 is
// written first and then replaced by 1. Const lookups call this, so even they may write to the
// index.
void DecSourceList::rebuildIndex() const {
    index_.clear();
    // The first source of an identifier wins, as a lookup in list order finds it.
    for (int i = count() - 1; i >= 0; --i)
        index_.insert(items_[static_cast<std::size_t>(i)]->idStr().toUpper(), i);
    indexDirty_ = false;
}

int DecSourceList::indexOfIdStr(const QString& id) const {
    if (indexDirty_)
        rebuildIndex();
    return index_.value(id.toUpper(), -1);
}

DecSource* DecSourceList::findByIdStr(const QString& id) const {
    const int i = indexOfIdStr(id);
    return i < 0 ? nullptr : at(i);
}

int DecSourceList::indexOf(const DecSource* s) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == s)
            return static_cast<int>(i);
    }
    return -1;
}

void DecSourceNode::removeMember(const DecSource* s) {
    // Compares pointers only and removes every occurrence in this group before going down into the
    // child groups.
    std::erase(sources, s);
    for (auto& n : nodes)
        n->removeMember(s);
}

int DecSourceNode::countGroups() const {
    int n = 1;
    for (const auto& c : nodes)
        n += c->countGroups();
    return n;
}

void DecSourceMgr::clearLocal() {
    // Groups go first, so none is left pointing at a freed source.
    localNode.clear();
    localSources.clear();
}

void DecSourceMgr::clearServer() {
    serverNode.clear();
    serverSources.clear();
}

void DecSourceMgr::removeLocalSource(int index) {
    if (index < 0 || index >= localSources.count())
        return;
    // The pointer must be fetched and dropped from the groups while the list still owns the
    // source; removeAt frees it.
    localNode.removeMember(localSources.at(index));
    localSources.removeAt(index);
}

// ---- Stream media servers and terminals ----

StrmMediaSrvItem& StrmMediaSrvMgr::add() {
    servers.push_back({});
    // Numbers start at 0 and are not reused after a removal. The returned reference holds only
    // until the vector next reallocates.
    servers.back().id = nextId_++;
    return servers.back();
}

int StrmMediaSrvMgr::indexOfIp(const QString& ip) const {
    for (std::size_t i = 0; i < servers.size(); ++i) {
        if (servers[i].serverIp.compare(ip, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int StrmMediaSrvMgr::indexOfName(const QString& name) const {
    for (std::size_t i = 0; i < servers.size(); ++i) {
        if (servers[i].serverName.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

const RdvSource* RdvSourceMgr::findByIdStr(const QString& id) const {
    const int i = indexOfIdStr(id);
    // Points into a vector of values, so adding or removing items can invalidate it.
    return i < 0 ? nullptr : &items[static_cast<std::size_t>(i)];
}

int RdvSourceMgr::indexOfIdStr(const QString& id) const {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].idStr.compare(id, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace vx::codecs
