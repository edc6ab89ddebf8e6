#pragma once
// Meeting sources: video-conference terminal streams that media servers on the network
// offer, kept in section "RDV" of Config/Config.ini and put on a decoder input as a 312-byte
// record through the controller.

#include "codecs/media/network_server.h"
#include "codecs/sources/dec_source.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace vx {
class EncryptIniFile;
}

namespace vx::codecs {

// "RDVSources.Count" and one "RDVSources.<i>" line per source (the seven fields joined by
// ","). Lines with fewer than seven fields give empty sources (they are still listed).
void loadMeetingSources(const EncryptIniFile& ini, RdvSourceMgr& list);
// Erases the section and writes the list.
void saveMeetingSources(EncryptIniFile& ini, const RdvSourceMgr& list);
// One source per main or sub stream of every terminal of every server, in order (audio
// streams are left out), each with a new id.
RdvSourceMgr meetingSourcesFromServers(const std::vector<NetworkServer>& servers);

// A source as the video-conference list shows it, in the current language: the terminal,
// its stream and the server that offers it ("10.1.1.9 Main stream (server 10.1.1.2)"); a
// stored name of another form is shown as it is, with its server.
QString meetingSourceCaption(const RdvSource& source);

// The record the input card takes: type, sub-channel, server address (127 characters at
// most), protocol - 1, the stream index (16 bits, little-endian) and the terminal address
// (31 at most), zero-filled to 312 bytes.
QByteArray meetingSourceRecord(const RdvSource& source, int subChannel);

enum class MeetingSwitchCheck {
    Ok,
    NeedsDecoderII,      // a sub-input of an input that is not DECODERII: said to the operator
    NotSingleMode,       // the main input of a split decoder: refused without a message
    NegativeSubChannel,  // refused
};
MeetingSwitchCheck checkMeetingSwitch(int subChannel, bool inputIsDecoderII,
                                      bool inputInSingleMode);
// "该输入通道不支持该分辨率的视频。如需显示高清视频，请切换到单路模式下再重试。"
QString meetingSubInputError();

}  // namespace vx::codecs
