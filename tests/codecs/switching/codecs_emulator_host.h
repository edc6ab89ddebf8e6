#pragma once
// A decoder card host for tests: a device type and network mode to set, card addresses per
// channel (or a card block), a log of communications lines and operator boxes, and the
// source records a DECODER input was sent.

#include "codecs/codec_emulator_fixture.h"
#include "codecs/decoder_helper.h"
#include "codecs/switching/card_worker.h"
#include "codecs/switching/decoder_switcher.h"

#include <QTest>

#include <QStringList>
#include <QTimer>
#include <functional>

namespace vx::codecs::test {

class FakeCardHost final : public DecoderCardHost {
public:
    struct Record {
        int channel, subChannel;
        QByteArray record;
    };

    int type = 2;
    bool network = false;
    std::function<QString(int channel)> cardAddress;
    // When set, the address query through the controller (channel, card port) goes here.
    std::function<QString(int channel, int port)> passThroughAddress;
    QByteArray block;
    bool useBlock = false;
    int blockResult = 0;
    int recordResult = 0;
    int addressLookups = 0;
    int passThroughLookups = 0;
    QStringList log;
    QStringList boxes;
    QList<Record> records;

    bool logged(const QString& start) const {
        for (const QString& line : log) {
            if (line.startsWith(start))
                return true;
        }
        return false;
    }

    int deviceType() const override { return type; }
    bool useNetOrCom() const override { return network; }
    void commLog(const QString& direction, const QString& operation, const QString& text) override {
        log << direction + u' ' + operation + u' ' + text;
    }
    int readInputCardParams(int channel, QByteArray& out) override {
        ++addressLookups;
        if (useBlock) {
            out = block;
            return blockResult;
        }
        const QString ip = cardAddress ? cardAddress(channel) : QString();
        if (ip.isEmpty())
            return -2;
        out = QByteArray(714, '\0');
        const QStringList parts = ip.split(u'.');
        for (int i = 0; i < 4 && i < parts.size(); ++i)
            out[2 + i] = char(parts[i].toInt());
        return 0;
    }
    QString cardAddressByPassThrough(int slot, int port) override {
        ++passThroughLookups;
        if (passThroughAddress)
            return passThroughAddress(slot, port);
        return cardAddress ? cardAddress(slot) : QString();
    }
    // The reads a worker starts on this thread answer on a later turn, as the controller's do.
    int pendingReads = 0;
    void readInputCardParamsLater(int channel,
                                  std::function<void(std::pair<int, QByteArray>)> done) override {
        ++pendingReads;
        QTimer::singleShot(0, [this, channel, done = std::move(done)] {
            --pendingReads;
            QByteArray out;
            const int r = readInputCardParams(channel, out);
            done({r, out});
        });
    }
    int switchDecoderSource(int channel, int subChannel, const QByteArray& record) override {
        records.append({channel, subChannel, record});
        return recordResult;
    }
    void showInformation(const QString& text) override { boxes << QStringLiteral("info:") + text; }
    void showError(const QString& text) override { boxes << QStringLiteral("error:") + text; }
};

// A decoder switcher talking to the codec emulator through the pass-through link, over HTTP
// where the card host asks for it, with time-outs for answered exchanges. Channels 1 and 2 sit
// on codec A, 3 and 4 on codec B.
class CardSwitcherTest : public CodecEmulatorTest {
protected:
    void SetUp() override {
        CodecEmulatorTest::SetUp();
        helper.setPassThrough(link.get());
        helper.setTimeouts(kAnsweredConnectMs, kAnsweredReadMs);
        switcher.setCardHttpPort(run->port());
        cards.cardAddress = [](int channel) {
            return channel <= 2 ? kCodecA : channel <= 4 ? kCodecB : QString();
        };
        worker = std::make_unique<CardWorker>(cards, link.get(), switcher.addressCache());
        worker->setCardHttpPort(run->port());
        worker->setTimeouts(kAnsweredConnectMs, kAnsweredReadMs);
    }

    void TearDown() override {
        worker.reset();
        CodecEmulatorTest::TearDown();
    }

    // Lets the window's thread run until the worker has delivered every result.
    bool settle(int ms = 60000) {
        return QTest::qWaitFor([this] { return !worker->busy(); }, ms);
    }

    static DecoderInput input(int channel, int sub = 0, int signal = kSigDecoder2) {
        DecoderInput in;
        in.channel = channel;
        in.subChannel = sub;
        in.signal = signal;
        return in;
    }

    FakeCardHost cards;
    DecoderHelper helper;
    DecoderSwitcher switcher{helper, cards};
    // The same cards from the worker's thread, sharing the address cache.
    std::unique_ptr<CardWorker> worker;
};

}  // namespace vx::codecs::test
