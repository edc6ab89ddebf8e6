/*
 * Fetches device lists from two video platforms over TCP and turns them into plain records handed
 * to a callback. Both fetches split the host field, connect and write one request, then read
 * framed replies, checking sizes against the link's limits before reading the data they announce.
 * The first joins its packets into one text, decodes it and parses it as XML, so its callback runs
 * only after the whole reply was accepted. The second decodes fixed-size records block by block
 * and calls back as each block arrives. Result codes start as failed and become kFetchOk only at
 * the normal end.
 */
#include "codecs/platforms/platform_getters.h"

#include "codecs/decoder_texts.h"
#include "codecs/media/tcp_exchange.h"
#include "foundation/ini/ini_file.h"
#include "foundation/text/gbk_codec.h"

#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QtEndian>
#include <cstring>

namespace vx::codecs {

// Works on a trimmed copy and sets both outputs before looking for a port, so they hold usable
// values on every path. With default 600, "cam:8000" gives "cam" and 8000. "cam:0", "cam:abc" and
// ":80" fail a check and stay whole as the host, with port 600.
void splitHostPort(const QString& text, int defaultPort, QString& host, int& port) {
    const QString t = text.trimmed();
    host = t;
    port = defaultPort;
    const qsizetype colon = t.lastIndexOf(u':');
    // One colon only: an IPv6 literal keeps its colons.
    if (colon > 0 && t.indexOf(u':') == colon) {
        bool ok = false;
        const int p = t.mid(colon + 1).toInt(&ok);
        if (ok && p > 0 && p <= 65535) {
            host = t.left(colon);
            port = p;
        }
    }
}

// Only the pointer to the stop flag is passed on, so the flag must outlive the read that uses
// these bounds.
XmlBounds platformXmlBounds(const PlatformLimits& limits, const std::atomic<bool>* stop) {
    XmlBounds b;
    b.maxDepth = limits.maxDepth;
    b.maxElements = limits.maxElements;
    b.maxBytes = limits.maxReplyBytes;
    b.stop = stop;
    return b;
}

// ---- Site platform ----

QByteArray pellanRequest() {
    const QByteArray text = "<TYPE>GetDeviceList</TYPE>";
    QByteArray r(kPellanHeaderSize, '\0');
    // The length counts the header as well: 28 bytes plus 26 of text gives 54, stored low byte
    // first.
    qToLittleEndian<quint32>(quint32(kPellanHeaderSize + text.size()), r.data());
    r[5] = 0x09;
    r[6] = 0x09;
    r[24] = 0x01;
    r[25] = 0x01;
    return r + text;
}

QByteArray pellanPacket(const QByteArray& body, bool last) {
    QByteArray r(kPellanHeaderSize, '\0');
    qToLittleEndian<quint32>(quint32(kPellanHeaderSize + body.size()), r.data());
    // fetchPellan reads this same byte to learn whether more packets follow, so the two must
    // change together.
    r[25] = last ? 1 : 0;
    return r + body;
}

PellanColumns loadPellanColumns(const QString& iniPath) {
    PellanColumns c;
    decoderDebugLog(QStringLiteral("load from:") + iniPath);
    const QString section = QStringLiteral("TPellanDec");
    // With no file, the built-in names are written out as a starting point for editing and also
    // returned for this run.
    if (!QFileInfo::exists(iniPath)) {
        decoderDebugLog(iniPath + QStringLiteral(" 不存在."));
        IniFile ini;
        ini.writeString(section, QStringLiteral("Col1"), c.depart);
        ini.writeString(section, QStringLiteral("Col2"), c.svrname);
        ini.writeString(section, QStringLiteral("Col3"), c.svrchns);
        ini.writeString(section, QStringLiteral("Col4"), c.streamport);
        ini.save(iniPath);
        return c;
    }
    IniFile ini;
    ini.load(iniPath);
    // The current value doubles as the fallback, so a key absent from the file keeps its default
    // name.
    c.depart = ini.readString(section, QStringLiteral("Col1"), c.depart);
    c.svrname = ini.readString(section, QStringLiteral("Col2"), c.svrname);
    c.svrchns = ini.readString(section, QStringLiteral("Col3"), c.svrchns);
    c.streamport = ini.readString(section, QStringLiteral("Col4"), c.streamport);
    decoderDebugLog(QStringLiteral("Col1:%1 Col2:%2 Col3:%3 Col4:%4")
                        .arg(c.depart, c.svrname, c.svrchns, c.streamport));
    return c;
}

namespace {

// The device list as it streams by: "device" elements below the "Root" element and below
// other devices only, parents before children. A device without a server name stops the
// walk (the list is then malformed; what came before it stands).
class PellanReader : public XmlVisitor {
public:
    // Columns and host are held by reference and must outlive the reader. With wanted false the
    // walk still checks the XML but collects nothing and never sets malformed.
    PellanReader(const PellanColumns& columns, const QString& host, bool wanted)
        : columns_(columns), host_(host), wanted_(wanted) {}

    bool start(const QXmlStreamReader& r, int depth) override {
        // One flag per level of the current path. Shrinking to the new depth forgets the branch
        // just left: going from level 3 to a sibling at level 2 drops the level 3 flag and resets
        // level 2, while the ancestors keep theirs.
        open_.resize(std::size_t(depth));
        open_[std::size_t(depth - 1)] = false;
        if (depth == 1) {
            if (r.qualifiedName() != u"Root") {
                rejection = QStringLiteral("the reply's root is %1").arg(r.qualifiedName());
                return false;
            }
            open_[0] = true;
            return true;
        }
        // Level depth - 2 is the parent's index. An element skipped here keeps a false flag, so a
        // device inside some other element below Root is skipped too, with everything beneath it.
        if (malformed || !open_[std::size_t(depth - 2)] || r.qualifiedName() != u"device")
            return true;
        open_[std::size_t(depth - 1)] = true;
        if (!wanted_)
            return true;
        const QXmlStreamAttributes a = r.attributes();
        PellanDevice d;
        d.depart = a.value(columns_.depart).toString();
        d.svrname = a.value(columns_.svrname).toString();
        d.svrip = host_;
        d.svrchns = a.value(columns_.svrchns).toString();
        d.streamport = a.value(columns_.streamport).toString();
        if (d.svrname.isEmpty()) {
            // Returning true keeps the XML read going, so later syntax or size errors still reject
            // the reply, but no further device is collected.
            malformed = true;
            return true;
        }
        devices.push_back(std::move(d));
        return true;
    }

    std::vector<PellanDevice> devices;
    bool malformed = false;

private:
    const PellanColumns& columns_;
    const QString& host_;
    bool wanted_;
    std::vector<bool> open_;  // whether devices below an open element are reported
};

}  // namespace

PellanResult parsePellanText(const QString& raw, const QString& host,
                             const PellanColumns& columns, const PlatformLimits& limits,
                             const std::function<void(const PellanDevice&)>& onDevice,
                             const std::atomic<bool>* stop) {
    PellanResult r;
    // Kept before the edits below, so the caller gets the text as received even when parsing
    // fails.
    r.rawText = raw;
    QString text = raw;
    // The text is already decoded by now, so the encoding it declares no longer applies. The
    // replacement covers the whole text, attribute values included.
    text.replace(QLatin1String("GB2312"), QLatin1String("UTF-8"));
    text.remove(QLatin1String("NetE=\"\""));
    if (text.isEmpty()) {
        r.error = QStringLiteral("empty reply");
        return r;
    }
    // An empty onDevice makes the reader collect nothing, so the loop below never calls an empty
    // function.
    PellanReader reader(columns, host, bool(onDevice));
    const XmlReadResult read = readBoundedXml(text, platformXmlBounds(limits, stop), reader);
    if (!read.ok()) {
        r.error = read.refusal == XmlRefusal::TooDeep
                      ? QStringLiteral("devices nested deeper than %1 levels").arg(limits.maxDepth)
                      : describeXmlRefusal(read);
        return r;
    }
    r.malformed = reader.malformed;
    for (const PellanDevice& d : reader.devices) {
        onDevice(d);
        decoderDebugLog(QStringLiteral("depart:%1 svrname:%2 svrip:%3 svrchns:%4 streamport:%5")
                            .arg(d.depart, d.svrname, d.svrip, d.svrchns, d.streamport));
    }
    r.code = kFetchOk;
    return r;
}

PellanResult fetchPellan(const PlatformLink& link, const PellanColumns& columns,
                         const std::function<void(const PellanDevice&)>& onDevice) {
    QString host;
    int port = 0;
    // A port typed into the host field wins over link.port, which in turn wins over the platform's
    // default when it is above zero.
    splitHostPort(link.host, link.port > 0 ? link.port : kPellanPort, host, port);
    TcpExchange x(host, port, link.limits.timeoutMs, link.stop);
    PellanResult failed;
    if (!x.connectAndWrite(pellanRequest())) {
        failed.code = kFetchConnectFailed;
        failed.error = x.error();
        return failed;
    }
    QByteArray text;
    for (int packet = 0;; ++packet) {
        if (packet >= link.limits.maxPackets) {
            failed.error = QStringLiteral("more than %1 packets").arg(link.limits.maxPackets);
            return failed;
        }
        const QByteArray header = x.readExact(kPellanHeaderSize);
        // An empty result means the read failed. Before the first packet that fails the fetch;
        // after it, the end of the stream counts as the end of the list.
        if (header.isEmpty()) {
            if (packet == 0) {
                failed.error = x.error();
                return failed;
            }
            break;  // the text so far
        }
        const quint32 total = qFromLittleEndian<quint32>(header.constData());
        if (total < quint32(kPellanHeaderSize)) {
            failed.error = QStringLiteral("a packet length of %1 is below the header").arg(total);
            return failed;
        }
        // Widened to 64 bits before the subtraction and the sum below, so a length near 4 GB
        // cannot wrap around and pass the limits.
        const qint64 body = qint64(total) - kPellanHeaderSize;
        if (body > link.limits.maxPacketBytes || text.size() + body > link.limits.maxReplyBytes) {
            failed.error = QStringLiteral("a packet length of %1 is beyond any reply").arg(total);
            return failed;
        }
        // A zero-length read would return an empty array, which is the failure sign here, so an
        // empty body is not read at all.
        if (body > 0) {
            const QByteArray part = x.readExact(body);
            if (part.isEmpty()) {
                failed.error = x.error();
                return failed;
            }
            text += part;
        }
        const bool last = header[25] != 0;
        if (last || body == 0)
            break;
    }
    // Decoding waits for the joined bytes because a two-byte GBK character may be split between
    // two packets.
    return parsePellanText(gbk::decode(text), host, columns, link.limits, onDevice, link.stop);
}

// ---- GB28181 camera list ----

QByteArray dornelRequest(const QDateTime& local) {
    QByteArray r(36, '\0');
    r[0] = char(0xFF);
    r[1] = 0x04;
    r[3] = 0x04;
    r[7] = 0x1C;
    const QDate d = local.date();
    const QTime t = local.time();
    // The year is sent as an offset from 2000, so 2024 goes out as 24. The clock values are the
    // caller's local time, one byte each.
    r[8] = char(d.year() - 2000);
    r[9] = char(d.month());
    r[10] = char(d.day());
    r[11] = char(t.hour());
    r[12] = char(t.minute());
    r[13] = char(t.second());
    return r;
}

namespace {

// A field of the record; of a record cut short, the part it holds (or nothing).
QString dornelField(QByteArrayView record, int offset, int size) {
    // Checked first because sliced must not start beyond the end of the view, as it would for a
    // short record.
    if (offset >= record.size())
        return {};
    const QByteArrayView f = record.sliced(offset, std::min<qsizetype>(size, record.size() - offset));
    // The text ends at the first zero byte; a field filled to its full width has none and is taken
    // whole.
    const qsizetype nul = f.indexOf('\0');
    return gbk::decode(nul < 0 ? f : f.first(nul));
}

// Copies without checking the record's size, so it must already reach offset + size. Bytes after a
// shorter text keep the zeros they were created with, which end the field on decoding.
void putDornelField(QByteArray& record, int offset, int size, const QString& text) {
    const QByteArray b = gbk::encode(text).left(size);
    std::memcpy(record.data() + offset, b.constData(), std::size_t(b.size()));
}

}  // namespace

DornelCamera decodeDornelRecord(QByteArrayView record) {
    // The fields lie back to back: 21 + 51 + 28 = 100 bytes, the record size. encodeDornelRecord
    // uses the same offsets and widths.
    return {dornelField(record, 0, 21), dornelField(record, 21, 51), dornelField(record, 72, 28)};
}

QByteArray encodeDornelRecord(const DornelCamera& c) {
    QByteArray r(kDornelRecordSize, '\0');
    putDornelField(r, 0, 21, c.address);
    putDornelField(r, 21, 51, c.name);
    putDornelField(r, 72, 28, c.third);
    return r;
}

DornelResult fetchDornel(const PlatformLink& link,
                         const std::function<void(const DornelCamera&)>& onCamera) {
    QString host;
    int port = 0;
    splitHostPort(link.host, link.port > 0 ? link.port : kDornelPort, host, port);
    TcpExchange x(host, port, link.limits.timeoutMs, link.stop);
    DornelResult r;
    if (!x.connectAndWrite(dornelRequest(QDateTime::currentDateTime()))) {
        r.code = kFetchConnectFailed;
        r.error = x.error();
        return r;
    }
    int records = 0;
    for (;;) {
        const QByteArray header = x.readExact(8);
        if (header.isEmpty()) {
            // A list cut short is no list: the caller keeps the one it has.
            r.error = x.error();
            return r;
        }
        // The last two header bytes, high byte first, hold a length; zero ends the fetch with
        // kFetchNothing before any count is read.
        if (qFromBigEndian<quint16>(header.constData() + 6) == 0) {
            r.code = kFetchNothing;
            return r;
        }
        const QByteArray count = x.readExact(2);
        if (count.isEmpty()) {
            r.error = x.error();
            return r;
        }
        const int n = qFromBigEndian<quint16>(count.constData());
        // A count of zero is the normal end of the list and the only way to kFetchOk.
        if (n == 0)
            break;
        // Checked before the block is read, so the announced count cannot make the read larger
        // than the limit allows: 65535 records would be about 6.5 MB.
        if (records + n > link.limits.maxRecords) {
            r.error = QStringLiteral("more than %1 cameras").arg(link.limits.maxRecords);
            return r;
        }
        const QByteArray block = x.readExact(qint64(n) * kDornelRecordSize);
        if (block.isEmpty()) {
            r.error = x.error();
            return r;
        }
        // Cameras reach the callback before the rest of the list is known, so a later failure
        // leaves some already reported. The caller must judge them by the final code.
        for (int i = 0; i < n; ++i) {
            if (onCamera)
                onCamera(decodeDornelRecord(
                    QByteArrayView(block).sliced(qsizetype(i) * kDornelRecordSize,
                                                 kDornelRecordSize)));
        }
        records += n;
    }
    r.code = kFetchOk;
    return r;
}

}  // namespace vx::codecs
