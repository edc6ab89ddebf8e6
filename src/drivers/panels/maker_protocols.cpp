#include "drivers/panels/maker_protocols.h"

#include "drivers/panels/frame_rules.h"
#include "foundation/commands/check_bytes.h"
#include "foundation/commands/command_bytes.h"

#include <QFileInfo>
#include <QProcess>
#include <QSettings>

namespace vx {
namespace {

using LC = LargeChannel;

using frame::bytes;

LargeScrInfo withBaseId(const BaseLargeScr& scr, const QString& name, const QString& remark) {
    LargeScrInfo info = scr.BaseLargeScr::getInfo();
    info.name = name;
    info.remark = remark;
    return info;
}

}  // namespace

// --- Korvane -------------------------------------------------------------------------------

LargeScrInfo KorvaneLargeScr::getInfo() const {
    return withBaseId(*this, QStringLiteral("Korvane"), QStringLiteral("Korvane"));
}

LargeChannelArray KorvaneLargeScr::getChannels() const {
    return makeChannels({LC::lcAV, LC::lcComponent, LC::lcVGA, LC::lcDVI, LC::lcHDMI});
}

QByteArray KorvaneLargeScr::frame(int address, std::uint8_t command, QByteArrayView params) const {
    QByteArray body = bytes({0xEC, 0xB1, address, command});
    body.append(params.data(), params.size());
    // The check byte sums B1 through the last parameter; EC is not summed.
    return bytesToStringCheckSum(body, 1, 0, 0);
}

QByteArray KorvaneLargeScr::getOpenCmd(const Rect& rect, bool all, int, int&) {
    return frame(address(rect, all), 0x01, bytes({0x01, 0x01, 0, 0, 0, 0}));
}

QByteArray KorvaneLargeScr::getCloseCmd(const Rect& rect, bool all, int, int&) {
    return frame(address(rect, all), 0x01, bytes({0x01, 0x00, 0, 0, 0, 0}));
}

QByteArray KorvaneLargeScr::getAutoAdjustCmd(const Rect& rect, bool all, int, int&) {
    return frame(address(rect, all), 0x05, bytes({0x03, 0x02, 0x02, 0, 0, 0}));
}

QByteArray KorvaneLargeScr::getChannelCmd(int row, int col, const Rect& region,
                                          std::uint8_t channel, bool regionFlag, int index,
                                          int& count) {
    const auto source = [](std::uint8_t c) {
        return frame::sourceFor(c,
                                {{LC::lcAV, 0x10},
                                 {LC::lcComponent, 0x20},
                                 {LC::lcVGA, 0x30},
                                 {LC::lcDVI, 0x40},
                                 {LC::lcHDMI, 0x50}},
                                0x40);
    };
    const int id = getCellId(row, col);
    count = regionFlag ? 3 : 2;
    switch (index) {
        case 0:
            return frame(id, 0x03, bytes({0x01, source(channel), 0, 0, 0, 0}));
        case 1:
            if (!regionFlag)
                return frame(id, 0x04, bytes({0x01, 0x01, 0, 0, 0, 0}));
            {
                const frame::RegionNumbers n = frame::regionNumbers(row, col, region);
                return frame(id, 0x04, bytes({0x01, 0x02, n.w, n.h, n.x, n.y}));
            }
        default:
            return frame(id, 0x04, bytes({0x01, 0x01, 0x01, 0, 0, 0}));
    }
}

// --- Orvask LCD ----------------------------------------------------------------------------

LargeScrInfo OrvaskLcdLargeScr::getInfo() const {
    return withBaseId(*this, QStringLiteral("液晶"), QStringLiteral("Orvask 液晶驱动板"));
}

LargeChannelArray OrvaskLcdLargeScr::getChannels() const {
    return makeChannels({LC::lcVIDEO, LC::lcSVIDEO, LC::lcYPBPR, LC::lcVGA, LC::lcDVI, LC::lcHDMI});
}

QByteArray OrvaskLcdLargeScr::frame(const Rect& rect, bool all, std::uint8_t command,
                                    std::uint8_t value) {
    QByteArray out = bytes({0xF5, 0x8F});
    out += frame::rectPairColHigh(rect, all);
    out += bytes({command, value, 0xBE});
    return out;
}

QByteArray OrvaskLcdLargeScr::getOpenCmd(const Rect& rect, bool all, int, int&) {
    return frame(rect, all, 0x10, 0x01);
}
QByteArray OrvaskLcdLargeScr::getCloseCmd(const Rect& rect, bool all, int, int&) {
    return frame(rect, all, 0x10, 0x00);
}
QByteArray OrvaskLcdLargeScr::getAutoAdjustCmd(const Rect& rect, bool all, int, int&) {
    return frame(rect, all, 0x5A, 0x01);
}

QByteArray OrvaskLcdLargeScr::getChannelCmd(int, int, const Rect& region, std::uint8_t channel,
                                            bool, int, int&) {
    const auto source = [](std::uint8_t c) {
        return frame::sourceFor(c,
                                {{LC::lcVIDEO, 0x00},
                                 {LC::lcSVIDEO, 0x09},
                                 {LC::lcYPBPR, 0x0B},
                                 {LC::lcVGA, 0x0C},
                                 {LC::lcDVI, 0x0E},
                                 {LC::lcHDMI, 0x0F}},
                                0x0E);
    };
    return frame(region, false, 0x30, source(channel));
}

// --- Orvask ORB-1100 -----------------------------------------------------------------------

LargeScrInfo OrvaskLcd2LargeScr::getInfo() const {
    return {QStringLiteral("OrvaskORB1100"), QStringLiteral("ORB-1100"),
            QStringLiteral("Orvask ORB-1100")};
}

std::uint8_t OrvaskLcd2LargeScr::getLampModes() const {
    return (1 << kLampBoth) | (1 << kLampA) | (1 << kLampB);
}

LargeChannelArray OrvaskLcd2LargeScr::getChannels() const {
    return makeChannels({LC::lcRGB, LC::lcRGB2, LC::lcDVI, LC::lcVIDEO});
}

QString OrvaskLcd2LargeScr::getChannelName(std::uint8_t channel) const {
    if (channel == static_cast<std::uint8_t>(LC::lcRGB))
        return QStringLiteral("RGB1");
    if (channel == static_cast<std::uint8_t>(LC::lcDVI))
        return QStringLiteral("DIGITAL");
    return BaseLargeScr::getChannelName(channel);
}

QByteArray OrvaskLcd2LargeScr::frame(const Rect& rect, bool all, std::uint8_t command,
                                     std::uint8_t value) {
    QByteArray out = bytes({0xD5});
    out += frame::rectPairColHigh(rect, all);
    out += bytes({command, value, 0x33});
    return out;
}

QByteArray OrvaskLcd2LargeScr::getOpenCmd(const Rect& rect, bool all, int, int&) {
    return frame(rect, all, 0x10, 0x01);
}
QByteArray OrvaskLcd2LargeScr::getCloseCmd(const Rect& rect, bool all, int, int&) {
    return frame(rect, all, 0x10, 0x00);
}
QByteArray OrvaskLcd2LargeScr::getAutoAdjustCmd(const Rect& rect, bool all, int, int&) {
    return frame(rect, all, 0x5C, 0x01);
}
QByteArray OrvaskLcd2LargeScr::getLampCmd(const Rect& rect, bool all, std::uint8_t lampId) {
    const std::uint8_t value = lampId == kLampA ? 0x01 : lampId == kLampB ? 0x02 : 0x00;
    return frame(rect, all, 0x81, value);
}

QByteArray OrvaskLcd2LargeScr::getChannelCmd(int, int, const Rect& region, std::uint8_t channel,
                                             bool, int, int&) {
    const auto source = [](std::uint8_t c) {
        return frame::sourceFor(
            c, {{LC::lcVIDEO, 0x03}, {LC::lcRGB, 0x00}, {LC::lcRGB2, 0x01}, {LC::lcDVI, 0x02}},
            0x02);
    };
    return frame(region, false, 0x20, source(channel));
}

// --- Orvask N series -----------------------------------------------------------------------

LargeScrInfo OrvaskNsLargeScr::getInfo() const {
    return withBaseId(*this, QStringLiteral("N系列"), QStringLiteral("Orvask N系列"));
}

std::uint8_t OrvaskNsLargeScr::getLampModes() const {
    return (1 << kLampBoth) | (1 << kLampSingle);
}

LargeChannelArray OrvaskNsLargeScr::getChannels() const {
    return makeChannels({LC::lcVIDEO, LC::lcSVIDEO, LC::lcRGB, LC::lcRGB2, LC::lcDVI});
}

QString OrvaskNsLargeScr::getChannelName(std::uint8_t channel) const {
    if (channel == static_cast<std::uint8_t>(LC::lcRGB))
        return QStringLiteral("RGB1");
    return BaseLargeScr::getChannelName(channel);
}

QByteArray OrvaskNsLargeScr::frame(const QByteArray& address, QByteArrayView command) const {
    QByteArray out = bytes({0x02, 'A', 'D'});
    out += address;
    out.append(';');
    out.append(command.data(), command.size());
    out.append('\x03');
    return out;
}

QByteArray OrvaskNsLargeScr::getOpenCmd(const Rect& rect, bool all, int, int&) {
    return frame(all ? QByteArray("ZZ") : frame::decimalIdPair(getCellId(rect.top, rect.left)),
                 "PON");
}

QByteArray OrvaskNsLargeScr::getCloseCmd(const Rect& rect, bool all, int, int&) {
    return frame(all ? QByteArray("ZZ") : frame::decimalIdPair(getCellId(rect.top, rect.left)),
                 "POF");
}

QByteArray OrvaskNsLargeScr::getLampCmd(const Rect& rect, bool, std::uint8_t lampId) {
    // The lamp command always addresses the top-left cell, whole wall or not.
    QByteArray command("LPM:");
    command.append(lampId == kLampBoth ? '0' : '1');
    return frame(frame::decimalIdPair(getCellId(rect.top, rect.left)), command);
}

QByteArray OrvaskNsLargeScr::getChannelCmd(int row, int col, const Rect&, std::uint8_t channel,
                                           bool, int, int&) {
    const char* source = "DVI";
    switch (static_cast<LC>(channel)) {
        case LC::lcVIDEO:
            source = "VID";
            break;
        case LC::lcSVIDEO:
            source = "SVD";
            break;
        case LC::lcRGB:
            source = "RG1";
            break;
        case LC::lcRGB2:
            source = "RG2";
            break;
        default:
            break;
    }
    return frame(frame::decimalIdPair(getCellId(row, col)),
                 QByteArray(QByteArray("IIS:") + source));
}

// --- Orvask DLP, both models ---------------------------------------------------------------

std::uint8_t OrvaskDlpBase::getLampModes() const {
    return (1 << kLampBoth) | (1 << kLampA) | (1 << kLampB);
}

std::uint8_t OrvaskDlpBase::lampByte(std::uint8_t lampId) {
    switch (lampId) {
        case kLampBoth:
            return 0x03;
        case kLampB:
            return 0x02;
        default:
            return 0x01;
    }
}

LargeScrInfo OrvaskDlpLargeScr::getInfo() const {
    return withBaseId(*this, QStringLiteral("DLP(ORB-2200)"),
                      QStringLiteral("Orvask DLP ORB-2200"));
}

LargeChannelArray OrvaskDlpLargeScr::getChannels() const {
    return makeChannels({LC::lcAV, LC::lcSVIDEO, LC::lcYPBPR, LC::lcVGA, LC::lcRGBHV, LC::lcDVI});
}

QByteArray OrvaskDlpLargeScr::shortFrame(int address, std::uint8_t command, std::uint8_t value) {
    return bytes({0x02, address, command, 0x01, value, value, 0x03});
}

QByteArray OrvaskDlpLargeScr::longFrame(int address, const QByteArray& position,
                                        std::uint8_t command, std::uint8_t value) {
    QByteArray out = bytes({0x02, address, 0x30, 0x08, 0xF5, 0x01});
    out += position;
    out += bytes({command, value, 0x00, 0xBE});
    out.append(static_cast<char>(check::sum8(out, 4, 11)));
    out.append('\x03');
    return out;
}

QByteArray OrvaskDlpLargeScr::getOpenCmd(const Rect& rect, bool all, int, int&) {
    return shortFrame(address(rect, all), 0xFE, 0x01);
}
QByteArray OrvaskDlpLargeScr::getCloseCmd(const Rect& rect, bool all, int, int&) {
    return shortFrame(address(rect, all), 0xFE, 0x00);
}
QByteArray OrvaskDlpLargeScr::getLampCmd(const Rect& rect, bool all, std::uint8_t lampId) {
    return shortFrame(address(rect, all), 0x20, lampByte(lampId));
}
QByteArray OrvaskDlpLargeScr::getAutoAdjustCmd(const Rect& rect, bool all, int, int&) {
    return longFrame(address(rect, all), frame::regionNibblePair(0, 0, {}, false), 0x5A, 0x01);
}
QByteArray OrvaskDlpLargeScr::getAutoColorCmd(const Rect& rect, bool all, int, int&) {
    return longFrame(address(rect, all), frame::regionNibblePair(0, 0, {}, false), 0x5B, 0x01);
}

QByteArray OrvaskDlpLargeScr::getChannelCmd(int row, int col, const Rect& region,
                                            std::uint8_t channel, bool regionFlag, int, int&) {
    const auto source = [](std::uint8_t c) {
        return frame::sourceFor(c,
                                {{LC::lcAV, 0x00},
                                 {LC::lcSVIDEO, 0x09},
                                 {LC::lcYPBPR, 0x0B},
                                 {LC::lcVGA, 0x0C},
                                 {LC::lcRGBHV, 0x0D},
                                 {LC::lcDVI, 0x0E}},
                                0x0E);
    };
    return longFrame(getCellId(row, col) & 0xFF,
                     frame::regionNibblePair(row, col, region, regionFlag), 0x30, source(channel));
}

bool OrvaskDlpLargeScr::checkReply(const QByteArray& reply, bool& complete) {
    if (reply.size() < 4 || reply[0] != 'L' || reply[1] != '\x01' || reply[3] != 'O')
        return false;
    complete = reply[2] == '\x02';
    return true;
}

void OrvaskDlpLargeScr::attached() {
    const QString program = QSettings().value(controlProgramKey()).toString().trimmed();
    if (program.isEmpty() || !QFileInfo(program).isFile())
        return;
    // The program is left running when the protocol object goes away.
    QProcess::startDetached(program, {});
}

LargeScrInfo OrvaskDlp2LargeScr::getInfo() const {
    return withBaseId(*this, QStringLiteral("DLP(ORB-2300)"),
                      QStringLiteral("Orvask DLP ORB-2300"));
}

LargeChannelArray OrvaskDlp2LargeScr::getChannels() const {
    return makeChannels({LC::lcAV, LC::lcSVIDEO, LC::lcSVIDEO2, LC::lcYPBPR, LC::lcVGA, LC::lcRGBHV,
                         LC::lcDVI, LC::lcDVI2});
}

QByteArray OrvaskDlp2LargeScr::shortFrame(int address, std::uint8_t command, std::uint8_t sub,
                                          std::uint8_t value) {
    return bytes({0x02, address, command, sub, 0x01, value, value, 0x03});
}

QByteArray OrvaskDlp2LargeScr::longFrame(int address, const QByteArray& position,
                                         std::uint8_t command, std::uint8_t value) {
    QByteArray out = bytes({0x02, address, 0x22, 0x02, 0x0A, 0xF5, 0x01});
    out += position;
    out += bytes({command, value, 0x00, 0x00, 0x00, 0xBE});
    out.append(static_cast<char>(check::sum8(out, 5, 14)));
    out.append('\x03');
    return out;
}

QByteArray OrvaskDlp2LargeScr::getOpenCmd(const Rect& rect, bool all, int, int&) {
    return shortFrame(address(rect, all), 0x02, 0x01, 0x01);
}
QByteArray OrvaskDlp2LargeScr::getCloseCmd(const Rect& rect, bool all, int, int&) {
    return shortFrame(address(rect, all), 0x02, 0x01, 0x02);
}
QByteArray OrvaskDlp2LargeScr::getLampCmd(const Rect& rect, bool all, std::uint8_t lampId) {
    return shortFrame(address(rect, all), 0x28, 0x02, lampByte(lampId));
}
QByteArray OrvaskDlp2LargeScr::getAutoAdjustCmd(const Rect& rect, bool all, int, int&) {
    return longFrame(address(rect, all), frame::regionNibblePair(0, 0, {}, false), 0x5A, 0x01);
}
QByteArray OrvaskDlp2LargeScr::getAutoColorCmd(const Rect& rect, bool all, int, int&) {
    return longFrame(address(rect, all), frame::regionNibblePair(0, 0, {}, false), 0x5B, 0x01);
}

QByteArray OrvaskDlp2LargeScr::getChannelCmd(int row, int col, const Rect& region,
                                             std::uint8_t channel, bool regionFlag, int, int&) {
    const auto source = [](std::uint8_t c) {
        return frame::sourceFor(c,
                                {{LC::lcAV, 0x00},
                                 {LC::lcSVIDEO, 0x09},
                                 {LC::lcSVIDEO2, 0x0A},
                                 {LC::lcYPBPR, 0x0B},
                                 {LC::lcVGA, 0x0C},
                                 {LC::lcRGBHV, 0x0D},
                                 {LC::lcDVI, 0x0E},
                                 {LC::lcDVI2, 0x0F}},
                                0x0E);
    };
    return longFrame(getCellId(row, col) & 0xFF,
                     frame::regionNibblePair(row, col, region, regionFlag), 0x30, source(channel));
}

}  // namespace vx
