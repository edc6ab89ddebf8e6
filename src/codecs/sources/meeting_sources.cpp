/*
 * Carries conference terminal sources between the INI section, the server list, the captions shown
 * and the byte record built for a switch. Loading and saving share one comma-separated layout
 * whose field order must stay the same in both. For sources made from servers, the port field
 * holds the terminal's stream type, and the caption code reads it back that way.
 */
#include "codecs/sources/meeting_sources.h"

#include "codecs/sources/source_texts.h"
#include "foundation/delphi/format_text.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/resource_texts.h"

#include <QUuid>

namespace vx::codecs {
namespace {

const QString kMeetingSection = QStringLiteral("RDV");

// Low byte of each UTF-16 unit, at most `size` - 1 characters.
void putMeetingText(QByteArray& record, int offset, int size, const QString& text) {
    // The last byte of the field is left alone and stays zero from the record's initial fill,
    // which ends the text. A field of 32 takes 31 characters.
    const int n = std::min<int>(int(text.size()), size - 1);
    for (int i = 0; i < n; ++i)
        record[offset + i] = char(text[i].unicode() & 0xFF);
}

}  // namespace

void loadMeetingSources(const EncryptIniFile& ini, RdvSourceMgr& list) {
    list.items.clear();
    const int count = ini.readInteger(kMeetingSection, QStringLiteral("RDVSources.Count"), 0);
    // The stored count is bounded, so -5 reads nothing and 5000 reads 4096 entries.
    for (int i = 0; i < std::clamp(count, 0, 4096); ++i) {
        const QStringList f =
            ini.readString(kMeetingSection, QStringLiteral("RDVSources.") + QString::number(i))
                .split(u',');
        RdvSource s;
        s.name.clear();
        // An entry needs at least seven fields. A shorter or absent one still adds a source with
        // default values, so list positions keep matching the entry numbers.
        if (f.size() > 6) {
            bool ok = false;
            s.name = f[0];
            s.ip = f[1];
            s.port = f[2].toInt(&ok);
            // toInt returns 0 on failure, so the default has to be put back, here and for the two
            // numbers below.
            if (!ok)
                s.port = 1;
            s.type = f[3].toInt(&ok);
            if (!ok)
                s.type = kDecSrcRdv;
            s.protocol = f[4].toInt(&ok);
            if (!ok)
                s.protocol = 2;
            s.termIp = f[5];
            s.idStr = f[6];
        }
        list.items.push_back(s);
    }
}

void saveMeetingSources(EncryptIniFile& ini, const RdvSourceMgr& list) {
    // Clears old entries first; otherwise a list shrinking from 5 to 3 would leave entries 3 and 4
    // in the file.
    ini.eraseSection(kMeetingSection);
    ini.writeInteger(kMeetingSection, QStringLiteral("RDVSources.Count"), int(list.items.size()));
    for (int i = 0; i < int(list.items.size()); ++i) {
        const RdvSource& s = list.items[std::size_t(i)];
        ini.writeString(kMeetingSection, QStringLiteral("RDVSources.") + QString::number(i),
                        QStringList{s.name, s.ip, QString::number(s.port), QString::number(s.type),
                                    QString::number(s.protocol), s.termIp, s.idStr}
                            .join(u','));
    }
}

RdvSourceMgr meetingSourcesFromServers(const std::vector<NetworkServer>& servers) {
    RdvSourceMgr list;
    for (const NetworkServer& server : servers) {
        for (const TermInfo& t : server.terms) {
            // Only stream types below 3 become sources, so one terminal adds a source for each
            // such entry it has.
            if (t.streamType >= 3)
                continue;
            RdvSource s;
            s.name = t.termIP + t.streamTypeName();
            s.ip = server.ip;
            s.port = t.streamType;
            s.type = kDecSrcRdv;
            s.protocol = 2;
            s.termIp = t.termIP;
            // Identifiers are new on each call, so a source from an earlier call cannot be found
            // by its identifier in a later result.
            s.idStr = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
            list.items.push_back(s);
        }
    }
    return list;
}

QString meetingSourceCaption(const RdvSource& source) {
    TermInfo stream;
    stream.termIP = source.termIp;
    stream.streamType = source.port;
    // Rebuilds the name that meetingSourcesFromServers would give. A match means the name was
    // never customised, so the caption is composed from terminal, stream and server; otherwise the
    // source's own name is shown with the server.
    if (source.name == source.termIp + stream.streamTypeName()) {
        return delphiFormat(srcText("SRDVSourceCaption"),
                            {source.termIp, stream.streamTypeCaption(), source.ip});
    }
    return delphiFormat(srcText("SRDVNamedSourceCaption"), {source.name, source.ip});
}

QByteArray meetingSourceRecord(const RdvSource& source, int subChannel) {
    // Fixed 312-byte layout: type at 0, subchannel at 1, server address at 2 to 129, protocol at
    // 130, port at 131 and 132, terminal address at 133 to 164. The rest stays zero.
    QByteArray r(312, '\0');
    r[0] = char(source.type & 0xFF);
    r[1] = char(subChannel & 0xFF);
    putMeetingText(r, 2, 128, source.ip);
    // Stored one lower than in the source, so TCP, 2, is written as 1, and 0 wraps to 255.
    r[130] = char((source.protocol - 1) & 0xFF);
    // Low byte first: port 258 is written as 2, then 1.
    r[131] = char(source.port & 0xFF);
    r[132] = char((source.port >> 8) & 0xFF);
    putMeetingText(r, 133, 32, source.termIp);
    return r;
}

MeetingSwitchCheck checkMeetingSwitch(int subChannel, bool inputIsDecoderII,
                                      bool inputInSingleMode) {
    // The sign decides which flag matters: a positive subchannel looks only at the decoder kind,
    // and subchannel 0 only at single mode.
    if (subChannel < 0)
        return MeetingSwitchCheck::NegativeSubChannel;
    if (subChannel > 0)
        return inputIsDecoderII ? MeetingSwitchCheck::Ok : MeetingSwitchCheck::NeedsDecoderII;
    return inputInSingleMode ? MeetingSwitchCheck::Ok : MeetingSwitchCheck::NotSingleMode;
}

QString meetingSubInputError() {
    return srcText("SRDVSubInputUnsupported");
}

}  // namespace vx::codecs
