#pragma once
// Which controller input carries a source that is not an input of its own: a decoder input
// takes a network video source or a meeting source, a capture input a screen-capture
// client, an input wired to a matrix output whatever matrix input is switched onto that
// output (through the cascade links of a second-level matrix). Also the reverse lookups from
// a source to the input that shows it. Nothing here sends a command.

#include "foundation/delphi/rect.h"
#include "main/channels/channel_services.h"
#include "main/services/codec_services.h"
#include "main/services/matrix_panel_services.h"

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace vx {

class ChannelList;
struct WallShape;

// The settings the searches follow.
struct ChannelSearchOptions {
    int deviceKind = 0;  // as read at connection (1 older lists, 2 and 3 current)
    // Edition switches.
    bool fixMatrixScrMap = false;   // screens are mapped to matrix inputs by position
    bool simpleMatrixLink = false;  // matrix-fed inputs do not remember their input
    bool supportDecoder = false;
    bool supportVNC = false;
    bool networkServer = false;  // meeting sources exist

    // The edition switches of the current edition configuration.
    static ChannelSearchOptions fromEdition(int deviceKind);
};

// A set of signal types, as a test.
using SignalTypeSet = bool (*)(SignalType);

// An input fed by a matrix, with the matrix output port wired to it.
struct MatrixInputMatch {
    ChannelData* entry = nullptr;
    int port = 0;
};

class FreeInputSearch {
public:
    FreeInputSearch(const ChannelList& list, const WallPresence& wall, const MatrixPanels& matrices,
                    const DecoderSources& decoders, const MeetingSources& meetings,
                    const VNCClientLookup& clients, ChannelSearchOptions options)
        : list_(list),
          wall_(wall),
          matrices_(matrices),
          decoders_(decoders),
          meetings_(meetings),
          clients_(clients),
          options_(options) {}

    const ChannelList& list() const { return list_; }
    const WallPresence& wall() const { return wall_; }
    const MatrixPanels& matrices() const { return matrices_; }
    const DecoderSources& decoders() const { return decoders_; }
    const MeetingSources& meetings() const { return meetings_; }
    const VNCClientLookup& clients() const { return clients_; }
    const ChannelSearchOptions& options() const { return options_; }

    // Whether a matrix of that kind feeds the entry: by signal type while matrix links are
    // not configured, else only an entry linked to a matrix (its own kind, or the kinds of
    // its type when it names none). The group entry of an eight-way video card never.
    bool isMatrixChannel(ComType kind, const ChannelData* entry) const;
    // isMatrixChannel() and, while links are configured, linked to a matrix.
    bool isMatrixEntry(ComType kind, const ChannelData& entry) const;
    // The matrix output port wired to a matrix-fed entry: its configured port while links
    // are configured, else its running number.
    int matrixOutputPort(const ChannelData& entry) const;
    // Some matrix entry of that kind that shows that matrix input is on the wall.
    bool isMatrixInputOnWall(ComType kind, int input) const;

    // The first entry of the set showing the source id, else the first listed entry of the
    // set that is not on the wall.
    ChannelData* findChannelForSource(SignalTypeSet types, const QString& id) const;
    // A capture input for the client: decoder inputs for a streaming client, VNC inputs for
    // the others; none when the client is unknown.
    ChannelData* findFreeInputForVNC(const QString& id) const;

    // Whether the entry can show the source now: it must be listed; on device kinds 1 and 2 a
    // pane must suit the source's quality to its main entry's mode; panes and single-source
    // main entries can, split main entries cannot (their panes do).
    bool canTakeDecSource(const ChannelData& entry, const DecSourceInfo* source) const;
    // Among the listed decoder inputs: one already showing the source, else a free one, else
    // (allowBusy) any that can take it. An input counts as free, and as still showing its
    // source, only while no window on another input of the same card output decodes on one
    // of its card windows (a main input in single mode and its first pane share one).
    ChannelData* findFreeInputForDecSource(const DecSourceInfo& source, bool allowBusy) const;
    // Sources of one class answer alike to canTakeDecSource() and findFreeInputForDecSource(),
    // unless a listed decoder input names them (namedDecSourceIds()).
    static int decSourceClass(const DecSourceInfo& source) { return source.quality; }
    // The source ids the listed decoder inputs name.
    std::vector<QString> namedDecSourceIds() const;
    ChannelData* findFreeInputForRDVSource(const QString& id, bool allowBusy) const;

    // The input for a matrix source dropped at `dropRect`: the given entry; or, with a fixed
    // screen map, the matrix entry of the screen's position; or one already showing that
    // matrix input (unless links are simple), else one that is not on the wall.
    std::optional<MatrixInputMatch> findInputForMatrixSource(ComType kind, int input,
                                                             const Rect& dropRect,
                                                             ChannelData* given,
                                                             const WallShape& shape) const;
    // The cascade link that carries a matrix input from the second-level matrix: the one
    // already carrying it, else the first that is free or whose first-level input is not on
    // the wall. The links belong to the second-level kind.
    std::optional<MatrixLinkStatus> findLinkedPort(ComType kind, int input) const;
    // The matrix entry showing a matrix input (of a second-level matrix: through its link).
    ChannelData* findMatrixInputChannel(ComType kind, int input) const;
    // The listed decoder or capture entry showing the source id.
    ChannelData* findChannelBySourceId(const QString& id) const;

private:
    // The card windows (bit n: window n) that windows on the wall decode on, per decoder
    // input channel (one card output).
    using HeldCardWindows = std::unordered_map<int, std::uint32_t>;
    HeldCardWindows heldCardWindows() const;
    // Not on the wall itself, while a window on another input decodes on its card windows.
    bool isTakenByOtherWindow(const ChannelData& entry, const HeldCardWindows& held) const;
    // The decoder input search of both kinds of source (`source` null for a meeting source).
    ChannelData* findFreeDecoderInput(const QString& id, const DecSourceInfo* source,
                                      bool allowBusy) const;

    // The matrix entries of a kind in list order.
    std::vector<ChannelData*> matrixEntries(ComType kind) const;

    const ChannelList& list_;
    const WallPresence& wall_;
    const MatrixPanels& matrices_;
    const DecoderSources& decoders_;
    const MeetingSources& meetings_;
    const VNCClientLookup& clients_;
    ChannelSearchOptions options_;
};

}  // namespace vx
