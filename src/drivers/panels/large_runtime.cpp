#include "drivers/panels/large_runtime.h"

#include "drivers/panels/cell_merger.h"
#include "drivers/panels/large_scr_registry.h"
#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"
#include "foundation/app/file_io.h"
#include "foundation/commands/command_bytes.h"
#include "foundation/delphi/comma_text.h"
#include "foundation/delphi/date_time.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/monotonic_clock.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ini/ini_file.h"
#include "foundation/link/ip_address.h"
#include "foundation/monitor/monitor_data_list.h"
#include "foundation/net/deferred_disposal.h"
#include "foundation/settings/device_paths.h"
#include "foundation/text/gbk_codec.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QNetworkDatagram>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>
#include <QUrl>

namespace vx {
namespace {

const QString kMonitorName = QStringLiteral("大屏幕");
constexpr std::uint8_t kDviChannel = 30;
// The largest payload of a UDP datagram: replies and relayed commands up to it are read.
constexpr qint64 kMaxPanelDatagram = 65507;

QString cellSection(int row, int col) {
    return QStringLiteral("Cell.%1.%2").arg(row).arg(col);
}

QString cellFileName(int wallIndex, int groupIndex) {
    static const char* const names[] = {"ScrData%1.ldt", "ScrDataL%1.ldt", "ScrDataR%1.ldt",
                                        "ScrDataT%1.ldt", "ScrDataB%1.ldt"};
    const int i = (wallIndex >= 0 && wallIndex < 5) ? wallIndex : 0;
    return QString::fromLatin1(names[i]).arg(groupIndex == 0 ? QString()
                                                             : QString::number(groupIndex));
}

Rect cellRect(int row, int col) {
    return Rect(col, row, col, row);
}

int cellCountOf(const Rect& r) {
    return std::max(0, r.right - r.left + 1) * std::max(0, r.bottom - r.top + 1);
}

bool nonEmpty(const CmdList& list) {
    for (int i = 0; i < list.count(); ++i)
        if (!list.getCmd(i).isEmpty())
            return true;
    return false;
}

}  // namespace

// The protocol as the main window sees it.
class LargeRuntime::ProtocolView final : public LargeScrProtocol {
public:
    explicit ProtocolView(BaseLargeScr& scr) : scr_(scr) {}
    QString classId() const override { return scr_.getInfo().id; }
    int getLampModes() const override { return scr_.getLampModes(); }
    QList<std::uint8_t> getChannels() const override {
        QList<std::uint8_t> out;
        for (LargeChannel c : scr_.getChannels())
            out << static_cast<std::uint8_t>(c);
        return out;
    }
    int getActionCount() const override { return scr_.getActionCount(); }
    LargeScrAction getActionInfo(int index) const override {
        const LargeScrActionInfo info = scr_.getActionInfo(index);
        return {info.caption, info.imageIndex};
    }
    std::optional<QString> getActionCmd(int index) const override {
        bool send = false;
        const QByteArray cmd = scr_.getActionCmd(index, send);
        if (!send || cmd.isEmpty())
            return std::nullopt;
        return QString::fromLatin1(cmd);
    }

private:
    BaseLargeScr& scr_;
};

// Ends the busy state on every way out of an operation, and writes the cell file.
class LargeRuntime::BusyScope {
public:
    BusyScope(LargeRuntime& rt, bool saveCells) : rt_(rt), save_(saveCells) { rt_.beginBusy(); }
    ~BusyScope() {
        rt_.endBusy();
        if (save_)
            rt_.saveCellFile();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    LargeRuntime& rt_;
    bool save_;
};

LargeRuntime::LargeRuntime(int wallIndex, int groupIndex)
    : LargeRuntime(wallIndex, groupIndex, Options()) {}

LargeRuntime::LargeRuntime(int wallIndex, int groupIndex, Options options)
    : wallIndex_(wallIndex), groupIndex_(groupIndex), options_(std::move(options)) {
    openCellFile();
    if (wallIndex_ == 0 && groupIndex_ == 0)
        createRelay();
    lastSendMs_ = steadyClock().nowMs();
}

LargeRuntime::~LargeRuntime() {
    if (cellFile_)
        cellFile_->updateFile();
}

const LargeScrProtocol* LargeRuntime::protocol() const {
    return view_.get();
}

bool LargeRuntime::hasLink() const {
    return protocol_ != nullptr;
}

// --- Protocol and link ---------------------------------------------------------------------

void LargeRuntime::setRows(int rows) {
    rows_ = rows;
    if (protocol_)
        protocol_->rows = rows;
}
void LargeRuntime::setCols(int cols) {
    cols_ = cols;
    if (protocol_)
        protocol_->cols = cols;
}
void LargeRuntime::setCellWidth(int width) {
    cellWidth_ = width;
    if (protocol_)
        protocol_->cellWidth = width;
}
void LargeRuntime::setCellHeight(int height) {
    cellHeight_ = height;
    if (protocol_)
        protocol_->cellHeight = height;
}

void LargeRuntime::updateProtocol() {
    const LargeConfig* cfg = config();
    const QString factory = cfg ? cfg->factory : QString();
    if (protocol_ && protocol_->getInfo().id != factory)
        freeProtocol();
    if (protocol_ || factory.isEmpty())
        return;
    const LargeScrClass* cls = findLargeScrClass(factory);
    if (!cls)
        return;
    protocol_ = cls->create();
    protocol_->wallIndex = static_cast<std::uint8_t>(wallIndex_);
    protocol_->groupIndex = groupIndex_;
    protocol_->rows = rows_;
    protocol_->cols = cols_;
    protocol_->cellWidth = cellWidth_;
    protocol_->cellHeight = cellHeight_;
    protocol_->onSend = [this](const Rect& r, bool all, const QByteArray& cmd) {
        CmdList list;
        list.add(cmd);
        sendCmdList(r, all, list);
    };
    view_ = std::make_unique<ProtocolView>(*protocol_);
    protocol_->attached();
    // A wall larger than the protocol's addresses: its outer panels are refused, said here.
    const QString problem = protocol_->addressProblem(rows_, cols_);
    if (!problem.isEmpty())
        debugLog(QStringLiteral("大屏幕"), problem);
}

void LargeRuntime::freeProtocol() {
    view_.reset();
    protocol_.reset();
}

bool LargeRuntime::updateConnectionOk() {
    udp_.reset();
    tcpClients_.clear();
    tcpLink_ = false;
    const LargeConfig* cfg = config();
    if (!cfg)
        return false;
    if (cfg->connMode == ConnMode::cmUDP) {
        udp_ = std::make_unique<QUdpSocket>();
        bool bound = false;
        for (int i = 0; i < kPortCandidates && !bound; ++i) {
            const int port = cfg->localPort + i;
            if (port < 0 || port > 65535)
                break;
            bound = udp_->bind(QHostAddress::AnyIPv4, static_cast<quint16>(port));
        }
        udpDrain_.attach(udp_.get(), kMaxPanelDatagram,
                         [this](const QNetworkDatagram& d) { onUdpDatagram(d); });
        // Without a bound port no reply can arrive; the link still sends.
        return bound;
    }
    if (cfg->connMode == ConnMode::cmTCP)
        tcpLink_ = true;
    return true;
}

int LargeRuntime::udpLocalPort() const {
    return udp_ ? udp_->localPort() : 0;
}

int LargeRuntime::relayPort() const {
    return relay_ ? relay_->localPort() : 0;
}

ComType LargeRuntime::devicePort() const {
    switch (wallIndex_) {
        case 1:
            return ComType::ctLargeLeft;
        case 2:
            return ComType::ctLargeRight;
        case 3:
            return ComType::ctLargeTop;
        case 4:
            return ComType::ctLargeBottom;
        default:
            break;
    }
    if (groupIndex_ >= 1 && groupIndex_ <= 3)
        return static_cast<ComType>(static_cast<int>(ComType::ctLargeScr2) + groupIndex_ - 1);
    return ComType::ctLargeScr;
}

int LargeRuntime::replyTimeoutMs() {
    const QString path = configFile(QStringLiteral("Config2.ini"));
    if (!QFileInfo::exists(path))
        return kDefaultReplyTimeoutMs;
    IniFile ini;
    if (!ini.load(path))
        return kDefaultReplyTimeoutMs;
    return ini.readInteger(QStringLiteral("Option"), QStringLiteral("Delay"),
                           kDefaultReplyTimeoutMs);
}

int LargeRuntime::cmdDelay() const {
    const LargeConfig* cfg = config();
    if (cfg && cfg->useCmdDelay)
        return std::max(cfg->cmdDelay, 0);
    return protocol_ ? protocol_->getCmdDelay() : 0;
}

void LargeRuntime::waitTicks(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 left = ms - t.elapsed();
        if (left > 0)
            QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, 10)));
    }
}

void LargeRuntime::beginBusy() {
    busy_ = true;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    doProgress(0);
}

void LargeRuntime::endBusy() {
    busy_ = false;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
        QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    doProgress(100);
}

// --- Sending -------------------------------------------------------------------------------

bool LargeRuntime::sendBuffer(const Rect& cells, bool all, QByteArrayView data, bool wantReply,
                              QByteArray* reply) {
    if (reply)
        reply->clear();
    // The gap is spent before the data is looked at: an empty command costs one gap too.
    const qint64 gap = cmdDelay();
    const qint64 since = steadyClock().nowMs() - lastSendMs_;
    if (since < gap)
        waitTicks(static_cast<int>(gap - since));
    lastSendMs_ = steadyClock().nowMs();

    if (data.isEmpty() || !protocol_)
        return false;
    const LargeConfig* cfg = config();
    if (!cfg)
        return false;

    Rect r = cells;
    if (all)
        r = Rect(1, 1, cols_, rows_);
    auto eachCellAddress = [&](const std::function<void(const QString&)>& fn) {
        for (int row = r.top; row <= r.bottom; ++row)
            for (int col = r.left; col <= r.right; ++col) {
                const int id = cfg->getScreenId(row, col, rows_, cols_);
                fn(cfg->getScreenIP(QString::number(id)));
            }
    };

    bool result = false;
    if (udp_) {
        result = sendUdp(cfg->remoteIP, data, wantReply, reply);
        eachCellAddress([&](const QString& address) {
            if (sendUdp(address, data, wantReply, reply))
                result = true;
        });
    } else if (tcpLink_) {
        result = sendTcp(cfg->remoteIP, cfg->remotePort, data, wantReply, reply);
        eachCellAddress([&](const QString& address) {
            if (sendTcp(address, cfg->remotePort, data, wantReply, reply))
                result = true;
        });
    } else if (cfg->connMode == ConnMode::cmCtrl || cfg->connMode == ConnMode::cmCOM) {
        result = sendDevice(data, wantReply, reply);
    }
    return result;
}

bool LargeRuntime::sendDevice(QByteArrayView data, bool wantReply, QByteArray* reply) {
    const QByteArray bytes = data.toByteArray();
    const bool sent = options_.deviceSend ? options_.deviceSend(bytes, devicePort())
                                          : getDeviceMagr().sendToDevice(bytes, devicePort()) == 0;
    if (sent && wantReply && reply) {
        const std::optional<QByteArray> answer =
            options_.deviceRead ? options_.deviceRead(devicePort(), replyTimeoutMs())
                                : getDeviceMagr().readRaw(replyTimeoutMs(), devicePort());
        if (answer)
            *reply = *answer;
    }
    return sent;
}

bool LargeRuntime::sendUdp(const QString& address, QByteArrayView data, bool wantReply,
                           QByteArray* reply) {
    if (!isValidIP(address) || address.compare(QStringLiteral("0.0.0.0"), Qt::CaseInsensitive) == 0)
        return false;
    const LargeConfig* cfg = config();
    const int port = cfg ? cfg->remotePort : 0;
    const QString peer = address + u':' + QString::number(port);
    addMonitorData(QStringLiteral("->") + kMonitorName, peer, data);
    lastReply_.clear();
    expectedReplyHost_ = address;
    const qint64 written = udp_->writeDatagram(data.data(), data.size(), QHostAddress(address),
                                               static_cast<quint16>(port));
    if (written != data.size())
        return false;
    if (!wantReply)
        return true;
    QElapsedTimer t;
    t.start();
    const int timeout = replyTimeoutMs();
    while (t.elapsed() < timeout) {
        if (!lastReply_.isEmpty()) {
            if (reply)
                *reply = lastReply_;
            addMonitorData(QStringLiteral("<-") + kMonitorName, peer, lastReply_);
            break;
        }
        if (!udp_->hasPendingDatagrams())
            udp_->waitForReadyRead(20);
        drainUdp();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!udp_)
            break;  // the link was replaced meanwhile
    }
    // A time-out keeps the send a success with an empty reply.
    return true;
}

void LargeRuntime::drainUdp() {
    udpDrain_.drain();
}

void LargeRuntime::onUdpDatagram(const QNetworkDatagram& d) {
    const QString from = QHostAddress(d.senderAddress().toIPv4Address()).toString();
    addMonitorData(QStringLiteral("<-") + kMonitorName,
                   from + u':' + QString::number(d.senderPort()), d.data());
    // Replies count only from the address the last command went to.
    if (from != expectedReplyHost_)
        return;
    lastReply_ = d.data();
    if (protocol_) {
        bool complete = false;
        if (protocol_->checkReply(lastReply_, complete) && complete && onReply_)
            onReply_();
    }
}

bool LargeRuntime::sendTcp(const QString& host, int port, QByteArrayView data, bool wantReply,
                           QByteArray* reply) {
    if (!isValidIP(host) || host.compare(QStringLiteral("0.0.0.0"), Qt::CaseInsensitive) == 0)
        return false;
    const QString peer = host + u':' + QString::number(port);
    addMonitorData(QStringLiteral("->") + kMonitorName, peer, data);
    if (protocol_->hasOwnTransport()) {
        const QByteArray answer = protocol_->sendDirect(host, port, data.toByteArray());
        if (reply)
            *reply = answer;
        return !answer.isEmpty();
    }
    // A connection is made afresh for every send; the previous one to the same peer is
    // closed on the disposal thread.
    for (auto it = tcpClients_.begin(); it != tcpClients_.end(); ++it) {
        QTcpSocket* c = it->get();
        if (c->peerName().compare(host, Qt::CaseInsensitive) == 0 && c->peerPort() == port) {
            std::unique_ptr<QTcpSocket> old = std::move(*it);
            tcpClients_.erase(it);
            getTCPMgrThread().deferFree(old);
            break;
        }
    }
    auto client = std::make_unique<QTcpSocket>();
    QTcpSocket* socket = client.get();
    tcpClients_.push_back(std::move(client));
    const int timeout = replyTimeoutMs();
    socket->connectToHost(host, static_cast<quint16>(port));
    if (!socket->waitForConnected(timeout))
        return false;
    if (socket->write(data.data(), data.size()) != data.size())
        return false;
    socket->waitForBytesWritten(timeout);
    if (!wantReply)
        return true;
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeout && got.size() < kTcpReplyBufferSize) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (socket->bytesAvailable() > 0 || socket->waitForReadyRead(10))
            got += socket->read(kTcpReplyBufferSize - got.size());
        if (socket->state() != QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
            break;
    }
    if (got.isEmpty())
        return false;
    addMonitorData(QStringLiteral("<-") + kMonitorName, peer, got);
    if (reply)
        *reply = got;
    return true;
}

bool LargeRuntime::sendCmd(const Rect& cells, bool all, const QByteArray& cmd) {
    return sendBuffer(cells, all, cmd, false, nullptr);
}

bool LargeRuntime::sendCmdList(const Rect& cells, bool all, const CmdList& commands) {
    // Every command goes out in order; one that fails makes the whole list fail.
    bool ok = true;
    for (int i = 0; i < commands.count(); ++i)
        if (!sendCmd(cells, all, commands.getCmd(i)))
            ok = false;
    return ok;
}

bool LargeRuntime::sendCmdLines(const QStringList& lines) {
    for (auto& c : tcpClients_)
        c->disconnectFromHost();
    CmdList list;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const QByteArray bytes = parseCmdText(line);
        if (!bytes.isEmpty())
            list.add(bytes);
    }
    if (list.count() == 0)
        return false;
    return sendCmdList(Rect(), true, list);
}

bool LargeRuntime::sendList(const Rect& cells, bool all,
                            const std::function<void(CmdList&)>& build) {
    CmdList list;
    build(list);
    if (!nonEmpty(list)) {
        // Nothing to send still spends the gap of every (empty) command.
        for (int i = 0; i < list.count(); ++i)
            sendCmd(cells, all, {});
        return protocol_ && protocol_->recordsOnly();
    }
    return sendCmdList(cells, all, list);
}

// --- Relay ---------------------------------------------------------------------------------

void LargeRuntime::createRelay() {
    const QString path = configFile(QStringLiteral("Config2.ini"));
    if (IniFile ini; ini.load(path)) {
        for (const QString& s :
             splitCommaText(ini.readString(QStringLiteral("Relay"), QStringLiteral("Senders"))))
            if (isValidIP(s.trimmed()))
                relayAllowList_ << s.trimmed();
    }
    // Without an allow-list the relay serves this machine only.
    const QHostAddress bindTo =
        relayAllowList_.isEmpty() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress::AnyIPv4;
    relay_ = std::make_unique<QUdpSocket>();
    bool bound = false;
    for (int i = 0; i < kPortCandidates && !bound; ++i)
        bound = relay_->bind(bindTo, static_cast<quint16>(options_.relayBasePort + i));
    if (!bound) {
        relay_.reset();
        return;
    }
    relayDrain_.attach(relay_.get(), kMaxPanelDatagram,
                       [this](const QNetworkDatagram& d) { onRelayDatagram(d); });
}

bool LargeRuntime::relaySenderAllowed(const QHostAddress& sender) const {
    const QHostAddress v4(sender.toIPv4Address());
    if (relayAllowList_.isEmpty())
        return v4.isLoopback();
    return relayAllowList_.contains(v4.toString());
}

void LargeRuntime::onRelayDatagram(const QNetworkDatagram& d) {
    const QByteArray data = d.data();
    if (!relaySenderAllowed(d.senderAddress()))
        return;
    // A datagram shorter than a command, or naming no cell of the wall, is dropped.
    if (data.size() < 2 || cols_ <= 0 || rows_ <= 0)
        return;
    const int target = static_cast<quint8>(data[1]);
    bool all = false;
    Rect r;
    if (target == 255) {
        all = true;
    } else {
        if (target < 1 || target > rows_ * cols_)
            return;
        const int col = (target - 1) % cols_ + 1;
        const int row = (target - 1) / cols_ + 1;
        r = cellRect(row, col);
    }
    const QHostAddress sender = d.senderAddress();
    const quint16 senderPort = static_cast<quint16>(d.senderPort());
    QByteArray answer;
    if (sendBuffer(r, all, data, true, &answer) && !answer.isEmpty() && relay_)
        relay_->writeDatagram(answer, sender, senderPort);
}

// --- Cell file -----------------------------------------------------------------------------

void LargeRuntime::openCellFile() {
    if (cellFile_)
        cellFile_->updateFile();
    cellFile_.reset();
    const QString folder = getDeviceConfigPath();
    QDir().mkpath(folder);
    cellFile_ = std::make_unique<EncryptIniFile>(
        QDir(folder).filePath(cellFileName(wallIndex_, groupIndex_)), false);
}

void LargeRuntime::saveCellFile() {
    if (cellFile_)
        cellFile_->updateFile();
}

LargeCellInfo LargeRuntime::readCellInfo(int row, int col) const {
    LargeCellInfo info;
    info.r = cellRect(row, col);
    if (!cellFile_)
        return info;
    const QString s = cellSection(row, col);
    info.caption = cellFile_->readString(s, QStringLiteral("Caption"));
    info.isOn = cellFile_->readBool(s, QStringLiteral("IsOn"), false);
    info.openTime = cellFile_->readFloat(s, QStringLiteral("OpenTime"), 0);
    info.closeTime = cellFile_->readFloat(s, QStringLiteral("CloseTime"), 0);
    const QString channel = cellFile_->readString(s, QStringLiteral("Channel"));
    const LargeChannel named = strToLargeChannel(channel, static_cast<LargeChannel>(255));
    if (named != static_cast<LargeChannel>(255)) {
        info.channel = static_cast<std::uint8_t>(named);
    } else {
        const int code = cellFile_->readInteger(s, QStringLiteral("Channel"), kDviChannel);
        info.channel = (code >= 0 && code < kLargeChannelCount) ? static_cast<std::uint8_t>(code)
                                                                : kDviChannel;
    }
    info.lampId = static_cast<std::uint8_t>(cellFile_->readInteger(s, QStringLiteral("LampId"), 0));
    info.matrixPort = cellFile_->readString(s, QStringLiteral("MatrixPort"));
    info.r.left = cellFile_->readInteger(s, QStringLiteral("R.Left"), col);
    info.r.right = cellFile_->readInteger(s, QStringLiteral("R.Right"), col);
    info.r.top = cellFile_->readInteger(s, QStringLiteral("R.Top"), row);
    info.r.bottom = cellFile_->readInteger(s, QStringLiteral("R.Bottom"), row);
    return info;
}

void LargeRuntime::writeCellInfo(int row, int col, const LargeCellInfo& info) {
    if (!cellFile_)
        return;
    const QString s = cellSection(row, col);
    cellFile_->writeString(s, QStringLiteral("Caption"), info.caption);
    cellFile_->writeBool(s, QStringLiteral("IsOn"), info.isOn);
    cellFile_->writeFloat(s, QStringLiteral("OpenTime"), info.openTime);
    cellFile_->writeFloat(s, QStringLiteral("CloseTime"), info.closeTime);
    cellFile_->writeString(s, QStringLiteral("Channel"),
                           info.channel < kLargeChannelCount
                               ? largeChannelToStr(static_cast<LargeChannel>(info.channel))
                               : QString::number(info.channel));
    cellFile_->writeInteger(s, QStringLiteral("LampId"), info.lampId);
    cellFile_->writeString(s, QStringLiteral("MatrixPort"), info.matrixPort);
    cellFile_->writeInteger(s, QStringLiteral("R.Left"), info.r.left);
    cellFile_->writeInteger(s, QStringLiteral("R.Right"), info.r.right);
    cellFile_->writeInteger(s, QStringLiteral("R.Top"), info.r.top);
    cellFile_->writeInteger(s, QStringLiteral("R.Bottom"), info.r.bottom);
}

bool LargeRuntime::isChannelMode() const {
    if (wallIndex_ != 0)
        return true;
    return cellFile_ &&
           cellFile_->readBool(QStringLiteral("Config"), QStringLiteral("ChannelMode"), false);
}

void LargeRuntime::setChannelMode(bool on) {
    if (cellFile_) {
        cellFile_->writeBool(QStringLiteral("Config"), QStringLiteral("ChannelMode"), on);
        cellFile_->updateFile();
    }
}

QString LargeRuntime::cellIdText(int col, int row) const {
    const LargeConfig* cfg = config();
    return QString::number(cfg ? cfg->getScreenId(row, col, rows_, cols_)
                               : col + (row - 1) * cols_);
}

QString LargeRuntime::getChannelName(int channel) const {
    if (!protocol_ || channel < 0 || channel >= kLargeChannelCount)
        return {};
    const LargeConfig* cfg = config();
    if (cfg) {
        const QString own =
            valueOfName(cfg->channelNames, largeChannelName(static_cast<LargeChannel>(channel)));
        if (!own.trimmed().isEmpty())
            return own;
    }
    return protocol_->getChannelName(static_cast<std::uint8_t>(channel));
}

bool LargeRuntime::isMergeChannel(int channel) const {
    const LargeConfig* cfg = config();
    if (!protocol_ || !cfg || channel < 0 || channel > 55 || channel >= kLargeChannelCount)
        return false;
    return cfg->channelMerges.contains(static_cast<LargeChannel>(channel));
}

// --- Capabilities --------------------------------------------------------------------------

bool LargeRuntime::canOpenClose() const {
    const LargeConfig* cfg = config();
    return protocol_ && cfg && protocol_->getOpenCloseCaps() != 0 && cfg->allowOpenClose;
}
bool LargeRuntime::canOpenCloseCell() const {
    return canOpenClose() && (protocol_->getOpenCloseCaps() & (kCapCell | kCapRegion)) &&
           config()->allowOpenCloseCell;
}
bool LargeRuntime::canChangeLamp() const {
    return protocol_ && protocol_->getLampCaps() != 0 && config()->allowChangeLamp;
}
bool LargeRuntime::canChangeLampCell() const {
    return protocol_ && (protocol_->getLampCaps() & (kCapCell | kCapRegion)) &&
           config()->allowChangeLamp;
}
bool LargeRuntime::canAutoAdjust() const {
    return protocol_ && protocol_->getAutoAdjustCaps() != 0 && config()->allowAutoAdjust;
}
bool LargeRuntime::canAutoAdjustCell() const {
    return protocol_ && (protocol_->getAutoAdjustCaps() & (kCapCell | kCapRegion)) &&
           config()->allowAutoAdjust;
}
bool LargeRuntime::canAutoColor() const {
    return protocol_ && protocol_->getAutoColorCaps() != 0 && config()->allowAutoColor;
}
bool LargeRuntime::canAutoColorCell() const {
    return protocol_ && (protocol_->getAutoColorCaps() & (kCapCell | kCapRegion)) &&
           config()->allowAutoColor;
}
bool LargeRuntime::canSwitchChannel() const {
    return protocol_ && !(protocol_->getChannelSet() & config()->channels).isEmpty();
}
bool LargeRuntime::hasPanelCtrl() const {
    return canOpenCloseCell() || canChangeLamp() || canAutoAdjust() || canSwitchChannel();
}
bool LargeRuntime::canSaveScene() const {
    return protocol_ && protocol_->supportsSaveScene();
}
bool LargeRuntime::canLoadScene() const {
    return protocol_ && protocol_->supportsLoadScene();
}

// --- Operations ----------------------------------------------------------------------------

bool LargeRuntime::isCoolingDown(const LargeCellInfo& info) const {
    if (!trackPowerState_ || !protocol_ || info.isOn)
        return false;
    const int seconds = protocol_->getMinOffSeconds();
    if (seconds <= 0)
        return false;
    return toDelphiDateTime(now()) - info.closeTime < seconds / 86400.0;
}

int LargeRuntime::openCloseMode() const {
    if (!protocol_)
        return 4;
    const LargeScrCaps caps = protocol_->getOpenCloseCaps();
    const OpenCloseType type = config()->openCloseType;
    if (caps == kCapAll)
        return 4;
    if ((caps & kCapAll) && (type == OpenCloseType::octAll || (protocol_->defaultOpenCloseAll() &&
                                                               type == OpenCloseType::octDefault)))
        return 4;
    if ((caps & kCapRegion) && type == OpenCloseType::octStepRow)
        return 2;
    if ((caps & kCapRegion) && type == OpenCloseType::octStepCol)
        return 3;
    if (caps & kCapCell)
        return 1;
    return 4;
}

void LargeRuntime::recordPower(int row, int col, bool open) {
    // A frame that flips the panel leaves its state unknown: the record stays as it was.
    if (protocol_ && protocol_->powerIsToggle())
        return;
    LargeCellInfo info = readCellInfo(row, col);
    info.isOn = open;
    if (open)
        info.openTime = toDelphiDateTime(now());
    else
        info.closeTime = toDelphiDateTime(now());
    writeCellInfo(row, col, info);
}

CellCommandResult LargeRuntime::openClose(const Rect& cells, bool allowWhole, bool open) {
    CellCommandResult result{true, {}};
    if (busy_ || !protocol_ || !canOpenClose())
        return result;
    QStringList failed;
    {
        BusyScope busy(*this, true);
        const int mode = openCloseMode();
        auto build = [&](const Rect& r, bool all) {
            return [this, r, all, open](CmdList& l) {
                if (open)
                    protocol_->addOpenCmds(r, all, l);
                else
                    protocol_->addCloseCmds(r, all, l);
            };
        };
        auto recordRect = [&](const Rect& r) {
            for (int row = r.top; row <= r.bottom; ++row)
                for (int col = r.left; col <= r.right; ++col)
                    recordPower(row, col, open);
        };
        auto failRect = [&](const Rect& r) {
            for (int row = r.top; row <= r.bottom; ++row)
                for (int col = r.left; col <= r.right; ++col)
                    failed << cellIdText(col, row);
        };
        if (mode == 4 && allowWhole) {
            bool sent;
            if (dynamic_cast<CustomLargeScr*>(protocol_.get()))
                sent = sendCmdLines(open ? config()->cmdOpen() : config()->cmdClose());
            else
                sent = sendList(Rect(), true, build(Rect(), true));
            if (sent)
                recordRect(cells);
            else
                failRect(cells);
        } else if (mode == 2 || mode == 3) {
            const bool byRows = mode == 2;
            const int first = byRows ? cells.top : cells.left;
            const int last = byRows ? cells.bottom : cells.right;
            for (int i = first; i <= last; ++i) {
                const Rect line = byRows ? Rect(cells.left, i, cells.right, i)
                                         : Rect(i, cells.top, i, cells.bottom);
                if (sendList(line, false, build(line, false)))
                    recordRect(line);
                else
                    failRect(line);
                doProgress((i - first + 1) * 100 / (last - first + 1));
            }
        } else {
            for (int row = cells.top; row <= cells.bottom; ++row)
                for (int col = cells.left; col <= cells.right; ++col) {
                    if (open && isCoolingDown(readCellInfo(row, col))) {
                        failed << cellIdText(col, row);
                        continue;
                    }
                    const Rect one = cellRect(row, col);
                    if (sendList(one, false, build(one, false)))
                        recordPower(row, col, open);
                    else
                        failed << cellIdText(col, row);
                }
        }
    }
    result.ok = failed.isEmpty();
    result.failedIds = failed.join(u',');
    return result;
}

CellCommandResult LargeRuntime::adjust(const Rect& cells, bool allowWhole, bool color) {
    CellCommandResult result{true, {}};
    if (busy_ || !protocol_ || !(color ? canAutoColor() : canAutoAdjust()))
        return result;
    QStringList failed;
    {
        BusyScope busy(*this, false);
        const LargeScrCaps caps =
            color ? protocol_->getAutoColorCaps() : protocol_->getAutoAdjustCaps();
        auto build = [this, color](const Rect& r, bool all) {
            return [this, r, all, color](CmdList& l) {
                if (color)
                    protocol_->addAutoColorCmds(r, all, l);
                else
                    protocol_->addAutoAdjustCmds(r, all, l);
            };
        };
        if (allowWhole && (caps & (kCapRegion | kCapAll))) {
            if (!sendList(cells, true, build(cells, true)))
                failed << cellIdText(cells.left, cells.top);
        } else if (caps & kCapRegion) {
            if (!sendList(cells, false, build(cells, false)))
                failed << cellIdText(cells.left, cells.top);
        } else {
            const int total = std::max(cellCountOf(cells), 1);
            int visited = 0;
            for (int row = cells.top; row <= cells.bottom; ++row)
                for (int col = cells.left; col <= cells.right; ++col) {
                    const LargeCellInfo info = readCellInfo(row, col);
                    if (trackPowerState_ && (!info.isOn || isCoolingDown(info)))
                        failed << cellIdText(col, row);
                    else if (!sendList(cellRect(row, col), false, build(cellRect(row, col), false)))
                        failed << cellIdText(col, row);
                    doProgress(++visited * 100 / total);
                }
        }
    }
    result.ok = failed.isEmpty();
    result.failedIds = failed.join(u',');
    return result;
}

CellCommandResult LargeRuntime::autoAdjust(const Rect& cells, bool wholeWallAllowed) {
    return adjust(cells, wholeWallAllowed, false);
}

CellCommandResult LargeRuntime::autoColor(const Rect& cells, bool wholeWallAllowed) {
    return adjust(cells, wholeWallAllowed, true);
}

CellCommandResult LargeRuntime::switchLamp(const Rect& cells, int lampCode, bool allowWhole) {
    CellCommandResult result{true, {}};
    if (busy_ || !protocol_ || !canChangeLamp())
        return result;
    const auto lamp = static_cast<std::uint8_t>(lampCode);
    QStringList failed;
    {
        BusyScope busy(*this, true);
        const LargeScrCaps caps = protocol_->getLampCaps();
        bool sent = false;
        bool regionOk = true;
        if (allowWhole && (caps & (kCapRegion | kCapAll))) {
            regionOk = sendList(cells, true,
                                [&](CmdList& l) { protocol_->addLampCmds(cells, true, lamp, l); });
            sent = true;
        } else if (caps & kCapRegion) {
            regionOk = sendList(cells, false,
                                [&](CmdList& l) { protocol_->addLampCmds(cells, false, lamp, l); });
            sent = true;
        }
        const int total = std::max(cellCountOf(cells), 1);
        int visited = 0;
        for (int row = cells.top; row <= cells.bottom; ++row)
            for (int col = cells.left; col <= cells.right; ++col) {
                LargeCellInfo info = readCellInfo(row, col);
                if (!info.isOn) {
                    failed << cellIdText(col, row);
                } else {
                    bool ok = regionOk;
                    if (!sent) {
                        const Rect one = cellRect(row, col);
                        ok = sendList(one, allowWhole, [&](CmdList& l) {
                            protocol_->addLampCmds(one, allowWhole, lamp, l);
                        });
                    }
                    if (ok) {
                        info.lampId = lamp;
                        writeCellInfo(row, col, info);
                    } else {
                        failed << cellIdText(col, row);
                    }
                }
                doProgress(++visited * 100 / total);
            }
    }
    result.ok = failed.isEmpty();
    result.failedIds = failed.join(u',');
    return result;
}

bool LargeRuntime::doSwitchChannel(int row, int col, const Rect& rect, bool record, bool progress,
                                   int channel, bool merge, QStringList& failed) {
    const auto code = static_cast<std::uint8_t>(channel);
    const bool tile = merge && isMergeChannel(channel);
    bool merged = false;
    bool regionOk = true;
    if (merge && protocol_->getMergeMode() == MergeMode::Region && isMergeChannel(channel)) {
        regionOk = sendList(rect, false, [&](CmdList& l) {
            protocol_->addChannelCmds(rect.top, rect.left, rect, code, true, l);
        });
        merged = true;
    }
    const int total = std::max(cellCountOf(rect), 1);
    int visited = 0;
    const size_t failedBefore = static_cast<size_t>(failed.size());
    for (int r = rect.top; r <= rect.bottom; ++r)
        for (int c = rect.left; c <= rect.right; ++c) {
            if (!(row < 0 || col < 0 || (r == row && c == col)))
                continue;
            LargeCellInfo info = readCellInfo(r, c);
            if (trackPowerState_ && (!info.isOn || isCoolingDown(info))) {
                failed << cellIdText(c, r);
            } else {
                bool ok = regionOk;
                if (!merged) {
                    const Rect one = cellRect(r, c);
                    ok = sendList(one, false, [&](CmdList& l) {
                        protocol_->addChannelCmds(r, c, tile ? rect : one, code, tile, l);
                    });
                }
                if (!ok) {
                    failed << cellIdText(c, r);
                } else if (record) {
                    info.channel = code;
                    info.r = tile ? rect : cellRect(r, c);
                    writeCellInfo(r, c, info);
                }
            }
            if (progress)
                doProgress(++visited * 100 / total);
        }
    return static_cast<size_t>(failed.size()) == failedBefore;
}

CellCommandResult LargeRuntime::switchChannel(const Rect& cells, int channel, bool asOneRegion) {
    CellCommandResult result{true, {}};
    if (busy_ || !canSwitchChannel())
        return result;
    QStringList failed;
    {
        BusyScope busy(*this, true);
        doSwitchChannel(-1, -1, cells, true, true, channel, asOneRegion, failed);
    }
    result.ok = failed.isEmpty();
    result.failedIds = failed.join(u',');
    return result;
}

void LargeRuntime::enterChannelMode() {
    if (busy_)
        return;
    BusyScope busy(*this, true);
    if (protocol_ && canSwitchChannel()) {
        const LargeChannel ctrl = strToLargeChannel(config()->ctrlChannel, LargeChannel::lcDVI);
        if (ctrl == LargeChannel::lcNone)
            return;
        QStringList failed;
        const int total = std::max(rows_ * cols_, 1);
        if (protocol_->getMergeMode() == MergeMode::Region) {
            CellMerger merger(rows_, cols_);
            for (int r = 1; r <= rows_; ++r)
                for (int c = 1; c <= cols_; ++c) {
                    const LargeCellInfo info = readCellInfo(r, c);
                    merger.setCell(r, c, info.r, info.channel);
                }
            merger.merge();
            for (int i = 0; i < merger.count(); ++i) {
                const CellMerger::Entry e = merger.getItem(i);
                doSwitchChannel(-1, -1, e.rect, false, false, e.value, true, failed);
                doProgress((i + 1) * 100 / merger.count());
            }
        } else {
            const bool perCell = protocol_->getMergeMode() == MergeMode::PerCell;
            for (int r = 1; r <= rows_; ++r)
                for (int c = 1; c <= cols_; ++c) {
                    const LargeCellInfo info = readCellInfo(r, c);
                    doSwitchChannel(r, c, perCell ? info.r : cellRect(r, c), false, false,
                                    info.channel, perCell, failed);
                    doProgress(((r - 1) * cols_ + c) * 100 / total);
                }
        }
    }
    setChannelMode(true);
}

void LargeRuntime::enterCtrlMode() {
    if (busy_)
        return;
    BusyScope busy(*this, true);
    if (protocol_ && canSwitchChannel()) {
        const LargeChannel ctrl = strToLargeChannel(config()->ctrlChannel, LargeChannel::lcDVI);
        if (ctrl != LargeChannel::lcNone) {
            QStringList failed;
            const int total = std::max(rows_ * cols_, 1);
            for (int r = 1; r <= rows_; ++r)
                for (int c = 1; c <= cols_; ++c) {
                    doSwitchChannel(r, c, cellRect(r, c), false, false, static_cast<int>(ctrl),
                                    false, failed);
                    doProgress(((r - 1) * cols_ + c) * 100 / total);
                }
        }
    }
    setChannelMode(false);
}

bool LargeRuntime::saveScene(int scene) {
    if (!protocol_)
        return false;
    CmdList list;
    protocol_->addSaveSceneCmds(scene, list);
    return list.count() > 0 && sendCmdList(Rect(), true, list);
}

bool LargeRuntime::loadScene(int scene) {
    if (!protocol_)
        return false;
    CmdList list;
    protocol_->addLoadSceneCmds(scene, list);
    return list.count() > 0 && sendCmdList(Rect(), true, list);
}

// --- Status readouts -----------------------------------------------------------------------

void LargeRuntime::readStatus(const Rect& cells, bool log) {
    if (busy_ || !protocol_)
        return;
    QString folder = options_.statusFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(QStringLiteral("Screen_Data.txt"));
    QString lastText;
    {
        BusyScope busy(*this, false);
        const int total = std::max(cellCountOf(cells), 1);
        int done = 0;
        for (int row = cells.top; row <= cells.bottom; ++row)
            for (int col = cells.left; col <= cells.right; ++col) {
                const LargeConfig* cfg = config();
                const int id = cfg ? cfg->getScreenId(row, col, rows_, cols_) : 0;
                QByteArray query = log ? QByteArray::fromHex("02005301020 10A0B03")
                                       : QByteArray::fromHex("0200510101000003");
                query[1] = static_cast<char>(id & 0xFF);
                QByteArray answer;
                if (sendBuffer(cellRect(row, col), false, query, true, &answer) &&
                    !answer.isEmpty()) {
                    lastText = QString::fromLatin1(answer.toHex(' ').toUpper());
                    const QString key = QString::fromLatin1(log ? "R[%1](%2-%3)" : "S[%1](%2-%3)")
                                            .arg(id)
                                            .arg(row)
                                            .arg(col);
                    updateStatusLine(file, key, lastText);
                }
                doProgress(++done * 100 / total);
            }
    }
    if (QFileInfo::exists(file) && !lastText.isEmpty()) {
        if (options_.openFile)
            options_.openFile(file);
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    }
}

void LargeRuntime::updateStatusLine(const QString& file, const QString& key, const QString& text) {
    QStringList lines;
    const SettingsFileRead read = readSettingsFile(file);
    if (read.status == SettingsFileRead::Status::Unreadable)
        return;  // never written over unread
    if (read.ok()) {
        QString content = gbk::decode(read.bytes);
        content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        lines = content.split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }
    const QString line = key + QStringLiteral(": ") + text;
    bool replaced = false;
    for (QString& l : lines)
        if (l.startsWith(key)) {
            l = line;
            replaced = true;
            break;
        }
    if (!replaced)
        lines << line;
    const QString content = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    writeFileAtomic(file, gbk::encode(content));
}

void installLargeRuntimeFactory() {
    installLargeScrRegistry();
    setLargeControlFactory([](int kind, int group) -> std::unique_ptr<LargeControl> {
        return std::make_unique<LargeRuntime>(kind, group);
    });
}

}  // namespace vx
