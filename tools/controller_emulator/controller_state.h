#pragma once
// What the emulated wall controller holds: its identity, up to four walls with their
// windows and output layout, stored scenes, input cards with signal states, network
// settings, adjustment parameter records, card blocks and codec pass-through answers.
// Plain values; the command handlers change it and later queries read it back.

#include "foundation/delphi/rect.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <optional>
#include <utility>
#include <vector>

namespace vx::emu {

inline constexpr int kMaxWalls = 4;

struct Window {
    int id = 0;
    int channel = 0;
    int subChannel = 0;
    Rect rect;
    bool cropped = false;  // came with a crop rectangle
    Rect crop;

    bool operator==(const Window&) const = default;
};

// An output timing in the order the combination commands carry it: H_FrontPorch (pixels),
// DE_LENGTH (active pixels), PIXELREATE (horizontal total, pixels per line with blanking),
// HACTIVE (horizontal sync width, pixels), HPOLARITY (0 "+", 1 "-"), V_FrontPorch (lines),
// DE_HEIGHT (active lines), LINERATE (vertical total, lines per frame with blanking), VACTIVE
// (vertical sync width, lines), VPOLARITY.
using OutputTiming = std::array<int, 10>;

// The timing an output of that size has at 60 Hz: 1920x1080 the broadcast timing (totals
// 2200 x 1125, a 148.5 MHz pixel clock), other sizes the reduced blanking the console
// derives for a new resolution (totals width + 160 and height + 31, or + 41 for a portrait
// size).
OutputTiming outputTiming(int width, int height);

// Output timing and screen combination of one wall, in the order the combination
// commands carry them.
struct Combination {
    OutputTiming timing = outputTiming(1920, 1080);
    QString vsync = QStringLiteral("60");
    int scrLine = 2;    // screens across
    int scrColumn = 2;  // screens down
    int edgeX = 0;
    int edgeY = 0;
    int scrSubLine = 1;
    int scrSubColumn = 1;
    int mode = 4;  // windows (layers) per output
};

// Irregular (LED) combination of a wall and its LED screens.
struct IrregularCombination {
    std::array<int, 10> timing = {};
    QString vsync = QStringLiteral("60");
    int v1 = 0;
    int v2 = 0;
    int v3 = 0;
};

struct LedScreen {
    int number = 0;
    int width = 0;
    int height = 0;
    int owner1 = 0;
    int owner2 = 0;
    int x = 0;
    int y = 0;
};

struct Wall {
    bool valid = true;
    Combination combination;
    std::vector<Window> windows;  // bottom window first; position + 1 is the layer
    std::optional<IrregularCombination> irregular;
    std::vector<LedScreen> ledScreens;
    std::array<int, 3> testColor = {};
    std::array<int, 2> testGrid = {};
    int testMode = 0;

    const Window* findWindow(int id) const;
    Window* findWindow(int id);
    // Layer 1 is the bottom, 0 when the window is not there.
    int layerOf(int id) const;
};

struct Scene {
    QString name;  // plain text; the list reply percent-codes it
    std::vector<Window> windows;
};

// A board's or card's version record as the hardware version read reports it.
struct VersionRecord {
    int productId = 1;
    int typeMajor = 0;
    int typeMinor = 0;
    int hardware = 1;
    std::array<int, 4> mainVersion = {1, 0, 0, 0};
    std::array<int, 4> subVersion = {};
    std::array<int, 4> subVersion2 = {};
    int extra = 0;
};

struct Card {
    int type = 0;  // signal type ordinal, 0 = empty slot
    int ports = 0;
    std::vector<bool> inputSignals;  // one per port: a signal is present
    int cpu = 0;
    int memory = 0;
    int flash = 0;
    std::array<int, 4> osVersion = {1, 0, 0, 0};
    std::array<int, 3> appVersion = {1, 0, 0};
    std::array<int, 3> firmwareVersion = {1, 0, 0};
    int fpgaVersion = 10;              // shown as 1.0
    std::array<int, 12> address = {};  // IPv4 address, mask and gateway bytes
    int previewExtra = 8;              // extra value of the preview configuration
    std::array<int, 16> details = {};  // the extended card record
    VersionRecord version;             // type major is the card type

    static Card ofType(int type, int slot);
};

// A preview encoder card: it streams a mosaic of the inputs from its address and takes two
// positions of the codec card list (code 21, then 20). Its slot is 2 * (position - 1) + 1.
struct PreviewCard {
    std::array<int, 12> address = {};  // IPv4 address, mask and gateway bytes
    int extra = 8;
};
inline constexpr int kPreviewCardCode = 21;
inline constexpr int kPreviewCardSecondCode = 20;
inline constexpr int kEncoderCardCode = 60;

struct NetworkSettings {
    std::array<int, 4> ip = {192, 168, 1, 100};
    std::array<int, 4> mask = {255, 255, 255, 0};
    std::array<int, 4> gateway = {192, 168, 1, 1};
    std::array<int, 6> mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
};

struct ChannelLogo {
    std::vector<int> values;  // position and colours as written
    bool shown = false;
};

// A pass-through answer: the JSON a codec card gives for a message type. `slot` is the
// controller channel the message names; -1 matches every channel.
struct PassThroughRule {
    int slot = -1;
    int msgType = 0;
    QByteArray answer;
};

struct ControllerState {
    QString id = QStringLiteral("12-34-56-78");
    int version = 1;
    int reportedKind = 1;  // device kind of the current card list reply
    bool groups = false;   // the controller drives several wall groups
    int wallCount = 1;
    std::array<Wall, kMaxWalls> walls;

    // Window edits between the batch start and its end land here and show at the end.
    std::optional<std::array<std::vector<Window>, kMaxWalls>> batch;

    std::map<std::pair<int, int>, Scene> scenes;  // (wall index, scene number)
    int maxSceneNumber = 71;
    int probeSceneNumber = 255;

    std::vector<Card> cards;                  // slot i is cards[i - 1]
    std::map<int, PreviewCard> previewCards;  // by slot (odd numbers)
    // Encoder card outputs by their first channel (1, 5, 9, ...): code 60 at position
    // (channel + 1) / 2 of the codec card list; channels channel .. channel + 3 are theirs.
    std::set<int> encoderOutputs;
    int signalVersion = 1;                    // moves on with every signal change

    // Hardware versions: the two main boards (read kinds 1 and 2); input and output cards
    // answer from their own record. Off: the controller answers "RHVR,0,0,0".
    std::vector<VersionRecord> mainBoards = {VersionRecord{1, 1, 0, 2, {2, 1, 0, 5}, {}, {}, 0}};
    std::vector<VersionRecord> secondBoards = {VersionRecord{1, 2, 0, 1, {1, 3, 0, 0}, {}, {}, 0}};
    bool versionsSupported = true;
    // DDR3 error counters per direction (0 input, 1 output) and channel.
    std::map<std::pair<int, int>, int> ddr3Errors;

    NetworkSettings network;
    int loopOutBaud = 96;  // hundreds of baud
    int rotation = 0;
    std::vector<int> outputMap;
    std::map<int, std::array<int, 3>> outputAdjust;  // per output
    // No-signal colour per input channel (red, green, blue); 255 is every channel.
    std::map<int, std::array<int, 3>> backgroundColors;
    std::vector<std::array<int, 3>> screenSettings;

    bool logoEnabled = false;
    std::map<std::pair<int, int>, ChannelLogo> channelLogos;  // (channel, sub-channel)
    std::map<int, QByteArray> logoPages;                      // page number -> 128 bytes
    QStringList baseMapNames;
    QStringList baseMaps;  // the last written base map list

    // Adjustment parameter records: family key and address -> values.
    std::map<QString, std::vector<int>> params;
    std::map<int, std::vector<int>> inputProperties;  // per input channel
    std::map<int, std::vector<int>> remoteDesktop;    // per input channel
    std::map<int, QByteArray> cardBlocks;             // per channel, as written
    std::map<int, QByteArray> cardRecords;            // per channel, read back in pages
    std::map<int, QString> edid;                      // per input
    std::map<int, std::array<int, 5>> encoderInputs;  // per decoder output

    std::vector<PassThroughRule> passThrough;
    // When set, pass-through messages go on to this codec peer (channel, port, JSON) and its
    // answer comes back; nullopt: the card stays silent. Rules above are not consulted then.
    std::function<std::optional<QByteArray>(int, int, const QByteArray&)> codecForward;

    // Wall index of a group field: 0 for none, n - 1 for 1..4; nullopt when the controller
    // has no such wall.
    std::optional<int> wallOfGroup(int group) const;
    // Windows that window commands change: the batch while one is open.
    std::vector<Window>& editableWindows(int wall);
    const Card* card(int slot) const;
    Card* card(int slot);
    void setSignal(int slot, int port, bool present);
    // Input channels are numbered two per slot: slot i gives 2i - 1 and 2i.
    bool channelSignal(int channel) const;
    // The default card record a decoder channel reads back (a 714-byte record).
    static QByteArray defaultCardRecord();
    // The stored record of a channel, else the default one with the address of the card that
    // holds the channel.
    QByteArray cardRecordFor(int channel) const;
};

// "CHANNEL=HOST:PORT" of a codec forward: the input card holding that channel takes HOST as
// its address (when there is one and HOST is an IPv4 address), so that the card record, the
// address query and the preview configuration name the codec that answers for it.
void takeCodecAddress(ControllerState& state, const QString& forward);

// "SLOT=ADDRESS" of a preview card (an odd slot up to 253, an IPv4 address): adds the card
// with that address, mask 255.255.255.0 and the address's .1 as gateway. False with a
// message for anything else.
bool addPreviewCard(ControllerState& state, const QString& item, QString* error);
// An encoder output whose first channel is CHANNEL (1, 5, 9, ... up to 253).
bool addEncoderOutput(ControllerState& state, const QString& item, QString* error);

}  // namespace vx::emu
