/*
 * Answers codec requests by looking up "MsgType" in a table of handlers, which read or change the
 * one CodecState passed to them. The reply starts with the request's type plus one, and the
 * handler adds its data or a result code, 0 meaning success. Requests are read leniently: absent
 * fields become 0, empty text or empty lists. Stream, OSD and multicast settings are keyed by
 * channel, while window sources are keyed by output and window, with a staged set that goes live
 * on message 134.
 */
#include "codec_messages.h"

#include "foundation/util/base64_variant.h"

#include <QJsonArray>

namespace vx::codecemu {

namespace {

const QString kParam = QStringLiteral("Param");

// A missing or differently typed "Param" gives an empty object, so handlers then work with default
// values instead of failing.
QJsonObject paramObject(const QJsonObject& r) {
    return r.value(kParam).toObject();
}

// A "Param" that is not an array gives an empty one; the loops over it do nothing and a setter
// still answers 0.
QJsonArray paramArray(const QJsonObject& r) {
    return r.value(kParam).toArray();
}

// Only an array yields ids: a bare number gives an empty list. An element that is not a number
// turns into 0, which several handlers take as "the whole output" when it stands alone.
QList<int> ids(const QJsonValue& v) {
    QList<int> out;
    for (const QJsonValue& i : v.toArray())
        out << i.toInt();
    return out;
}

// Puts a bare code where a query would put its data. Handlers return through it to stop at the
// first error.
void result(QJsonObject& reply, int code) {
    reply.insert(kParam, code);
}

// Account messages: the super user must be known and its password right.
int checkSuper(const CodecState& s, const QJsonObject& p) {
    const QString su = decodeString2(p.value(QStringLiteral("SuperUserName")).toString());
    const QString sp = decodeString2(p.value(QStringLiteral("SuperUserPass")).toString());
    const auto it = s.users.find(su);
    // The name must both be the configured super user and still have an account, since the
    // password is compared with the one in that account. An unknown name gives 1604, a wrong
    // password 1602, and 0 lets the caller go on.
    if (su != s.superUser || it == s.users.end())
        return 1604;
    if (it->second != sp)
        return 1602;
    return 0;
}

// Account fields must pass through here before they are compared or stored, because the user map
// holds plain text.
QString coded(const QJsonObject& p, const char* key) {
    return decodeString2(p.value(QLatin1String(key)).toString());
}

// Accepts exactly four dot-separated numbers of 0 to 255. An empty part fails the number
// conversion, so a trailing or doubled dot is refused as well.
bool validIp(const QString& ip) {
    const QStringList parts = ip.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int v = part.toInt(&ok);
        if (!ok || v < 0 || v > 255)
            return false;
    }
    return true;
}

// Merges the entries into the target by "ChnId": a named window has its entry replaced whole, the
// others keep theirs. The object is stored as received, with its "ChnId", so queries can return it
// unchanged.
void setChannels(std::map<int, QJsonObject>& target, const QJsonObject& p) {
    for (const QJsonValue& v : p.value(QStringLiteral("SubParam")).toArray()) {
        const QJsonObject e = v.toObject();
        target[e.value(QStringLiteral("ChnId")).toInt()] = e;
    }
}

// Builds the table from request type to handler. Each lambda is free of captures and works only on
// the state and objects it is given, so one table can serve several emulated codecs.
std::map<int, MessageHandler> makeHandlers() {
    std::map<int, MessageHandler> h;
    h[100] = [](CodecState& s, const QJsonObject&, QJsonObject& r) {
        r.insert(kParam, QJsonObject{{QStringLiteral("DevType"), s.devType},
                                     {QStringLiteral("DevId"), s.devId},
                                     {QStringLiteral("Version"), s.version}});
    };
    h[102] = [](CodecState& s, const QJsonObject&, QJsonObject& r) {
        s.restart();
        result(r, 0);
    };
    // Restores the defaults but carries over the address, the reboot and upgrade counts and the
    // silence time. These are saved first because the assignment overwrites the whole state. The
    // silence time must be back before restart(), which works out the end of the silence from it;
    // the restart itself then adds one to the kept reboot count.
    h[124] = [](CodecState& s, const QJsonObject&, QJsonObject& r) {
        const QString ip = s.ip;
        const int reboots = s.rebootCount;
        const int silence = s.rebootSilenceMs;
        const int upgrades = s.upgradeCount;
        s = CodecState::withDefaults(ip);
        s.rebootCount = reboots;
        s.rebootSilenceMs = silence;
        s.upgradeCount = upgrades;
        s.restart();
        result(r, 0);
    };
    h[146] = [](CodecState& s, const QJsonObject&, QJsonObject& r) {
        r.insert(kParam, QJsonObject{{QStringLiteral("Prefer"), s.prefer}});
    };
    h[148] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        s.prefer = paramObject(q).value(QStringLiteral("Prefer")).toInt();
        result(r, 0);
    };
    h[186] = [](CodecState& s, const QJsonObject&, QJsonObject& r) {
        r.insert(kParam, QJsonObject{{QStringLiteral("VideoBackColor"), s.backColor}});
    };
    h[188] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        const QJsonValue c = paramObject(q).value(QStringLiteral("VideoBackColor"));
        // The colour has to be a JSON number; anything else is answered with 1000 and the old
        // colour stays.
        if (!c.isDouble())
            return result(r, 1000);
        s.backColor = static_cast<qint64>(c.toDouble());
        result(r, 0);
    };
    // Filters the log first and cuts the page afterwards, so "TotalCnt" tells the client how many
    // records match, not how many it received. With the 45 default records, no filter, StartIndex
    // 40 and QueryCnt 10, the page holds 5 records and "TotalCnt" is 45.
    h[140] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        const QJsonObject p = paramObject(q);
        const int type = p.value(QStringLiteral("LogType")).toInt();
        const qint64 from = static_cast<qint64>(p.value(QStringLiteral("StartTime")).toDouble());
        const qint64 to = static_cast<qint64>(p.value(QStringLiteral("EndTime")).toDouble());
        const int start = p.value(QStringLiteral("StartIndex")).toInt();
        const int count = p.value(QStringLiteral("QueryCnt")).toInt();
        QJsonArray matching;
        for (const QJsonValue& v : s.logs) {
            const QJsonObject e = v.toObject();
            const qint64 t = static_cast<qint64>(e.value(QStringLiteral("LogTime")).toDouble());
            // The type is a mask of the log kinds asked for; 0 asks for all of them.
            if ((type <= 0 || (e.value(QStringLiteral("LogType")).toInt() & type) != 0) &&
                t >= from && (to <= 0 || t <= to))
                matching.append(e);
        }
        QJsonArray page;
        // StartIndex counts from 0 within the matches. A start past the last match, or a count of
        // 0, gives an empty page with the total still filled in.
        for (int i = start; i < matching.size() && page.size() < count; ++i)
            page.append(matching.at(i));
        r.insert(kParam, QJsonObject{{QStringLiteral("TotalCnt"), matching.size()},
                                     {QStringLiteral("Logs"), page}});
    };
    // Reports one network interface, as an array because the setter 118 takes an array too.
    h[116] = [](CodecState& s, const QJsonObject&, QJsonObject& r) {
        r.insert(kParam, QJsonArray{QJsonObject{{QStringLiteral("EthId"), 0},
                                                {QStringLiteral("IP"), s.ip},
                                                {QStringLiteral("SubNetMask"), s.subNetMask},
                                                {QStringLiteral("GateWay"), s.gateWay},
                                                {QStringLiteral("Mac"), s.mac}}});
    };
    h[118] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        // There is a single set of address fields, so with several entries the last one wins. A
        // bad address ends the message with 1403, while entries before it have already been
        // applied.
        for (const QJsonValue& v : paramArray(q)) {
            const QJsonObject e = v.toObject();
            const QString ip = e.value(QStringLiteral("IP")).toString();
            if (!validIp(ip))
                return result(r, 1403);
            // The address is kept in the state; the emulator keeps listening where it is.
            s.ip = ip;
            // Only the address is checked; mask, gateway and MAC are stored as given, and a field
            // left out becomes empty.
            s.subNetMask = e.value(QStringLiteral("SubNetMask")).toString();
            s.gateWay = e.value(QStringLiteral("GateWay")).toString();
            s.mac = e.value(QStringLiteral("Mac")).toString();
        }
        result(r, 0);
    };
    h[136] = [](CodecState& s, const QJsonObject&, QJsonObject& r) {
        r.insert(kParam, QJsonObject{{QStringLiteral("FirstDns"), s.firstDns},
                                     {QStringLiteral("SecondDns"), s.secondDns}});
    };
    h[138] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        // Both servers are overwritten each time, so a request naming just one of them empties the
        // other.
        s.firstDns = paramObject(q).value(QStringLiteral("FirstDns")).toString();
        s.secondDns = paramObject(q).value(QStringLiteral("SecondDns")).toString();
        result(r, 0);
    };
    h[198] = [](CodecState& s, const QJsonObject&, QJsonObject& r) {
        QJsonArray list;
        for (const auto& [ip, mask] : s.multiIps)
            list.append(QJsonObject{{QStringLiteral("IP"), ip}, {QStringLiteral("SubMask"), mask}});
        r.insert(kParam, QJsonObject{{QStringLiteral("MultiIpListCnt"), list.size()},
                                     {QStringLiteral("MultiIpList"), list}});
    };
    // Appends to the list without looking for duplicates, so sending the same pair twice stores it
    // twice.
    h[200] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        for (const QJsonValue& v : paramArray(q)) {
            const QJsonObject e = v.toObject();
            s.multiIps.append({e.value(QStringLiteral("IP")).toString(),
                               e.value(QStringLiteral("SubMask")).toString()});
        }
        result(r, 0);
    };
    // Changes existing pairs. An entry is matched on both the old address and the old mask, and
    // each stored pair that matches is replaced. The first item without a match ends the message
    // with 1400; changes made by earlier items remain.
    h[202] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        for (const QJsonValue& v : paramArray(q)) {
            const QJsonObject e = v.toObject();
            bool found = false;
            for (auto& entry : s.multiIps) {
                if (entry.first == e.value(QStringLiteral("OriginalIp")).toString() &&
                    entry.second == e.value(QStringLiteral("SubMask")).toString()) {
                    entry = {e.value(QStringLiteral("DestIp")).toString(),
                             e.value(QStringLiteral("DestSubMask")).toString()};
                    found = true;
                }
            }
            if (!found)
                return result(r, 1400);
        }
        result(r, 0);
    };
    // Removes by address alone, whatever the mask, and takes out duplicates together. An address
    // that is not in the list is not an error.
    h[204] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        for (const QJsonValue& v : paramArray(q)) {
            const QJsonObject e = v.toObject();
            s.multiIps.removeIf([&](const std::pair<QString, QString>& entry) {
                return entry.first == e.value(QStringLiteral("IP")).toString();
            });
        }
        result(r, 0);
    };
    h[170] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        const QJsonObject p = paramObject(q);
        if (const int c = checkSuper(s, p))
            return result(r, c);
        const QString user = coded(p, "UserName");
        if (user.isEmpty())
            return result(r, 1601);
        // Adding a name that already exists replaces its password.
        s.users[user] = coded(p, "UserPass");
        result(r, 0);
    };
    h[172] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        const QJsonObject p = paramObject(q);
        if (const int c = checkSuper(s, p))
            return result(r, c);
        // The erase count doubles as the existence check: 0 removed means there was no such
        // account, answered with 1603.
        if (s.users.erase(coded(p, "UserName")) == 0)
            return result(r, 1603);
        result(r, 0);
    };
    // Three checks come before the change: the super user's credentials, then that the account
    // exists (1603), then that the account's current password is right (1602). The password is
    // replaced only after all of them pass.
    h[174] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        const QJsonObject p = paramObject(q);
        if (const int c = checkSuper(s, p))
            return result(r, c);
        const auto it = s.users.find(coded(p, "UserName"));
        if (it == s.users.end())
            return result(r, 1603);
        if (it->second != coded(p, "UserPass"))
            return result(r, 1602);
        it->second = coded(p, "NewUserPass");
        result(r, 0);
    };
    h[176] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        if (const int c = checkSuper(s, paramObject(q)))
            return result(r, c);
        QJsonArray list;
        for (const auto& [user, pass] : s.users) {
            // Names and passwords are coded again for the wire, the reverse of what the account
            // setters do on arrival.
            list.append(QJsonObject{{QStringLiteral("UserName"), encodeString2(user)},
                                    {QStringLiteral("UserPass"), encodeString2(pass)}});
        }
        r.insert(kParam, list);
    };
    // Takes one stream id and a list of channels. Channels without stored settings are left out,
    // so the answer can be shorter than the list asked for. Settings stored by 110 carry no
    // "ChnId", so the order of the answer follows the order of the request.
    h[108] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        const QJsonObject p = paramObject(q);
        const int stream = p.value(QStringLiteral("StreamId")).toInt();
        QJsonArray list;
        for (int chn : ids(p.value(QStringLiteral("ChnId")))) {
            const auto it = s.videoParams.find({chn, stream});
            if (it != s.videoParams.end())
                list.append(it->second);
        }
        r.insert(kParam, list);
    };
    // Judges the entries one by one: a refused entry adds an error, while the others are still
    // stored. For two entries with frame rates 25 and 60 and a limit of 30, the first is stored
    // and the answer is "Param" -1 with "ErrorNo" [1801].
    h[110] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        QJsonArray errors;
        for (const QJsonValue& v : paramArray(q)) {
            QJsonObject e = v.toObject();
            const int chn = e.value(QStringLiteral("ChnId")).toInt();
            const int stream = e.value(QStringLiteral("StreamId")).toInt();
            auto& stored = s.videoParams[{chn, stream}];
            // The limit comes from the stored settings, or is 30 when they have none. Writing it
            // back into the new entry below keeps a client from raising its own limit through
            // "MaxFrameRate".
            const int maxRate = stored.value(QStringLiteral("MaxFrameRate")).toInt(30);
            if (e.value(QStringLiteral("FrameRate")).toInt() > maxRate) {
                errors.append(1801);
                continue;
            }
            e.remove(QStringLiteral("ChnId"));
            e.insert(QStringLiteral("MaxFrameRate"), maxRate);
            // The new entry replaces the old settings whole, so fields the request leaves out are
            // gone afterwards.
            stored = e;
        }
        if (!errors.isEmpty()) {
            result(r, -1);
            r.insert(QStringLiteral("ErrorNo"), errors);
            return;
        }
        result(r, 0);
    };
    h[154] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        QJsonArray list;
        for (int chn : ids(paramObject(q).value(QStringLiteral("ChnId")))) {
            const auto it = s.osd.find(chn);
            if (it != s.osd.end())
                list.append(it->second);
        }
        r.insert(kParam, list);
    };
    // Replaces a channel's OSD settings whole. The channel is already the map key, so it is taken
    // out of the stored object, which keeps the same shape as the defaults.
    h[156] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        for (const QJsonValue& v : paramArray(q)) {
            QJsonObject e = v.toObject();
            const int chn = e.value(QStringLiteral("ChnId")).toInt();
            e.remove(QStringLiteral("ChnId"));
            s.osd[chn] = e;
        }
        result(r, 0);
    };
    // Looks up one stream for several channels, skipping pairs that have no multicast settings.
    h[244] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        const QJsonObject p = paramObject(q);
        const int stream = p.value(QStringLiteral("StreamId")).toInt();
        QJsonArray list;
        for (int chn : ids(p.value(QStringLiteral("ChnId")))) {
            const auto it = s.multiCast.find({chn, stream});
            if (it != s.multiCast.end())
                list.append(it->second);
        }
        r.insert(kParam, list);
    };
    h[246] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        for (const QJsonValue& v : paramArray(q)) {
            const QJsonObject e = v.toObject();
            const int chn = e.value(QStringLiteral("ChnId")).toInt();
            const int stream = e.value(QStringLiteral("StreamId")).toInt();
            QJsonObject& stored = s.multiCast[{chn, stream}];
            stored.insert(QStringLiteral("StreamId"), stream);
            stored.insert(QStringLiteral("Enable"), e.value(QStringLiteral("Enable")).toInt());
            // Unlike the video settings, these are merged: a request with only "Enable" switches
            // the stream and keeps its address and port. The port is taken only along with an
            // address, so a "Port" sent alone is ignored.
            if (e.contains(QStringLiteral("MultiCastAddr"))) {
                stored.insert(QStringLiteral("MultiCastAddr"),
                              e.value(QStringLiteral("MultiCastAddr")));
                stored.insert(QStringLiteral("Port"), e.value(QStringLiteral("Port")));
            }
        }
        result(r, 0);
    };
    // Lists the preview mode of the asked outputs, leaving out those that have none stored.
    h[112] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        QJsonArray list;
        for (int hdmi : ids(paramObject(q).value(QStringLiteral("HdmiId")))) {
            const auto it = s.previewMode.find(hdmi);
            if (it != s.previewMode.end())
                list.append(QJsonObject{{QStringLiteral("HdmiId"), hdmi},
                                        {QStringLiteral("PreviewMode"), it->second}});
        }
        r.insert(kParam, list);
    };
    h[114] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        for (const QJsonValue& v : paramArray(q)) {
            const QJsonObject e = v.toObject();
            const int mode = e.value(QStringLiteral("PreviewMode")).toInt();
            // The mode is also the number of windows that message 228 lists for the output, so
            // other values are refused with 1000. Entries ahead of the refused one keep their new
            // mode.
            if (mode != 1 && mode != 4 && mode != 9 && mode != 16)
                return result(r, 1000);
            s.previewMode[e.value(QStringLiteral("HdmiId")).toInt()] = mode;
        }
        result(r, 0);
    };
    // Returns the live entries only; what 132 has staged does not show here before 134 has run.
    h[126] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        const QJsonObject p = paramObject(q);
        const auto& outs = s.channels[p.value(QStringLiteral("HdmiId")).toInt()];
        QJsonArray list;
        const QList<int> asked = ids(p.value(QStringLiteral("ChnId")));
        if (asked == QList<int>{0}) {
            // Pane 0 is the whole output: every pane that has a source.
            for (const auto& [chn, entry] : outs)
                list.append(entry);
        }
        for (int chn : asked) {
            const auto it = outs.find(chn);
            if (it != outs.end())
                list.append(it->second);
        }
        r.insert(kParam, list);
    };
    // Sets window sources directly in the live set, without the staging that 132 and 134 use.
    h[128] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        const QJsonObject p = paramObject(q);
        setChannels(s.channels[p.value(QStringLiteral("HdmiId")).toInt()], p);
        result(r, 0);
    };
    // Stages window sources: they are held apart from the live ones until 134 applies them.
    // Staging the same window again replaces its staged entry.
    h[132] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        const QJsonObject p = paramObject(q);
        setChannels(s.preConnected[p.value(QStringLiteral("HdmiId")).toInt()], p);
        result(r, 0);
    };
    // Makes the staged entries live, over all outputs at once. Windows with no staged entry keep
    // their source. Clearing the staged set afterwards keeps a second call from applying old
    // entries again, though each call is counted even when nothing was staged.
    h[134] = [](CodecState& s, const QJsonObject&, QJsonObject& r) {
        for (auto& [hdmi, windows] : s.preConnected) {
            for (auto& [chn, entry] : windows)
                s.channels[hdmi][chn] = entry;
        }
        s.preConnected.clear();
        ++s.applyCount;
        result(r, 0);
    };
    // Reports decoding figures derived from "ChnEnable" alone: an enabled window counts as 1920 by
    // 1080 at 25 frames, any other as zeros. With windows 1 and 3 enabled, a request for window 0
    // lists windows 1 to 4 and gives 2 for both "TotalCur" and "TotalSet".
    h[210] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        const QJsonObject p = paramObject(q);
        const int hdmi = p.value(QStringLiteral("HdmiId")).toInt();
        QList<int> chns = ids(p.value(QStringLiteral("ChnId")));
        if (chns == QList<int>{0})
            chns = {1, 2, 3, 4};
        QJsonArray list;
        int cur = 0;
        for (int chn : chns) {
            const bool on = s.channels[hdmi][chn].value(QStringLiteral("ChnEnable")).toInt() == 1;
            cur += on ? 1 : 0;
            list.append(QJsonObject{{QStringLiteral("ChnId"), chn},
                                    {QStringLiteral("Width"), on ? 1920 : 0},
                                    {QStringLiteral("Height"), on ? 1080 : 0},
                                    {QStringLiteral("FrameRate"), on ? 25 : 0},
                                    {QStringLiteral("Set"), on ? 1 : 0},
                                    {QStringLiteral("Cur"), on ? 1 : 0}});
        }
        // This answer is nested one level deeper than the rest: the outer key is "Params", and the
        // list sits under "Param" inside it.
        r.insert(QStringLiteral("Params"), QJsonObject{{QStringLiteral("Total"), s.decodeTotal},
                                                       {QStringLiteral("TotalCur"), cur},
                                                       {QStringLiteral("TotalSet"), cur},
                                                       {QStringLiteral("Result"), 0},
                                                       {QStringLiteral("Param"), list}});
    };
    h[212] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        const QJsonObject p = paramObject(q);
        const int hdmi = p.value(QStringLiteral("HdmiId")).toInt();
        QList<int> chns = ids(p.value(QStringLiteral("ChnId")));
        // Window 0 stands for the windows that have an entry on this output, not for a fixed range
        // of four as in 210.
        if (chns == QList<int>{0}) {
            chns.clear();
            for (const auto& [chn, entry] : s.channels[hdmi])
                chns << chn;
        }
        QJsonArray list;
        for (int chn : chns) {
            const bool on = s.channels[hdmi][chn].value(QStringLiteral("ChnEnable")).toInt() == 1;
            list.append(
                QJsonObject{{QStringLiteral("ChnId"), chn}, {QStringLiteral("State"), on ? 1 : 0}});
        }
        r.insert(kParam, list);
    };
    // Drops the live windows of one output. Its staged entries, preview mode and window
    // preferences stay, so a later 134 can fill the output again.
    h[226] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        s.channels.erase(paramObject(q).value(QStringLiteral("HdmiId")).toInt());
        result(r, 0);
    };
    h[228] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        const QJsonObject p = paramObject(q);
        const int hdmi = p.value(QStringLiteral("HdmiId")).toInt();
        QJsonArray list;
        QList<int> chnIds = ids(p.value(QStringLiteral("ChnId")));
        // Window 0 names the whole output: every window of its preview mode.
        if (chnIds == QList<int>{0}) {
            const auto mode = s.previewMode.find(hdmi);
            chnIds.clear();
            // An output in mode 4 lists windows 1 to 4; an output without a stored mode counts as
            // having one window.
            for (int w = 1; w <= (mode == s.previewMode.end() ? 1 : mode->second); ++w)
                chnIds << w;
        }
        for (int chn : chnIds) {
            const auto it = s.channelPrefer.find({hdmi, chn});
            list.append(QJsonObject{
                {QStringLiteral("ChnId"), chn},
                {QStringLiteral("Prefer"), it == s.channelPrefer.end() ? 0 : it->second}});
        }
        r.insert(kParam, list);
    };
    // Stores one preference per window, keyed by output and window together, so window 1 of two
    // outputs can differ.
    h[230] = [](CodecState& s, const QJsonObject& q, QJsonObject& r) {
        const QJsonObject p = paramObject(q);
        const int hdmi = p.value(QStringLiteral("HdmiId")).toInt();
        for (const QJsonValue& v : p.value(QStringLiteral("SubParam")).toArray()) {
            const QJsonObject e = v.toObject();
            s.channelPrefer[{hdmi, e.value(QStringLiteral("ChnId")).toInt()}] =
                e.value(QStringLiteral("Prefer")).toInt();
        }
        result(r, 0);
    };
    return h;
}

}  // namespace

// The table is built on the first call and shared from then on; it is constant, so callers can
// keep the reference.
const std::map<int, MessageHandler>& messageHandlers() {
    static const std::map<int, MessageHandler> handlers = makeHandlers();
    return handlers;
}

// Starts the reply with the request's type plus one, so 100 is answered as 101. A request without
// a numeric "MsgType" counts as -1, finds no handler and gets type 0 with code 1001, as an unknown
// type gets its own type plus one with that code.
QJsonObject answerRequest(CodecState& state, const QJsonObject& request) {
    const int type = request.value(QStringLiteral("MsgType")).toInt(-1);
    QJsonObject reply{{QStringLiteral("MsgType"), type + 1}};
    const auto& handlers = messageHandlers();
    const auto it = handlers.find(type);
    if (it == handlers.end())
        reply.insert(kParam, 1001);
    else
        it->second(state, request, reply);
    return reply;
}

}  // namespace vx::codecemu
