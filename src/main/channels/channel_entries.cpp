/*
 * Turns the controller's card report into a flat list of channel entries with slot, port, channel,
 * name and state image. The builder walks the slots in ascending order, works out for each the
 * configured type and the card found, and then writes placeholders, an unconfigured card or the
 * layout of that card type. Finished entries go through add(), which sets the state image. The
 * running numbers per card type and the VGA variant carry over from slot to slot, so the order of
 * the slots decides the names. Two small functions at the end tell whether crops and automatic VGA
 * adjustment are offered.
 */
#include "main/channels/channel_entries.h"

#include "foundation/config/oem_config.h"
#include "foundation/delphi/format_text.h"
#include "foundation/device/card_type_names.h"
#include "foundation/lang/resource_texts.h"
#include "main/channels/signal_sets.h"

#include <array>

namespace vx {

namespace {

constexpr int kNoCode = 0;

// The number Format puts where a suffix goes; only its first occurrence is replaced.
const QString kSuffixMark = QStringLiteral("99999");

QString nameFormat() {
    return resText("SSignalInputFmt");
}

SignalType typeOf(int code) {
    return signalTypeFromInt(code);
}

// Ports and ports per channel of a card type.
struct PortShape {
    int ports = 2;
    int perChannel = 1;
};

// With perChannel 4 the ports of a channel become sub-channels 0 to 3; with 1 each port has a
// channel of its own at sub-channel 0.
PortShape portShape(SignalType t) {
    switch (t) {
        case SignalType::sVideo4:
            return {4, 4};
        case SignalType::sVideo8:
            return {8, 4};
        case SignalType::NETGround:
        case SignalType::DECODER:
        case SignalType::VNC:
            return {1, 1};
        default:
            return {2, 1};
    }
}

// These types get a single entry per card from device version 1 on, see buildWideCard().
bool isWideCard(SignalType t) {
    return t == SignalType::HDMI4K || t == SignalType::SDI4K || t == SignalType::DDVI ||
           t == SignalType::HDBT4K || t == SignalType::DP4K;
}

// Keeps references to the report and the options, so both must outlive the builder.
class EntryBuilder {
public:
    EntryBuilder(const CardReport& report, const ChannelBuildOptions& options)
        : report_(report), options_(options) {}

    std::vector<ChannelEntryDesc> build() {
        // Offline the controller's cards are known when one answered earlier in this
        // session: its inputs stay as they were; else the sample inputs of demo mode.
        if (options_.offlineMode && report_.cardCodes.isEmpty())
            buildOffline();
        else
            buildFromReport();
        // The list is moved out and the counters are not reset, so a builder is good for one
        // build() only.
        return std::move(out_);
    }

private:
    // Image 2 marks the first port of a slot that has a type and a channel, 3 a first port lacking
    // either, 1 the remaining ports. Kinds 2 and 3 treat two slots as one unit, so only the odd
    // slot can have a first port: port 1 of slot 3 gets 2 or 3, port 1 of slot 4 gets 1.
    void add(ChannelEntryDesc d) {
        const bool pairedSlots = report_.deviceKind == 2 || report_.deviceKind == 3;
        const bool firstPort = d.port == 1 && (!pairedSlots || d.slot % 2 == 1);
        if (firstPort)
            d.stateImage = d.signalType != SignalType::NoType && d.channel != 0 ? 2 : 3;
        else
            d.stateImage = 1;
        out_.push_back(std::move(d));
    }

    void buildOffline() {
        struct Sample {
            int slot;
            SignalType type;
            int firstChannel;
        };
        static constexpr std::array<Sample, 3> basic{{
            {1, SignalType::VGA, 1},
            {2, SignalType::DVI, 3},
            {3, SignalType::VIDEO, 5},
        }};
        static constexpr std::array<Sample, 4> extra{{
            {4, SignalType::DECODER2, 7},
            {5, SignalType::VNC2, 9},
            {6, SignalType::HDMI, 11},
            {7, SignalType::SDI, 13},
        }};
        const auto addPair = [this](const Sample& s) {
            for (int k = 1; k <= 2; ++k) {
                ChannelEntryDesc d;
                d.slot = s.slot;
                d.port = k;
                // Follows the same two channels per slot as a real report: slot 2 starts at 3, so
                // its ports are channels 3 and 4.
                d.channel = s.firstChannel + k - 1;
                d.signalType = s.type;
                d.typeIndex = k;
                d.name = channelDefaultName(signalTypeName(s.type), k);
                add(std::move(d));
            }
        };
        for (const Sample& s : basic)
            addPair(s);
        if (options_.ctrlHeld) {
            for (const Sample& s : extra)
                addPair(s);
        }
    }

    void buildFromReport() {
        const int kind = report_.deviceKind;
        if (kind < 1 || kind > 3)
            return;  // every slot is skipped
        const int slotCount =
            std::min<int>(static_cast<int>(report_.cardCodes.size()), kMaxCardSlots);
        // The order matters: the counters and vgaVariant_ left by one slot are the starting point
        // of the next.
        for (int i = 1; i <= slotCount; ++i)
            buildSlot(i);
    }

    void buildSlot(int slot) {
        const int kind = report_.deviceKind;
        int code = report_.cardCodes[slot - 1];
        if (code == 32)
            code = kNoCode;

        // The type the controller is configured for at this slot.
        int cfg = 0;
        bool hasCfg = false;
        int rangeOffset = 0;
        if (kind == 1) {
            // A triple holds the type, the first slot and the slot after the last one. With {t, 4,
            // 7}, slot 5 gets type t and rangeOffset 1, while slot 7 is outside. The loop does not
            // stop at a match, so the last matching triple wins.
            for (const auto& triple : report_.ranges.triples) {
                if (triple[1] <= slot && slot < triple[2]) {
                    cfg = triple[0];
                    rangeOffset = slot - triple[1];
                    hasCfg = true;
                }
            }
        } else if (code == 42 || code == 43) {
            cfg = static_cast<int>(SignalType::DECODERII);
            hasCfg = true;
        } else if (code == 50) {
            cfg = static_cast<int>(SignalType::VGA);
            hasCfg = true;
            vgaVariant_ = 1;
        } else {
            // Folds higher codes onto the plain type numbers: 33 becomes 1, 47 becomes 15 and 60
            // becomes 16. It changes code itself, so the card lookup further down sees the folded
            // number too.
            if (code > 59)
                code -= 44;
            else if (code >= 33)
                code -= 32;
            cfg = code;
            hasCfg = cfg > 0;
            // Only a slot with this type clears the variant; slots of other types in between leave
            // it as it was.
            if (cfg == 1)
                vgaVariant_ = 0;
        }
        // A configured type no card has (a code out of every range) is an empty slot.
        if (cfg < 0 || cfg > 34) {
            cfg = 0;
            hasCfg = false;
        }

        // The type of the card found in the slot.
        int card;
        // For kind 1 the code arrives here unfolded, so the special codes are translated again;
        // other codes above 34 count as no card.
        if (code == 47)
            card = static_cast<int>(SignalType::DP);
        else if (code == 42 || code == 43)
            card = static_cast<int>(SignalType::DECODERII);
        else if (code == 50)
            card = static_cast<int>(SignalType::VGA);
        else if (code > 34)
            card = 0;
        else
            card = code;

        const SignalType cfgType = typeOf(cfg);
        const SignalType cardType = typeOf(card);
        // Each slot owns two channel numbers: slot 1 has 1 and 2, slot 3 has 5 and 6.
        const int base = 2 * slot - 1;

        if (card == 0 && hasCfg) {
            // Configured, but no card present.
            for (int j = 1; j <= 2; ++j) {
                // The channel is not set, which leaves these entries without an input behind them;
                // they only show what the slot is configured for.
                ChannelEntryDesc d;
                d.slot = slot;
                d.port = j;
                d.signalType = cfgType;
                // Numbers come from the place in the range, so the second slot (rangeOffset 1)
                // gives 3 and 4.
                d.typeIndex = rangeOffset * 2 + j;
                d.name = channelDefaultName(signalTypeName(cfgType), d.typeIndex);
                add(std::move(d));
            }
            return;
        }
        // For kinds 2 and 3 an empty odd slot gets its placeholder whatever its even neighbour
        // holds, and an empty even slot adds nothing.
        if (card == 0) {
            // An empty slot; the current lists give one placeholder per pair of slots.
            if ((kind == 2 || kind == 3) && slot % 2 == 0)
                return;
            ChannelEntryDesc d;
            d.slot = slot;
            d.port = 1;
            d.signalType = cfgType;
            d.name = resText("SExtendPos");
            add(std::move(d));
            return;
        }
        if (!hasCfg) {
            // A card the controller has not been configured for.
            const QString name = delphiFormat(resText("SCardNeedConfig"), {cardTypeName(card)});
            for (int j = 1; j <= 2; ++j) {
                ChannelEntryDesc d;
                d.slot = slot;
                d.port = j;
                // Channel numbers are given here although the configuration is missing. The
                // counters stay untouched, so such a card does not shift the numbers of the
                // configured ones.
                d.channel = base + j - 1;
                d.signalType = cardType;
                d.name = name;
                add(std::move(d));
            }
            return;
        }
        // The card found decides the layout and the display name, while the entries carry the
        // configured type; when the two differ, conflict() can replace the name.
        Card c{slot, base, rangeOffset, cardType, cfgType, cardTypeName(card)};
        switch (cardType) {
            case SignalType::CVBS8:
            case SignalType::CVBS16:
            case SignalType::IPCVBS16:
                buildCVBSGroups(c);
                break;
            case SignalType::DECODER2:
            case SignalType::VIDEO8:
                buildFourWayGroups(c);
                break;
            case SignalType::DECODERII:
            case SignalType::IPH2:
            case SignalType::IPH24K:
                buildSixteenWayGroups(c);
                break;
            default:
                if (isWideCard(cardType))
                    buildWideCard(c);
                else
                    buildPlainCard(c);
                break;
        }
    }

    struct Card {
        int slot;
        int base;
        int rangeOffset;
        SignalType cardType;
        SignalType cfgType;
        QString displayName;
        int port = 0;  // running port number of the card
    };

    // Callers index by the type of the card found, not the configured one, so cards of one type
    // share a single run of numbers.
    int& counter(SignalType t) { return counters_[static_cast<std::size_t>(t)]; }

    // The caller has already taken its number when the conflict text replaces the name, so later
    // entries are numbered as if there were no conflict.
    QString conflict(const Card& c, const QString& name) const {
        return c.cardType != c.cfgType ? resText("SConfigConflict") : name;
    }

    // Each call takes the card's next port number, so the calls must follow the order of the list.
    // Group entries take a port too: a group entry at port 1 is followed by its inputs from port
    // 2.
    ChannelEntryDesc entry(Card& c, int channel, int subChannel, int typeIndex,
                           const QString& name) {
        ChannelEntryDesc d;
        d.slot = c.slot;
        d.port = ++c.port;
        d.channel = channel;
        d.subChannel = subChannel;
        d.signalType = c.cfgType;
        d.typeIndex = typeIndex;
        d.name = name;
        return d;
    }

    void buildCVBSGroups(Card& c) {
        const int groups = c.cardType == SignalType::CVBS8 ? 1 : 2;
        for (int g = 0; g < groups; ++g) {
            // Read before the inputs advance it, so it is the number of inputs already listed.
            // With 4 listed, the group is 2 and named "(2.1-2.4)", and its first input has n = 5,
            // which gives "2.1".
            const int m = counter(c.cardType);
            const int group = m / 4 + 1;
            ChannelEntryDesc d = entry(
                c, c.base + g, 0, -1,
                conflict(
                    c, channelSuffixName(c.displayName, delphiFormat(QStringLiteral("(%d.1-%d.4)"),
                                                                     {group, group}))));
            d.cvbsMode = WndMode::wmSub4;
            add(std::move(d));
            for (int k = 1; k <= 4; ++k) {
                const int n = ++counter(c.cardType);
                add(entry(c, c.base + g, k, n,
                          conflict(c, channelSuffixName(c.displayName,
                                                        delphiFormat(QStringLiteral("%d.%d"),
                                                                     {(n - 1) / 4 + 1, k})))));
            }
        }
    }

    // For kind 1 the numbers follow from the slot's place in its range, so a missing card leaves a
    // gap instead of moving later names; other kinds count the cards found. With rangeOffset 1 and
    // g 1, m is 12: the group reads "(13-16)", or number 4 for a decoder, and the inputs have n
    // from 13 to 16.
    void buildFourWayGroups(Card& c) {
        const bool decoder = c.cardType == SignalType::DECODER2;
        const bool byRange = report_.deviceKind == 1;
        for (int g = 0; g < 2; ++g) {
            // hide4In1Mode drops the group entry of the video card only; its first input then
            // takes port 1. A decoder keeps its group entry, since the names per display mode hang
            // on it.
            if (decoder || !options_.hide4In1Mode) {
                const int m = byRange ? c.rangeOffset * 8 + g * 4 : counter(c.cardType);
                QString name;
                QStringList modeNames;
                if (decoder) {
                    name = channelDefaultName(c.displayName, m / 4 + 1);
                    for (int split : kDecoderSplitCounts) {
                        modeNames.append(channelSuffixName(
                            c.displayName, delphiFormat(QStringLiteral("(%d.1-%d.%d)"),
                                                        {m / 4 + 1, m / 4 + 1, split})));
                    }
                } else {
                    name = channelSuffixName(
                        c.displayName, delphiFormat(QStringLiteral("(%d-%d)"), {m + 1, m + 4}));
                }
                ChannelEntryDesc d = entry(c, c.base + g, 0, -1, conflict(c, name));
                d.modeNames = modeNames;
                add(std::move(d));
            }
            for (int k = 1; k <= 4; ++k) {
                const int n = byRange ? c.rangeOffset * 8 + g * 4 + k : ++counter(c.cardType);
                const QString name =
                    decoder ? channelSuffixName(c.displayName, delphiFormat(QStringLiteral("%d.%d"),
                                                                            {(n - 1) / 4 + 1, k}))
                            : channelDefaultName(c.displayName, n);
                add(entry(c, c.base + g, k, n, conflict(c, name)));
            }
        }
    }

    // The counter advances once per card, so both groups and all panes share n as their type index
    // and differ by channel and sub-channel. Pane 3 in the second group of the second card is
    // named with "2.2.3".
    void buildSixteenWayGroups(Card& c) {
        const int n = ++counter(c.cardType);
        const int groups = c.cardType == SignalType::IPH24K ? 1 : 2;
        for (int g = 0; g < groups; ++g) {
            ChannelEntryDesc d =
                entry(c, c.base + g, 0, -1,
                      channelSuffixName(c.displayName,
                                        delphiFormat(QStringLiteral("%d.%d"), {n, g + 1})));
            for (int split : kDecoderSplitCounts) {
                d.modeNames.append(channelSuffixName(
                    c.displayName, delphiFormat(QStringLiteral("(%d.%d.1-%d.%d.%d)"),
                                                {n, g + 1, n, g + 1, split})));
            }
            add(std::move(d));
            for (int k = 1; k <= 16; ++k) {
                add(entry(c, c.base + g, k, n,
                          channelSuffixName(c.displayName, delphiFormat(QStringLiteral("%d.%d.%d"),
                                                                        {n, g + 1, k}))));
            }
        }
    }

    void buildWideCard(Card& c) {
        if (report_.deviceVersion >= 1) {
            const int n = ++counter(c.cardType);
            ChannelEntryDesc d =
                entry(c, c.base, 0, n, conflict(c, channelDefaultName(c.displayName, n)));
            d.vgaCardKind = vgaVariant_;
            add(std::move(d));
            return;
        }
        // The second port lies two channel numbers after the first: a card in slot 1 gives
        // channels 1 and 3.
        const PortShape shape = portShape(c.cardType);
        for (int p = 1; p <= shape.ports; ++p) {
            const int n = ++counter(c.cardType);
            ChannelEntryDesc d =
                entry(c, c.base + ((p - 1) * 2) / shape.perChannel, (p - 1) % shape.perChannel, n,
                      conflict(c, channelDefaultName(c.displayName, n)));
            d.vgaCardKind = vgaVariant_;
            add(std::move(d));
        }
    }

    // Spreads the ports over channels and sub-channels. An sVideo8 card in slot 2 has base 3, so
    // its port 6 is channel 4, sub-channel 1; for kind 1 with rangeOffset 1 its number is 8 + 6 =
    // 14.
    void buildPlainCard(Card& c) {
        const PortShape shape = portShape(c.cardType);
        for (int p = 1; p <= shape.ports; ++p) {
            const int n =
                report_.deviceKind == 1 ? c.rangeOffset * shape.ports + p : ++counter(c.cardType);
            ChannelEntryDesc d =
                entry(c, c.base + (p - 1) / shape.perChannel, (p - 1) % shape.perChannel, n,
                      conflict(c, channelDefaultName(c.displayName, n)));
            d.vgaCardKind = vgaVariant_;
            add(std::move(d));
        }
    }

    const CardReport& report_;
    const ChannelBuildOptions& options_;
    std::array<int, kSignalTypeCount> counters_{};
    quint8 vgaVariant_ = 0;  // carried from slot to slot
    std::vector<ChannelEntryDesc> out_;
};

}  // namespace

// Fills in only the switches that depend on the edition; the key states, offline and developer
// mode and the controller's abilities keep their defaults until the caller sets them.
ChannelBuildOptions ChannelBuildOptions::fromEdition() {
    const OEMConfig& oem = getOEMConfig();
    ChannelBuildOptions o;
    o.matrixMustCfg = oem.matrixMustCfg;
    o.hide4In1Mode = oem.hide4In1Mode;
    o.supportDecoder = oem.supportDecoder;
    o.supportVNC = oem.supportVNC;
    return o;
}

std::vector<ChannelEntryDesc> describeChannelEntries(const CardReport& report,
                                                     const ChannelBuildOptions& options) {
    // A new builder for each call makes the numbering start again from 1.
    return EntryBuilder(report, options).build();
}

// Offline the Alt key alone decides and the other switches are ignored; online any one of the
// three conditions is enough.
bool cropsSupportedFor(const CardReport& report, const ChannelBuildOptions& options) {
    if (options.offlineMode)
        return options.altHeld;
    return options.devMode || report.deviceKind == 3 || options.hasSceneFormat2;
}

bool vgaAutoSupportedFor(const ChannelBuildOptions& options) {
    if (options.offlineMode)
        return options.altHeld;
    return options.devMode || options.hasVGAAuto;
}

QString channelDefaultName(const QString& displayName, int number) {
    return delphiFormat(nameFormat(), {displayName, number});
}

// The name format takes a number, so a marker number is formatted first and then swapped for the
// suffix: "DVI 99999" with suffix "2.1" becomes "DVI 2.1". If the format prints no number, the
// name comes back without the suffix.
QString channelSuffixName(const QString& displayName, const QString& suffix) {
    QString name = channelDefaultName(displayName, 99999);
    const qsizetype at = name.indexOf(kSuffixMark);
    if (at >= 0)
        name.replace(at, kSuffixMark.size(), suffix);
    return name;
}

}  // namespace vx
