#pragma once
// Getters of the outside video platforms that fill the decoder source catalogue in server
// mode (the two HTTP ones are declared in platform_http.h). Two speak framed TCP (a site platform's device list as GBK XML in packets with a
// 28-byte header on port 600, and a GB28181 camera list as 100-byte records on port 17370),
// two answer HTTP GET requests with XML (a camera-list page, and a token API with servers,
// nodes and channels). Each getter reports what it finds through callbacks and returns a
// fetch code.
//
// Getters block: they run on a worker, never on the window's thread. Every wait has its
// time-out and ends early when the stop flag is set, and so does the reading of every reply.
// Every length, count and record number a platform sends is bounded before use; XML replies
// are read without recursion within depth, element and size bounds; node requests keep a
// visited set and a depth bound.

#include "foundation/formats/bounded_xml.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <vector>

namespace vx::codecs {

// Fetch codes shared by the getters and the proxies.
enum FetchCode : int {
    kFetchOk = 0,
    kFetchFailed = 1,
    kFetchConnectFailed = 2,
    kFetchLoginFailed = 3,
    kFetchNothing = 4,
};

// Bounds on what a platform may send. A site's whole list is a few MB (20,000 devices of
// about 150 bytes each are 3 MB); 16 MB leaves room for five times that and for the
// largest record bound below, and is read (streaming, the stop flag looked at) in well
// under a second.
struct PlatformLimits {
    int timeoutMs = 10000;          // connect and each read or request
    qint64 maxPacketBytes = 4 << 20;    // one framed packet
    qint64 maxReplyBytes = 16 << 20;    // a whole reply (all packets, an HTTP body)
    int maxPackets = 100000;
    int maxRecords = 200000;        // sources of one fetch
    qint64 maxElements = 500000;    // elements of one XML reply
    int maxDepth = 64;              // levels of elements in a reply (the root is level 1)
    int maxRequests = 20000;        // HTTP requests of one fetch
};

// The bounds a platform's XML reply is read within (its depth, element count and size),
// with the fetch's stop flag.
XmlBounds platformXmlBounds(const PlatformLimits& limits, const std::atomic<bool>* stop);

struct PlatformLink {
    QString host;
    int port = 0;  // 0: the platform's own port
    QString userName;
    QString password;
    PlatformLimits limits;
    const std::atomic<bool>* stop = nullptr;
};

// "host" or "host:port" as typed in the server field; the default port when none is given.
void splitHostPort(const QString& text, int defaultPort, QString& host, int& port);

// ---- The site platform's device list (TCP port 600) ----
inline constexpr int kPellanHeaderSize = 28;
inline constexpr int kPellanPort = 600;
QByteArray pellanRequest();
// A reply packet: header with the total length and the last-packet flag, then the text.
QByteArray pellanPacket(const QByteArray& body, bool last);

// Attribute names of a device element (Col1..Col4 of section "TPellanDec" of
// InterfaceCFG.ini).
struct PellanColumns {
    QString depart = QStringLiteral("depart");
    QString svrname = QStringLiteral("svrname");
    QString svrchns = QStringLiteral("svrchns");
    QString streamport = QStringLiteral("streamport");
};
// Reads the columns from the file; a missing file is created with the defaults.
PellanColumns loadPellanColumns(const QString& iniPath);

struct PellanDevice {
    QString depart, svrname, svrip, svrchns, streamport;
};

struct PellanResult {
    int code = kFetchFailed;
    QString error;
    QString rawText;     // the joined reply text
    bool malformed = false;  // a device without a server name stopped the walk
};
// Fetches the device list; onDevice for each device element, parents before children.
PellanResult fetchPellan(const PlatformLink& link, const PellanColumns& columns,
                         const std::function<void(const PellanDevice&)>& onDevice);
// Parses a joined reply text (GB2312 declarations read as UTF-8, NetE="" dropped) in one
// streaming pass within the limits' XML bounds; a set stop flag ends it. Devices are
// reported once the whole text was read.
PellanResult parsePellanText(const QString& text, const QString& host,
                             const PellanColumns& columns, const PlatformLimits& limits,
                             const std::function<void(const PellanDevice&)>& onDevice,
                             const std::atomic<bool>* stop = nullptr);

// ---- The GB28181 camera list (TCP port 17370) ----
inline constexpr int kDornelPort = 17370;
inline constexpr int kDornelRecordSize = 100;
QByteArray dornelRequest(const QDateTime& local);
struct DornelCamera {
    QString address, name, third;
};
// One record of kDornelRecordSize bytes; a shorter one gives the fields (or their parts) it
// holds, the others empty.
DornelCamera decodeDornelRecord(QByteArrayView record);
QByteArray encodeDornelRecord(const DornelCamera& camera);
struct DornelResult {
    int code = kFetchFailed;
    QString error;
};
DornelResult fetchDornel(const PlatformLink& link,
                         const std::function<void(const DornelCamera&)>& onCamera);

}  // namespace vx::codecs
