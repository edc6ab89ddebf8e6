#pragma once
// Finding cameras with ONVIF: a WS-Discovery probe on UDP (port 3702; the multicast group by
// default, or an address the caller gives), then for each device that answers, SOAP calls to
// its device service (GetDeviceInformation) and media service (GetProfiles, GetStreamUri)
// with a WS-Security UsernameToken digest when credentials are known.
//
// Blocking: the search runs on a worker. Every wait is bounded and ends early when the stop
// flag is set; the number of devices and stream addresses taken is bounded.

#include "codecs/sources/dec_source.h"
#include "foundation/formats/bounded_xml.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <vector>

namespace vx::codecs {

struct OnvifDevice {
    QString address;  // the device service address the probe match names
    bool authenticated = false;
    QString manufacturer, model;
    QStringList streamUris;
    QString userName, password;
};

struct OnvifSearchOptions {
    QHostAddress target = QHostAddress(QStringLiteral("239.255.255.250"));
    quint16 port = 3702;
    int probeWaitMs = 3000;  // how long answers to the probe are collected
    int timeoutMs = 5000;    // each SOAP call
    int maxDevices = 256;
    const std::atomic<bool>* stop = nullptr;
    // Credentials of a device address; false when none are known.
    std::function<bool(const QString& address, QString& userName, QString& password)>
        credentials;
};

// The WS-Security header of a SOAP call: PasswordDigest = Base64(SHA-1(nonce + created +
// password)).
QString onvifSecurityHeader(const QString& userName, const QString& password,
                            const QByteArray& nonce, const QString& createdUtc);
QByteArray onvifProbeMessage(const QString& messageId);
// Device service addresses in a probe match (the first of each match's XAddrs).
QStringList onvifProbeAddresses(const QByteArray& reply);

// A device's SOAP answer read within its bounds (4 MB, 100,000 elements, 64 levels, no
// document type; the stop flag looked at while reading): the tree, or why it was refused (a
// SOAP fault too).
struct OnvifReply {
    bool ok = false;
    XmlTree doc;
    QString error;
};
OnvifReply onvifReadReply(const QByteArray& body, const std::atomic<bool>* stop = nullptr);
// The trimmed text of the first element with this local name (empty when none).
QString onvifFirstText(const XmlTree& doc, QStringView localName);
// The tokens of the media profiles a GetProfiles answer names (at most 16, empty ones left out).
QStringList onvifProfileTokens(const XmlTree& doc);

std::vector<OnvifDevice> onvifSearch(const OnvifSearchOptions& options);
// One device's calls (address from a probe match).
OnvifDevice onvifQuery(const QString& address, const OnvifSearchOptions& options);

// The found devices as sources of the catalogue's local list and root: named by maker and
// model (a device that refused the login "unknow name"), addressed by the first stream
// address (else the device address), TCP, no profile. True when any was added.
bool importOnvifDevices(const std::vector<OnvifDevice>& devices, DecSourceMgr& catalogue);

}  // namespace vx::codecs
