/*
 * Runs one panel wall or group: it holds the panel protocol, the link that carries its commands
 * and the file with the state of each cell. updateProtocol creates the protocol named by the
 * configuration, and updateConnectionOk prepares the link. Commands then pass through the
 * sequencer, which asks cmdDelay for the gap and calls startCommand to send. What is learnt about
 * power goes through recordPower into the cell file, where isCoolingDown and knownOff find it. The
 * capability queries combine what the protocol can do with what the configuration allows.
 */
#include "drivers/panels/large_runtime.h"
#include "drivers/panels/large_runtime_exchange.h"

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
#include "foundation/settings/device_paths.h"
#include "foundation/text/gbk_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QUdpSocket>

namespace vx {
namespace {

constexpr std::uint8_t kDviChannel = 30;

QString cellSection(int row, int col) {
    return QStringLiteral("Cell.%1.%2").arg(row).arg(col);
}

// Wall 1 with group 2 gives ScrDataL2.ldt, and wall 0 with group 0 gives ScrData.ldt, without a
// number. A wall index outside 0 to 4 uses the first name.
QString cellFileName(int wallIndex, int groupIndex) {
    static const char* const names[] = {"ScrData%1.ldt", "ScrDataL%1.ldt", "ScrDataR%1.ldt",
                                        "ScrDataT%1.ldt", "ScrDataB%1.ldt"};
    const int i = (wallIndex >= 0 && wallIndex < 5) ? wallIndex : 0;
    return QString::fromLatin1(names[i]).arg(groupIndex == 0 ? QString()
                                                             : QString::number(groupIndex));
}

}  // namespace

// The protocol as the main window sees it.
class LargeRuntime::ProtocolView final : public LargeScrProtocol {
public:
    // Only a reference is kept, so the view must not outlive the protocol object.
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
        // Both an unset send flag and an empty command mean that there is nothing to send.
        if (!send || cmd.isEmpty())
            return std::nullopt;
        // Latin-1 maps each byte to the character of the same value, so bytes from 80 to FF
        // survive in the string.
        return QString::fromLatin1(cmd);
    }

private:
    BaseLargeScr& scr_;
};

LargeRuntime::LargeRuntime(int wallIndex, int groupIndex)
    : LargeRuntime(wallIndex, groupIndex, Options()) {}

// clock_ is initialised from options_, and members are initialised in the order of their
// declaration, so options_ has to stay declared ahead of clock_.
LargeRuntime::LargeRuntime(int wallIndex, int groupIndex, Options options)
    : wallIndex_(wallIndex),
      groupIndex_(groupIndex),
      options_(std::move(options)),
      clock_(options_.clock ? options_.clock : &steadyClock()) {
    openCellFile();
    // Only group 0 of the main wall gets a relay; elsewhere relayPort returns 0.
    if (wallIndex_ == 0 && groupIndex_ == 0)
        createRelay();
    // The command gap counts from now for the first command.
    sequencer_ = std::make_unique<PanelSequencer>(
        *clock_, [this] { return cmdDelay(); },
        [this](const PanelCommand& command, std::function<void(PanelSendResult)> done) {
            startCommand(command, std::move(done));
        });
}

LargeRuntime::~LargeRuntime() {
    // Nothing reports any more: the work left is dropped and the links go quietly.
    sequencer_->clear();
    // The signals are cut before the exchange is destroyed, so that a socket closing during
    // teardown cannot call back into an object that is half gone.
    disconnectLinks();
    exchange_.reset();
    // The pointer is given back as the busy state goes, without a progress report: its
    // receiver may be going too.
    if (cellFile_)
        cellFile_->updateFile();
}

void LargeRuntime::disconnectLinks() {
    udpDrain_.detach();
    // QObject::disconnect without arguments drops the signal connections of the socket; it does
    // not close it.
    if (udp_)
        udp_->disconnect();
    for (auto& c : tcpClients_)
        c->disconnect();
    for (auto& c : lateTcpClients_)
        c->disconnect();
}

const LargeScrProtocol* LargeRuntime::protocol() const {
    return view_.get();
}

bool LargeRuntime::hasLink() const {
    return protocol_ != nullptr;
}

// --- Protocol and link ---------------------------------------------------------------------

void LargeRuntime::setRows(int rows) {
    // The value is kept here as well as in the protocol, because there may be no protocol yet and
    // updateProtocol copies it into the next one. The other three size setters work the same way.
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

// May be called repeatedly: a protocol whose id still matches the configuration is kept as it is.
// A missing configuration counts as an empty factory name, which frees the protocol and creates
// none. An id that the registry does not know also leaves the runtime without a protocol.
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
    // A command that the protocol sends on its own account is wrapped as a list of one and takes
    // the sendCmdList route. The callback and the wall size are set before attached() runs, so
    // they are ready if the protocol uses them there.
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
    // The view refers to the protocol object, so it has to go first.
    view_.reset();
    protocol_.reset();
    // A command on its way ends here; what waits finds no protocol.
    abortExchange();
}

// Drops the old link completely before building the new one. Returns false without a
// configuration, or when no UDP port could be bound; the other modes return true, which does not
// mean that a panel has been reached.
bool LargeRuntime::updateConnectionOk() {
    disconnectLinks();
    udp_.reset();
    tcpClients_.clear();
    lateTcpClients_.clear();
    // Nothing the old link owed comes on the new one.
    udpOwed_.clear();
    deviceOwed_.clear();
    lateCalls_.clear();
    tcpLink_ = false;
    bool ok = false;
    if (const LargeConfig* cfg = config()) {
        ok = true;
        if (cfg->connMode == ConnMode::cmUDP) {
            udp_ = std::make_unique<QUdpSocket>();
            bool bound = false;
            // Tries consecutive ports from localPort upwards until one binds: with 6000 in use it
            // goes on to 6001, for at most kPortCandidates tries. The range check stops at 65535,
            // since the cast to 16 bits would turn 65536 into 0, which lets the system pick a
            // port.
            for (int i = 0; i < kPortCandidates && !bound; ++i) {
                const int port = cfg->localPort + i;
                if (port < 0 || port > 65535)
                    break;
                bound = udp_->bind(QHostAddress::AnyIPv4, static_cast<quint16>(port));
            }
            udpDrain_.attach(udp_.get(), kMaxPanelDatagram,
                             [this](const QNetworkDatagram& d) { onUdpDatagram(d); });
            // Without a bound port no reply can arrive; the link still sends.
            ok = bound;
        } else if (cfg->connMode == ConnMode::cmTCP) {
            // Only the mode is noted here; no TCP socket is opened in this method.
            tcpLink_ = true;
        }
    }
    // A command on the old link ends as far as it got; the next one takes the new link.
    abortExchange();
    return ok;
}

int LargeRuntime::sendLimit() const {
    // 65,535 less the IPv4 and UDP headers.
    constexpr int kUdpPayloadLimit = 65507;
    return udp_ ? kUdpPayloadLimit : 0;
}

int LargeRuntime::udpLocalPort() const {
    return udp_ ? udp_->localPort() : 0;
}

int LargeRuntime::relayPort() const {
    return relay_ ? relay_->localPort() : 0;
}

// Walls 1 to 4 have a port of their own whatever the group. On other walls groups 1 to 3 count up
// from ctLargeScr2, so group 2 is the enumerator after it, and the three must stay consecutive in
// ComType.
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

// Reads the file on every call, so an edited delay counts from the next call on. A missing file, a
// failed load or a value out of range yields the default, while 0 is accepted.
int LargeRuntime::replyTimeoutMs() {
    const QString path = configFile(QStringLiteral("Config2.ini"));
    if (!QFileInfo::exists(path))
        return kDefaultReplyTimeoutMs;
    IniFile ini;
    if (!ini.load(path))
        return kDefaultReplyTimeoutMs;
    const int delay = ini.readInteger(QStringLiteral("Option"), QStringLiteral("Delay"),
                                      kDefaultReplyTimeoutMs);
    // A negative or huge value would leave a reply awaited for ever.
    return delay >= 0 && delay <= kMaxReplyTimeoutMs ? delay : kDefaultReplyTimeoutMs;
}

// The configured delay wins when it is switched on, with a negative value taken as 0; otherwise
// the protocol's own applies. The sequencer asks through a callback, so a changed setting needs no
// new sequencer.
int LargeRuntime::cmdDelay() const {
    const LargeConfig* cfg = config();
    if (cfg && cfg->useCmdDelay)
        return std::max(cfg->cmdDelay, 0);
    return protocol_ ? protocol_->getCmdDelay() : 0;
}

// --- Cell file -----------------------------------------------------------------------------

void LargeRuntime::openCellFile() {
    // Pending changes go to the old file before it is replaced.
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
    // A cell without stored data stands alone: its rect covers just itself. The same values serve
    // as defaults for the four R keys below.
    info.r = Rect(col, row, col, row);
    if (!cellFile_)
        return info;
    const QString s = cellSection(row, col);
    info.caption = cellFile_->readString(s, QStringLiteral("Caption"));
    info.isOn = cellFile_->readBool(s, QStringLiteral("IsOn"), false);
    info.openTime = cellFile_->readFloat(s, QStringLiteral("OpenTime"), 0);
    info.closeTime = cellFile_->readFloat(s, QStringLiteral("CloseTime"), 0);
    const QString channel = cellFile_->readString(s, QStringLiteral("Channel"));
    // 255 is passed as the fallback to tell a text that names no channel from one that does. Only
    // then is the same key read again as a number.
    const LargeChannel named = strToLargeChannel(channel, static_cast<LargeChannel>(255));
    if (named != static_cast<LargeChannel>(255)) {
        info.channel = static_cast<std::uint8_t>(named);
    } else {
        // A missing or unreadable number, or one outside 0 to kLargeChannelCount - 1, ends as
        // kDviChannel, so info.channel is a valid index in either case.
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
    info.powerSentOnly = cellFile_->readBool(s, QStringLiteral("IsOnSent"), false);
    return info;
}

// Does not call updateFile itself, so several cells can be written before saveCellFile flushes
// them together.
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
    // Written after the keys older consoles read, and only while it holds.
    if (info.powerSentOnly)
        cellFile_->writeBool(s, QStringLiteral("IsOnSent"), true);
    else
        cellFile_->deleteKey(s, QStringLiteral("IsOnSent"));
}

// The side walls are in channel mode whatever their file says; only wall 0 reads the stored
// setting, which is off by default.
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
    // Without a configuration the cells are numbered row by row from 1: on a wall 4 columns wide,
    // column 3 of row 2 is 3 + 1 * 4 = 7.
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
        // A name that is empty or only spaces counts as not set, and the protocol's name is used
        // instead.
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
    // canOpenClose is tested first because it establishes that both the protocol and the
    // configuration exist, which the rest of the expression relies on. Region support is enough
    // here, since a single cell is a region of one.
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
    // The panel must offer at least one channel that is also enabled in the configuration.
    return protocol_ && !(protocol_->getChannelSet() & config()->channels).isEmpty();
}
bool LargeRuntime::hasPanelCtrl() const {
    // Power control counts only if single cells can be switched; a protocol limited to whole-wall
    // power does not qualify through it.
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
    // Only a cell recorded as off can be cooling down, and only while power states are tracked.
    if (!trackPowerState_ || !protocol_ || info.isOn)
        return false;
    const int seconds = protocol_->getMinOffSeconds();
    if (seconds <= 0)
        return false;
    // Delphi date values count in days, so the seconds are divided by 86400: a minimum of 90
    // seconds is about 0.00104. A cell that was never closed has the time 0 and is therefore not
    // held back.
    return toDelphiDateTime(now()) - info.closeTime < seconds / 86400.0;
}

// Chooses how a power command is split: 1 by cell, 2 by row, 3 by column, 4 the whole wall at
// once. The order of the tests matters, because whole-wall and step settings come before the cell
// mode. With region and whole-wall support but no cell support, any setting other than the two
// step types ends at 4.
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

// The recorded state is not enough: while powerOwed_ holds true for the cell, a cell recorded as
// off is not treated as known to be off.
bool LargeRuntime::knownOff(int row, int col, const LargeCellInfo& info) const {
    const auto owed = powerOwed_.find({row, col});
    return !info.isOn && (owed == powerOwed_.end() || !owed->second);
}

void LargeRuntime::recordPower(int row, int col, bool open, bool answered) {
    // The owed entry goes first, so it is cleared for toggling panels too, which return just
    // below.
    powerOwed_.erase({row, col});
    // A frame that flips the panel leaves its state unknown: the record stays as it was.
    if (protocol_ && protocol_->powerIsToggle())
        return;
    // The whole record is read, changed and written back, so the caption, channel and rect are
    // kept. Only the time of the present direction moves; closeTime is the one isCoolingDown
    // measures from.
    LargeCellInfo info = readCellInfo(row, col);
    info.isOn = open;
    // Marks a state that rests on a sent command alone, without an answer from the panel; an
    // answered command clears the mark.
    info.powerSentOnly = !answered;
    if (open)
        info.openTime = toDelphiDateTime(now());
    else
        info.closeTime = toDelphiDateTime(now());
    writeCellInfo(row, col, info);
}

void installLargeRuntimeFactory() {
    // The registry is installed ahead of the factory, so that a runtime made through the factory
    // finds the protocol classes in place.
    installLargeScrRegistry();
    // The kind is passed on as the wall index, so kind 1 uses the ScrDataL file and the
    // ctLargeLeft port.
    setLargeControlFactory([](int kind, int group) -> std::unique_ptr<LargeControl> {
        return std::make_unique<LargeRuntime>(kind, group);
    });
}

}  // namespace vx
