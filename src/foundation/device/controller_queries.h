#pragma once
// What the console asks the wall controller about itself: identity and version, the cards
// in its slots, card details, network settings and loop-out port, and input signal states.
// Reads are blocking exchanges with the usual return convention (-1 busy, send failed or no
// reply; -2 a bare "ERR" or "OK"; otherwise the reply's field count) unless noted. Every
// list filled from a reply has a fixed capacity; a reply that does not fit fails the read
// and leaves the caller's data as it was.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace vx {

class ControllerChannel;

// One type code per slot, in slot order (a reported 255, an empty slot, is stored as 0).
struct CardList {
    static constexpr int kCapacity = 126;  // the main window's buffer: 127 bytes, count first
    QList<quint8> types;
};

// Card type ranges of older controllers: triples of type, first slot, end slot.
struct CardRanges {
    static constexpr int kCapacity = 42;  // triples in a 127-byte buffer
    QList<std::array<quint8, 3>> triples;
};

struct DecoderHWInfo {
    quint8 slot = 0;  // the card asked for, set by the caller
    quint32 cpu = 0;
    quint32 memory = 0;
    quint32 flash = 0;
    QString osVersion;
    QString appVersion;
    QString firmwareVersion;
    QString fpgaVersion;
};

// A card's IPv4 address, mask and gateway.
struct CardAddress {
    quint8 slot = 0;
    std::array<quint8, 4> ip{};
    std::array<quint8, 4> mask{};
    std::array<quint8, 4> gateway{};
};

// The detail record of an input card.
struct CardDetails {
    quint8 slot = 0;
    std::array<quint8, 4> bytes{};
    quint32 value = 0;
    std::array<quint8, 2> bytes2{};
    quint16 value16 = 0;
    std::array<quint32, 8> values{};
};

class ControllerQueries {
public:
    static constexpr int kMaxLines = 1024;

    explicit ControllerQueries(ControllerChannel& channel) : ch_(channel) {}

    // Identity and version.
    int readDeviceId(QString& id);
    int readDeviceVersion();
    // The wall group set-up: a controller with groups answers which of the four are enabled,
    // one without groups refuses the word; no answer in time (or a garbled one) is NotRead,
    // which says nothing about whether the controller has groups.
    enum class GroupSetup { Groups, NoGroups, NotRead };
    GroupSetup readGroupSetup(std::array<bool, 4>& valid);
    // Whether the controller answered with its groups (NoGroups and NotRead alike false).
    bool readCtrlConfig(std::array<bool, 4>& valid);
    bool readRbp0();

    // Card lists.
    int readCardListV5(CardList& cards, int& kind);
    int readCardListV3(CardList& cards);
    int readCardListV1(CardRanges& ranges);
    int getDeviceKind();
    int readDecoderCards(CardList& cards, int& kind);

    // Card information.
    int readCardVersions(DecoderHWInfo& info);
    int readRdc2(CardAddress& record);
    int readTriple(QStringView word, CardAddress& record);
    int readRdc3(CardDetails& record);
    int readHardwareVersions(int v1, int v2, QStringList& lines);
    int readDDR3Status(int card, int kind, int& value);

    // Network and loop-out port.
    // Every distinct "RNET" answer within a second, up to kMaxLines; the answers the full list
    // could not take are counted in `leftOut`. With `isRecord`, an answer it refuses takes no
    // place in the list and is counted, once per distinct text, in `refused`.
    int readCtrlNetwork(QStringList& lines, bool forceNetwork, int* leftOut = nullptr,
                        const std::function<bool(const QString&)>& isRecord = {},
                        int* refused = nullptr);
    int setCtrlNetwork(const QString& ip, const QString& mask, const QString& gateway,
                       const QString& mac);
    int readLoopOutBaud(int& baud);
    int setLoopOutBaud(int baud);

    // Input signal states.
    int queryInputSignals();
    int queryInputStatus(int group);
    bool readInputStatus1(QByteArray& states);
    static bool supportsInputStatusV1() { return false; }

private:
    int readCardList(QStringView word, int timeoutMs, bool withKind, CardList& cards, int& kind);

    ControllerChannel& ch_;
};

// The six bytes of a MAC text "00-1A-2B-3C-4D-5E": the pairs at characters 1-2, 4-5, 7-8,
// 10-11, 13-14 and 16-17 read as hexadecimal, 0 for a pair that is not.
std::array<quint8, 6> macTextBytes(const QString& mac);

// The wall groups a data line of the answer to "<rcng>" tells ("RCNG,1,1,0,0": whether the
// controller has wall groups 1..4); nothing for any other line.
std::optional<std::array<bool, 4>> groupSetupOf(QByteArrayView line);

}  // namespace vx
