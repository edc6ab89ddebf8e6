/*
 * Sets up the state of an emulated codec and times its restarts. withDefaults() builds a decoder
 * with sample data, and becomeEncoder() then turns such a state into an encoder, so it has to run
 * second. restart() only records when the silence ends; restarting() compares that moment with the
 * clock, and no timer is involved.
 */
#include "codec_state.h"

#include <chrono>

namespace vx::codecemu {

namespace {

// The steady clock keeps the silence at its length even when the system time is changed.
qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// A second call during the silence starts the full time again from now.
void CodecState::restart() {
    ++rebootCount;
    silentUntilMs = steadyMs() + rebootSilenceMs;
}

bool CodecState::restarting() const {
    // With a silence time of 0 the end equals the start, so the codec is not seen as restarting at
    // all.
    return silentUntilMs > steadyMs();
}

CodecState CodecState::withDefaults(const QString& address) {
    CodecState s;
    s.ip = address;
    // The id ends in the fourth part of the address: a last part of 7 gives "DEC-7".
    s.devId = QStringLiteral("DEC-") + address.section(u'.', 3, 3);
    const qint64 base = 1700000000;
    for (int i = 0; i < 45; ++i) {
        // The types cycle through the bits 1 to 64, so each can be picked by a log mask; the ninth
        // record has type 2.
        s.logs.append(
            QJsonObject{{QStringLiteral("LogType"), 1 << (i % 7)},
                        {QStringLiteral("LogTime"), base + i * 60},
                        {QStringLiteral("LogInfo"),
                         QStringLiteral("log %1, record %2").arg(i + 1).arg(i % 7)}});
    }
    for (int chn = 1; chn <= 4; ++chn) {
        for (int stream = 0; stream <= 1; ++stream) {
            s.videoParams[{chn, stream}] =
                QJsonObject{{QStringLiteral("StreamId"), stream},
                            {QStringLiteral("EncodeMode"), 0},
                            {QStringLiteral("ImageSize"), stream},
                            {QStringLiteral("PicQuality"), 2},
                            {QStringLiteral("BitRateType"), 0},
                            {QStringLiteral("Profile"), 1},
                            {QStringLiteral("BitRate"), stream ? 1024 : 4096},
                            {QStringLiteral("FrameRate"), 25},
                            {QStringLiteral("IFrameInterval"), 50},
                            {QStringLiteral("MaxFrameRate"), 30}};
            s.multiCast[{chn, stream}] = QJsonObject{
                {QStringLiteral("MultiCastAddr"), QStringLiteral("239.0.0.%1").arg(chn)},
                {QStringLiteral("StreamId"), stream},
                {QStringLiteral("Port"), 5000 + chn * 2 + stream},
                {QStringLiteral("Enable"), 0}};
        }
        s.osd[chn] = QJsonObject{{QStringLiteral("ChnName"), QStringLiteral("CH%1").arg(chn)},
                                 {QStringLiteral("OsdColor"), 16777215},
                                 {QStringLiteral("PositionX"), 10},
                                 {QStringLiteral("PositionY"), 10},
                                 {QStringLiteral("ShowAble"), 1}};
    }
    return s;
}

void CodecState::becomeEncoder() {
    devType = 1200;
    devId = QStringLiteral("ENC-") + ip.section(u'.', 3, 3);
    // Only streams already stored are changed, which is why the defaults must be in place.
    for (auto& [key, params] : videoParams)
        params[QStringLiteral("ImageSize")] = key.second == 0 ? 22 : 4;
}

}  // namespace vx::codecemu
