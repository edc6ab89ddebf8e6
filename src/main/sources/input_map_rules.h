#pragma once
// The rules of the input signal configuration: how a channel's link to a matrix switcher or
// a stream media server reads in the table (input number, name, linked device, port), which
// devices can be chosen, and how an edited row is applied back to the channel.

#include "foundation/settings/com_type.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vx {

class ChannelData;
class ChannelList;

// A stream media server as the table names it.
struct StreamServerName {
    QString name;
    QString ip;
    // The name, or the address when the name is empty.
    QString displayText() const { return name.isEmpty() ? ip : name; }
};

// "无" and "默认矩阵".
QString noLinkText();
QString defaultMatrixText();

// The inputs the table lists: entries with a channel and a linkable signal type, without the
// group entries of eight-way video cards.
QList<ChannelData*> linkableInputs(const ChannelList& list);

// Column 0: "<channel>.<sub-channel>" for a sub-entry or a four- or eight-way S-video input,
// else the channel number.
QString inputChannelText(const ChannelData& entry);
// Column 2: the linked device's text ("无", "默认矩阵", a matrix kind's display name, or the
// server's display text; a server index outside the list reads as "无").
QString linkDeviceText(const ChannelData& entry, const QList<StreamServerName>& servers);
// The device list of a row: "无", "默认矩阵", the display names of the enabled first-level
// matrices (in the order VGA, video, DVI, HDMI, SDI), and for VGA and DVI inputs every
// server.
QStringList linkDeviceChoices(const ChannelData* row, const QList<ComType>& enabledMatrices,
                              const QList<StreamServerName>& servers);

struct InputMapRow {
    QString name;
    QString device;
    int port = 0;
};

// The row as the table shows it at the start.
InputMapRow inputMapRowOf(const ChannelData& entry, const QList<StreamServerName>& servers);

// Applies a row to its channel: the name (stored only when it differs from the default), the
// link by the device text, the port. A device text that names nothing known leaves the
// channel unlinked and is returned, so the caller can show it.
std::optional<QString> applyInputMapRow(ChannelData& entry, const InputMapRow& row,
                                        const QList<StreamServerName>& servers);

}  // namespace vx
