#pragma once
// What the channel rules ask of the rest of the main window: which inputs the wall shows,
// the matrix panels' port names and cascade links, and the source catalogues (decoder
// sources, meeting sources, screen-capture clients). Narrow interfaces, so the rules run
// against small fakes in tests.

#include "foundation/config/matrix_link_status.h"
#include "foundation/settings/com_type.h"
#include "main/channels/channel_data.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vx {

// The wall canvases of all four groups.
class WallPresence {
public:
    virtual ~WallPresence() = default;
    // Some window on any canvas shows that channel and sub-channel.
    virtual bool isChannelOnWall(int channel, int subChannel) const = 0;
    // The caption of the first window that shows it; nullopt when none does.
    virtual std::optional<QString> channelWndCaption(int channel, int subChannel) const = 0;
};

// The matrix panels: per matrix kind the input port names and the cascade links.
class MatrixPanels {
public:
    virtual ~MatrixPanels() = default;
    // Input port names, index 0 = port 1.
    virtual QStringList matrixInputNames(ComType kind) const = 0;
    // Cascade links of a kind (link number, the input carried, state).
    virtual QList<MatrixLinkStatus> matrixLinks(ComType kind) const = 0;
    // Both kinds of the pair are in use and the port is the link number of an entry of the
    // link list of the pair's second kind.
    virtual bool isMatrixPortListed(ComType kind, int port) const = 0;
};

// A decoder video source as the channel rules need it.
struct DecSourceInfo {
    QString idStr;
    int quality = 0;  // 0 1080P, 1 720P, 2 D1, 3 CIF
    QString dispName;
    int sourceType = -1;  // the vendor profile's source type number; -1 without a profile
};

// A screen-capture client as the channel rules need it.
struct VNCClientInfo {
    VNCType kind = VNCType::vtVNC;
    QString displayName;
};

// Source type number of a GB28181CS profile.
inline constexpr int kGB28181CSSourceType = 12;

// Lookups in the source catalogues by id text.
class SourceCatalog {
public:
    virtual ~SourceCatalog() = default;
    // The decoder source with that id in the catalogue's active list.
    virtual std::optional<DecSourceInfo> findDecSource(const QString& id) const = 0;
    // The name of the meeting source with that id (ignoring case).
    virtual std::optional<QString> findMeetingSourceName(const QString& id) const = 0;
    // The screen-capture client with that id.
    virtual std::optional<VNCClientInfo> findVNCClient(const QString& id) const = 0;
};

}  // namespace vx
