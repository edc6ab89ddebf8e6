#pragma once
// Pass-through forwarding for the controller emulator: the JSON a controller frame carries for
// the card at a controller channel is posted to the codec emulator serving that card, and its
// answer comes back. "CHANNEL=HOST:PORT" names one channel's codec, "*=HOST:PORT" every other
// channel's.

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <optional>

namespace vx::codecemu {

struct CodecForwardTargets {
    std::map<int, std::pair<QString, quint16>> bySlot;
    std::optional<std::pair<QString, quint16>> others;
    // Adds one "CHANNEL=HOST:PORT" item; false with error on a bad item.
    bool add(const QString& item, QString* error);
};

// One blocking HTTP/1.0 POST; the answer body, nullopt on failure or time-out.
std::optional<QByteArray> postToCodec(const QString& host, quint16 port, const QByteArray& json,
                                      int timeoutMs = 3000);

std::function<std::optional<QByteArray>(int, int, const QByteArray&)> makeCodecForward(
    CodecForwardTargets targets);

}  // namespace vx::codecemu
