/*
 * Finds media servers with a broadcast Ethernet frame sent and captured through libpcap, changes
 * their address settings with a second raw frame, and edits their MCU lists over TCP. Plain
 * functions at the top build and parse the byte layouts; the helper's methods open the adapter,
 * send those frames and feed captured ones through takeFrame into servers_. Live discovery and
 * savefile reading share that path, so both merge repeated replies alike. Discovery and
 * re-addressing block the calling thread, while the MCU commands return at once and report through
 * a callback. Failures leave their text in lastError_, which a later success does not clear.
 */
#include "codecs/media/network_server.h"

#include "codecs/boxes/box_texts.h"
#include "codecs/media/mcu_command.h"

#include "codecs/media/tcp_exchange.h"
#include "foundation/lang/resource_texts.h"

#include <pcap/pcap.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <QElapsedTimer>

#include <poll.h>

#include <algorithm>

namespace vx::codecs {
namespace {

// The casts keep bytes above 127 from being taken as signed characters: C0 A8 01 0A reads as
// 192.168.1.10. There is no length check here, so the caller must make sure that four bytes exist
// from `at` on.
QString dotted(const QByteArray& d, int at) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(quint8(d.at(at)))
        .arg(quint8(d.at(at + 1)))
        .arg(quint8(d.at(at + 2)))
        .arg(quint8(d.at(at + 3)));
}

// Network byte order, high byte first: 01 02 gives 258. Both bytes must exist, as in dotted().
int be16(const QByteArray& d, int at) {
    return (quint8(d.at(at)) << 8) | quint8(d.at(at + 1));
}

QByteArray ansiField(const QString& text) {
    // Dotted IPv4 texts: plain ASCII, at most 15 characters, zero-padded to 16.
    QByteArray out(16, '\0');
    // Cutting at 15 leaves at least one zero byte at the end of the field; serverSettingsFrame()
    // relies on that when it drops its last byte.
    const QByteArray a = text.toLatin1().left(15);
    out.replace(0, a.size(), a);
    return out;
}

// Eight header bytes, then the payload. Byte 2 stays 0 and bytes 4 to 7 hold the payload length
// alone, high byte first: a 16-byte address gives 00 00 00 10, an empty payload four zeros.
QByteArray mcuFrame(quint8 command, const QByteArray& payload) {
    QByteArray f(8, '\0');
    f[0] = char(0xFF);
    f[1] = char(0x04);
    f[3] = char(command);
    const quint32 n = quint32(payload.size());
    f[4] = char(n >> 24);
    f[5] = char(n >> 16);
    f[6] = char(n >> 8);
    f[7] = char(n);
    return f + payload;
}

}  // namespace

namespace {

// The streams of a terminal by type: the name stored lists keep, the text shown for it.
struct StreamKind {
    // Matched against the type byte of a terminal record in a discovery reply.
    quint8 type;
    const char16_t* stored;
    const char* shown;
};
constexpr StreamKind kStreamKinds[] = {
    {1, u"主码流", "sMainStream"},
    {2, u"辅码流", "sAuxiliaryBitstream"},
    {3, u"音频流", "sAudioStream"},
};

// Returns null for a type outside the table, so both callers need a fallback.
const StreamKind* streamKindOf(int type) {
    for (const StreamKind& k : kStreamKinds) {
        if (k.type == type)
            return &k;
    }
    return nullptr;
}

}  // namespace

QString TermInfo::streamTypeName() const {
    const StreamKind* k = streamKindOf(streamType);
    // The fallback text is a stored value as well, so changing its spelling would no longer match
    // lists already saved with it.
    return k ? QString::fromUtf16(k->stored) : QStringLiteral("unknow Type");
}

QString TermInfo::streamTypeCaption() const {
    const StreamKind* k = streamKindOf(streamType);
    // An unknown type has no translated text and shows the stored fallback instead.
    return k ? resText(k->shown) : streamTypeName();
}

QByteArray discoveryRequest() {
    // fromHex() skips the blanks, which only set the parts apart: 6 bytes destination (broadcast),
    // 6 source, 2 EtherType and 2 more, 16 in all.
    return QByteArray::fromHex("ffffffffffff020202020202 0909 ff04");
}

// Works by filtering, so the zero padding of a fixed field drops out. The result is not checked to
// be a valid address and is empty when the field holds no figures or dots.
QString addressText(const QByteArray& field) {
    QString out;
    for (char c : field)
        if ((c >= '0' && c <= '9') || c == '.')
            out.append(QLatin1Char(c));
    return out.trimmed();
}

// Layout: a 16-byte head, three 16-byte address texts, a 16-bit terminal count at 64, 24 bytes per
// terminal from 66, then the 6-byte MAC.
std::optional<NetworkServer> parseDiscoveryReply(const QByteArray& frame) {
    // The size test has to come first: it covers the reads of the head and of the count at 64 and
    // 65.
    if (frame.size() < 66 || quint8(frame.at(12)) != 0x09 || quint8(frame.at(13)) != 0x01 ||
        quint8(frame.at(14)) != 0xFF || quint8(frame.at(15)) != 0x06)
        return std::nullopt;
    const int count = be16(frame, 64);
    // 72 is the 66 bytes before the terminals plus the 6 of the MAC behind them. With two
    // terminals the frame needs 120 bytes. Longer frames pass, since short Ethernet frames may
    // arrive padded. After this check the reads below stay inside the frame.
    if (count > kMaxTerminals || frame.size() < 72 + 24 * count)
        return std::nullopt;
    NetworkServer s;
    s.ip = addressText(frame.mid(16, 16));
    s.subMask = addressText(frame.mid(32, 16));
    s.gateway = addressText(frame.mid(48, 16));
    for (int i = 0; i < count; ++i) {
        // Records follow each other without gaps: the first starts at 66, the second at 90. Within
        // one, the terminal's address and port come first, the MCU's start at 8 and the type is at
        // 16; the other bytes are not read.
        const int at = 66 + 24 * i;
        TermInfo t;
        t.termIP = dotted(frame, at);
        t.termPort = QString::number(be16(frame, at + 4));
        t.mcuIP = dotted(frame, at + 8);
        t.mcuPort = QString::number(be16(frame, at + 12));
        t.streamType = quint8(frame.at(at + 16));
        s.terms.push_back(t);
    }
    // The MAC has no fixed place, it moves with the terminal count: at 66 with none, at 114 with
    // two.
    const int macAt = 66 + 24 * count;
    for (int i = 0; i < 6; ++i)
        s.mac[size_t(i)] = quint8(frame.at(macAt + i));
    return s;
}

// The frame goes out as a broadcast, so the MAC in its body is what names the server meant. 16
// head bytes, 6 of MAC and four 16-byte fields make 86, of which 85 are kept.
QByteArray serverSettingsFrame(const std::array<quint8, 6>& mac, const QString& currentIP,
                               const QString& newIP, const QString& newMask,
                               const QString& newGateway) {
    QByteArray f = QByteArray::fromHex("ffffffffffff020202020202 0908 ff04");
    for (quint8 b : mac)
        f.append(char(b));
    f += ansiField(currentIP) + ansiField(newIP) + ansiField(newMask) + ansiField(newGateway);
    return f.left(kSettingsFrameSize);  // offset 85, always 0, is not sent
}

QByteArray mcuListFrame() {
    return mcuFrame(0x12, {});
}

QByteArray mcuAddFrame(const QString& mcuIP) {
    return mcuFrame(0x13, ansiField(mcuIP));
}

QByteArray mcuDeleteFrame(const QByteArray& mcuEntry) {
    // Pads a short entry with zeros and, through the last argument, cuts a long one, so the
    // payload is 16 bytes whatever is passed in.
    return mcuFrame(0x14, mcuEntry.leftJustified(16, '\0', true));
}

namespace {

// Upper limit of one wait in the discovery loop, and so about the longest a stop or cancel goes
// unnoticed.
constexpr int kDiscoverySliceMs = 50;

}  // namespace

// Owns the pcap handle, so every early return after opening closes it. The handle may still be
// null when pcap_create() failed.
struct NetworkServerHelper::Capture {
    pcap_t* handle = nullptr;
    ~Capture() {
        if (handle)
            pcap_close(handle);
    }
};

NetworkServerHelper::NetworkServerHelper() = default;
NetworkServerHelper::~NetworkServerHelper() = default;

// The three lists run in parallel, one index per adapter, and are filled together. They are
// cleared first, so a failure leaves them empty rather than stale.
bool NetworkServerHelper::getAdapters() {
    adapterNames.clear();
    adapterDescs.clear();
    adapterPseudo.clear();
    char err[PCAP_ERRBUF_SIZE] = {};
    pcap_if_t* all = nullptr;
    if (pcap_findalldevs(&all, err) != 0) {
        lastError_ = QString::fromLocal8Bit(err);
        return false;
    }
    for (pcap_if_t* d = all; d; d = d->next) {
        if (d->flags & PCAP_IF_LOOPBACK)
            continue;
        adapterNames << QString::fromLocal8Bit(d->name);
        adapterDescs << (d->description ? QString::fromLocal8Bit(d->description)
                                        : QString::fromLocal8Bit(d->name));
        // Devices without a link of their own ("any", netlink and bus monitors) capture but
        // cannot send.
        adapterPseudo << (qstrcmp(d->name, "any") == 0 ||
                          (d->flags & PCAP_IF_CONNECTION_STATUS) ==
                              PCAP_IF_CONNECTION_STATUS_NOT_APPLICABLE);
    }
    // Frees the names and descriptions too; the lists above hold their own QString copies by then.
    pcap_freealldevs(all);
    if (adapterNames.isEmpty()) {
        lastError_ = boxText("SNetNoAdapterListed");
        return false;
    }
    return true;
}

// With descriptions "Dial-up" and "Ethernet", both real, the result is 1; with only "Dial-up" it
// is 0. The value() calls tolerate lists shorter than adapterNames.
int NetworkServerHelper::preferredAdapter() const {
    int pick = -1;
    for (int i = 0; i < adapterNames.size(); ++i) {
        if (adapterPseudo.value(i, false))
            continue;
        if (!adapterDescs.value(i).toLower().contains(QLatin1String("dial")))
            return i;
        if (pick < 0)
            pick = i;
    }
    // When all adapters are pseudo-devices the last one is taken; with an empty list the same
    // expression gives -1.
    return pick >= 0 ? pick : int(adapterNames.size()) - 1;
}

int NetworkServerHelper::getAdapterAddresses(const QString& adapterName) {
    ipAddresses.clear();
    subMasks.clear();
    broadcasts.clear();
    char err[PCAP_ERRBUF_SIZE] = {};
    pcap_if_t* all = nullptr;
    if (pcap_findalldevs(&all, err) != 0) {
        lastError_ = QString::fromLocal8Bit(err);
        return 0;
    }
    auto text = [](const sockaddr* a) {
        // A missing or non-IPv4 netmask or broadcast address becomes the placeholder, so the three
        // lists stay in step.
        if (!a || a->sa_family != AF_INET)
            return QStringLiteral("0.0.0.0");
        char buf[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, buf, sizeof buf);
        return QString::fromLatin1(buf);
    };
    bool found = false;
    for (pcap_if_t* d = all; d; d = d->next) {
        if (QString::fromLocal8Bit(d->name) != adapterName)
            continue;
        found = true;
        for (pcap_addr_t* a = d->addresses; a && ipAddresses.size() < 10; a = a->next) {
            // IPv6 and link-layer addresses take no slot; the limit of 10 counts IPv4 addresses
            // only.
            if (!a->addr || a->addr->sa_family != AF_INET)
                continue;
            ipAddresses << text(a->addr);
            subMasks << text(a->netmask);
            broadcasts << text(a->broadaddr);
        }
    }
    pcap_freealldevs(all);
    if (!found) {
        lastError_ = boxText("SNetNoSuchAdapter", {adapterName});
        return 0;
    }
    // An adapter that exists without an IPv4 address still succeeds, with ten placeholder slots.
    // Only a failed listing or an unknown name returns 0.
    while (ipAddresses.size() < 10) {
        ipAddresses << QStringLiteral("0.0.0.0");
        subMasks << QStringLiteral("0.0.0.0");
        broadcasts << QStringLiteral("0.0.0.0");
    }
    return 10;
}

std::unique_ptr<NetworkServerHelper::Capture> NetworkServerHelper::openAdapter(
    const QString& adapterName) {
    char err[PCAP_ERRBUF_SIZE] = {};
    auto c = std::make_unique<Capture>();
    c->handle = pcap_create(adapterName.toLocal8Bit().constData(), err);
    if (!c->handle) {
        lastError_ = QString::fromLocal8Bit(err);
        return nullptr;
    }
    // These options must be set between create and activate; libpcap refuses them on an active
    // handle.
    pcap_set_snaplen(c->handle, 65536);
    pcap_set_promisc(c->handle, 1);
    pcap_set_timeout(c->handle, captureTimeoutMs);
    // Each frame as it comes: a buffered capture hands frames over only when its buffer
    // block is full or times out.
    pcap_set_immediate_mode(c->handle, 1);
    const int r = pcap_activate(c->handle);
    if (r == PCAP_ERROR_PERM_DENIED || r == PCAP_ERROR_PROMISC_PERM_DENIED) {
        lastError_ = boxText("SNetCaptureNeedsRight");
        return nullptr;
    }
    // Positive results are libpcap warnings, and the capture is usable then. The error text
    // belongs to the handle, so it is copied before `c` closes it.
    if (r < 0) {
        lastError_ = QString::fromLocal8Bit(pcap_geterr(c->handle));
        return nullptr;
    }
    return c;
}

void NetworkServerHelper::takeFrame(const QByteArray& frame) {
    std::optional<NetworkServer> s = parseDiscoveryReply(frame);
    if (!s)
        return;
    // A server that answers twice (the request seen on two paths) is listed once, as it
    // answered last.
    for (NetworkServer& known : servers_) {
        // Both must match: the same MAC answering from a new address becomes a second entry.
        if (known.mac == s->mac && known.ip == s->ip) {
            known = std::move(*s);
            return;
        }
    }
    servers_.push_back(std::move(*s));
}

// Order matters: the capture is active before the request goes out, so early replies are already
// collected when the loop starts reading. The count returned covers all of servers_, including
// entries held from before the call.
int NetworkServerHelper::discoverServers(const QString& adapterName, int timeoutMs) {
    std::unique_ptr<Capture> c = openAdapter(adapterName);
    if (!c)
        return -1;
    // Only discovery replies reach the parser.
    bpf_program filter{};
    // A filter that does not compile is no failure: parseDiscoveryReply() tests the EtherType
    // itself.
    if (pcap_compile(c->handle, &filter, "ether proto 0x0901", 1, PCAP_NETMASK_UNKNOWN) == 0) {
        pcap_setfilter(c->handle, &filter);
        pcap_freecode(&filter);
    }
    const QByteArray request = discoveryRequest();
    if (pcap_sendpacket(c->handle, reinterpret_cast<const u_char*>(request.constData()),
                        request.size()) != 0) {
        lastError_ = QString::fromLocal8Bit(pcap_geterr(c->handle));
        return -1;
    }
    // Without captures the lambda converts to the C callback libpcap expects; `this` travels
    // through the user pointer. The bytes are copied because libpcap's buffer is valid only during
    // the call, and caplen is the number really captured.
    auto handler = [](u_char* user, const pcap_pkthdr* h, const u_char* bytes) {
        auto* self = reinterpret_cast<NetworkServerHelper*>(user);
        self->takeFrame(QByteArray(reinterpret_cast<const char*>(bytes), int(h->caplen)));
    };
    // The capture is read without blocking and waited for in short slices, so the search ends
    // on time on a segment where nothing answers (the capture's own time-out only runs once a
    // frame came), and a stop or a cancel is seen at once.
    char err[PCAP_ERRBUF_SIZE] = {};
    const int fd = pcap_setnonblock(c->handle, 1, err) == 0 ? pcap_get_selectable_fd(c->handle) : -1;
    if (fd < 0) {
        lastError_ = QString::fromLocal8Bit(err[0] ? err : pcap_geterr(c->handle));
        return -1;
    }
    cancelled_.store(false);
    const auto stopped = [this] { return (stop && stop->load()) || cancelled_.load(); };
    QElapsedTimer t;
    t.start();
    qint64 lastReplyAt = 0;  // a whole read time-out without a reply ends the search
    for (;;) {
        // -1 asks for all frames at hand. Without blocking, 0 means that none were waiting.
        const int got = pcap_dispatch(c->handle, -1, handler, reinterpret_cast<u_char*>(this));
        // A read error ends the search but keeps the servers found so far: the count is returned,
        // not -1, and lastError_ tells of the error.
        if (got < 0) {
            lastError_ = QString::fromLocal8Bit(pcap_geterr(c->handle));
            break;
        }
        const qint64 now = t.elapsed();
        if (got > 0)
            lastReplyAt = now;
        // Every server answers: the search goes on after the first, until the segment has
        // been quiet a while.
        const qint64 quietAllowed = servers_.empty() ? captureTimeoutMs : settleMs;
        if (stopped() || now > timeoutMs || now - lastReplyAt >= quietAllowed)
            break;
        pollfd p{fd, POLLIN, 0};
        // The wait is the shortest of the quiet time left, the total time left and one slice. The
        // total gets 1 ms more because the test above needs `now` past timeoutMs: with 5000
        // allowed and 4990 gone, 11 ms. The lower bound of 1 keeps poll() from spinning on 0 or
        // waiting forever on a negative value. Its result is not needed, as the next dispatch
        // finds out whether frames came.
        const qint64 quietLeft = quietAllowed - (now - lastReplyAt);
        ::poll(&p, 1, int(std::clamp<qint64>(std::min<qint64>(quietLeft, timeoutMs - now + 1), 1,
                                             kDiscoverySliceMs)));
    }
    return int(servers_.size());
}

void NetworkServerHelper::cancelDiscovery() {
    // Only sets an atomic flag, which the loop in discoverServers() reads on its next pass; it
    // does not wait for the search to end.
    cancelled_.store(true);
}

int NetworkServerHelper::collectFromSavefile(const QString& path) {
    char err[PCAP_ERRBUF_SIZE] = {};
    pcap_t* p = pcap_open_offline(path.toLocal8Bit().constData(), err);
    if (!p) {
        lastError_ = QString::fromLocal8Bit(err);
        return 0;
    }
    pcap_pkthdr* h = nullptr;
    const u_char* bytes = nullptr;
    // End of file and a read error both end the loop, and the servers read until then are kept.
    while (pcap_next_ex(p, &h, &bytes) == 1)
        takeFrame(QByteArray(reinterpret_cast<const char*>(bytes), int(h->caplen)));
    pcap_close(p);
    return int(servers_.size());
}

// True means only that the frame was sent. No answer is awaited, so whether the server took the
// new settings has to be learned from another discovery.
bool NetworkServerHelper::setServerNetwork(const QString& adapterName,
                                           const std::array<quint8, 6>& mac,
                                           const QString& currentIP, const QString& newIP,
                                           const QString& newMask, const QString& newGateway) {
    std::unique_ptr<Capture> c = openAdapter(adapterName);
    if (!c)
        return false;
    const QByteArray f = serverSettingsFrame(mac, currentIP, newIP, newMask, newGateway);
    if (pcap_sendpacket(c->handle, reinterpret_cast<const u_char*>(f.constData()), f.size()) != 0) {
        lastError_ = QString::fromLocal8Bit(pcap_geterr(c->handle));
        return false;
    }
    return true;
}

QList<QByteArray> mcuListEntries(const QByteArray& body) {
    QList<QByteArray> list;
    if (body.size() < 2)
        return list;
    const int count = be16(body, 0);
    // The announced count is not relied on: a 40-byte body that claims 3 entries yields 2, as the
    // third would need 50 bytes. An incomplete last entry is dropped.
    for (int i = 0; i < count && 2 + 16 * (i + 1) <= body.size(); ++i)
        list.append(body.mid(2 + 16 * i, 16));
    return list;
}

void NetworkServerHelper::getMCUList(const QString& serverIP, QObject* receiver,
                                     std::function<void(QList<QByteArray>)> done) {
    McuCommand::start(serverIP, mcuPort, timeoutMs, mcuListFrame(), McuCommand::Kind::List,
                      receiver, [this, done = std::move(done)](McuCommand::Outcome o) {
                          if (!o.ok)
                              lastError_ = o.error;
                          done(o.list);
                      });
}

void NetworkServerHelper::addMCU(const QString& serverIP, const QString& mcuIP,
                                 QObject* receiver, std::function<void(bool)> done) {
    McuCommand::start(serverIP, mcuPort, timeoutMs, mcuAddFrame(mcuIP), McuCommand::Kind::Write,
                      receiver, [this, done = std::move(done)](McuCommand::Outcome o) {
                          if (!o.ok)
                              lastError_ = o.error;
                          // As with the list, the error text is in place before done() hears of
                          // the failure.
                          done(o.ok);
                      });
}

void NetworkServerHelper::deleteMCU(const QString& serverIP, const QByteArray& mcuEntry,
                                    QObject* receiver, std::function<void(bool)> done) {
    // Takes the entry's raw bytes as getMCUList() delivered them, not a tidied text, so that what
    // is sent matches what the server holds.
    McuCommand::start(serverIP, mcuPort, timeoutMs, mcuDeleteFrame(mcuEntry),
                      McuCommand::Kind::Write, receiver,
                      [this, done = std::move(done)](McuCommand::Outcome o) {
                          if (!o.ok)
                              lastError_ = o.error;
                          done(o.ok);
                      });
}

}  // namespace vx::codecs
