// Feeds arbitrary bytes to the screen-capture messenger as a run of datagrams (the parts of
// the input between lines "--8<--"): each is decoded and its command handled by the
// console's client list, as the messenger on UDP 15520 does, with time passing between them
// and silent clients going offline; the list is then stored and read back. The first byte
// of a part chooses the sender (its low bits) and whether the rest goes out as it is (odd)
// or as the text of a message, packed as clients pack it (even), so that the commands'
// handling is reached as often as the unpacking. Any crash, address fault or signed integer
// overflow ends the run.

#include "foundation/config/code_map.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/net/messenger_codec.h"
#include "foundation/util/zlib_stream.h"
#include "fuzz_support.h"
#include "main/capture/capture_clients.h"

#include <QCoreApplication>
#include <cstdint>

namespace {

constexpr int kMaxDatagrams = 64;

QByteArray datagramOf(const QByteArray& part) {
    const QByteArray rest = part.mid(1);
    if (quint8(part.at(0)) & 1)
        return rest;
    const std::optional<QByteArray> stream = vx::zlibCompress(rest, 1);
    return stream ? vx::messengerCodeMap().encode(*stream) : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace vx;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    EncryptIniFile config(QString(), false);
    fuzz::StepClock clock;
    CaptureClients clients(config, clock);
    clients.supportVNC = true;
    clients.load();

    for (const QByteArray& part : fuzz::splitParts(input, kMaxDatagrams)) {
        if (part.isEmpty())
            continue;
        const QString address = QStringLiteral("127.0.0.%1").arg(1 + (quint8(part.at(0)) >> 1) % 4);
        if (const std::optional<MessengerMessage> m = decodeMessengerDatagram(datagramOf(part))) {
            m->params.lines();
            clients.handleCommand(address, m->command, m->params);
        }
        clock.advance(4000);
        clients.checkOnline();
    }
    clients.saveNow();
    clients.load();
    return 0;
}
