/*
 * Turns logo and base map operations into text frames for the controller and its replies into
 * results. Simple writes are handed to queueFrame, and the flag reads go through keywordExchange.
 * The picture upload and the base map exchanges take an ExclusiveSession first and hold it until
 * they return, because they send and then read the link themselves.
 */
#include "foundation/device/logo_commands.h"

#include "foundation/device/blocking_read.h"

namespace vx {

namespace {

// Adds three fields, lowest byte first: a converted value of 0x336699 gives 153, 102, 51.
void addRgb(FrameBuilder& b, TColor color) {
    const TColor rgb = colorToRgb(color);
    b.add(rgb & 0xFF).add((rgb >> 8) & 0xFF).add((rgb >> 16) & 0xFF);
}

}  // namespace

int LogoCommands::writeLogoEnable(bool on) {
    return queueFrame(ch_, FrameBuilder(u"wlog").add(on ? 1 : 0), 2000);
}

int LogoCommands::readLogoEnable(bool& on) {
    const std::optional<QByteArray> reply =
        keywordExchange(ch_, FrameBuilder(u"rlog").build(), "rlog", 1000);
    const int result = replyResult(reply);
    // A positive result alone does not mean `on` was set: with another word or no second field it
    // keeps the caller's value. Fields count from 1, the word being the first.
    if (result > 0) {
        const ReplyFields f(*reply);
        if (f.wordIs(u"RLOG") && f.has(2))
            on = f.text(2) == u"1";
    }
    return result;
}

int LogoCommands::writeChannelLogo(const ChannelLogo& logo) {
    FrameBuilder b(u"wpcd");
    b.add(logo.channel).add(logo.subChannel).add(logo.x).add(logo.y);
    addRgb(b, logo.foreColor);
    addRgb(b, logo.backColor);
    b.add(logo.useBackColor ? 1 : 0);
    return queueFrame(ch_, b, 2000);
}

int LogoCommands::showChannelLogo(int channel, int subChannel, bool show) {
    return queueFrame(ch_, FrameBuilder(u"spis").add(channel).add(subChannel).add(show ? 1 : 0),
                      2000);
}

int LogoCommands::readChannelLogo(int channel, int subChannel, bool& shown) {
    const std::optional<QByteArray> reply = keywordExchange(
        ch_, FrameBuilder(u"rpis").add(channel).add(subChannel).build(), "rpis", 1000);
    // Tested before the prefix, which a bare reply fails too: in the other order it would come out
    // as -1 and not as -2.
    if (reply && isBareErrOrOk(*reply))
        return -2;
    if (!reply || !reply->toLower().startsWith("rpis,"))
        return -1;
    // Position 5 is the character right after "rpis,"; a reply that ends at the comma counts as
    // not shown.
    shown = reply->size() > 5 && reply->at(5) == '1';
    return 0;
}

// Probes channel 1, sub-channel 0: only a well-formed reply counts, whether the logo is shown does
// not matter.
bool LogoCommands::hasChannelLogo() {
    bool shown = false;
    return readChannelLogo(1, 0, shown) == 0;
}

int LogoCommands::uploadChannelLogo(QByteArrayView data) {
    // Empty data passes this test, sends no page and returns 0.
    if (data.size() % kLogoPageBytes != 0)
        return -1;
    ch_.waitIdle(0);
    ExclusiveSession session(ch_, true, kLinkWaitMs);
    if (!session)
        return -1;
    const qsizetype pages = data.size() / kLogoPageBytes;
    // Pages are numbered from 1, so the offset uses p - 1: 384 bytes make 3 pages, page 2 starts
    // at byte 128, and progress goes 33, 66, 100.
    for (qsizetype p = 1; p <= pages; ++p) {
        const QByteArrayView page = data.sliced((p - 1) * kLogoPageBytes, kLogoPageBytes);
        const std::optional<QByteArray> frame =
            FrameBuilder(u"wpid")
                .add(p)
                .addText(QString::fromLatin1(page.toByteArray().toHex().toUpper()))
                .build();
        // A failure ends the upload at once; pages confirmed before it have already gone to the
        // controller.
        if (!frame || !ch_.sendToController(*frame))
            return -1;
        if (ch_.waitReplyOf("wpid", 1000).isEmpty())
            return -1;
        ch_.reportProgress(int(p * 100 / pages));
    }
    return 0;
}

int LogoCommands::writeBaseMaps(const QStringList& list) {
    for (const QString& item : list) {
        if (!isSafeFrameText(item))
            return -1;
    }
    const std::optional<QByteArray> frame = FrameBuilder(u"SBMS").addList(list.join(u',')).build();
    if (!frame)
        return -1;
    ExclusiveSession session(ch_, true, kLinkWaitMs);
    if (!session || !ch_.sendToController(*frame))
        return -1;
    // Stays -1 unless the exact line "SBMS,OK" comes, so an error line and a wait that runs out
    // give the same result.
    int result = -1;
    readLinesWithIdleLimit(
        ch_.linkClock(), controllerLines(ch_), 1000, 10000, [&](const QByteArray& line) {
            if (isErrLine(line))
                return LineStep::Stop;
            if (line == "SBMS,OK") {
                result = 0;
                return LineStep::Stop;
            }
            return ReplyFields(line).wordIs(u"SBMS") ? LineStep::Continue : LineStep::Ignore;
        });
    return result;
}

std::optional<QStringList> LogoCommands::readValueLine(QStringView word) {
    ExclusiveSession session(ch_, true, kLinkWaitMs);
    const std::optional<QByteArray> frame = FrameBuilder(word).build();
    if (!session || !frame || !ch_.sendToController(*frame))
        return std::nullopt;
    const std::optional<QByteArray> line = ch_.readControllerLine(2000);
    if (!line || isErrLine(*line))
        return std::nullopt;
    QStringList values = ReplyFields(*line).all();
    // The first field is the reply's word, not a value; the check is needed because removeFirst
    // must not run on an empty list.
    if (!values.isEmpty())
        values.removeFirst();
    // Read while the session is still held and then dropped, so that it is not left for the next
    // command to take as its reply.
    ch_.readControllerLine(2000);  // the closing line
    return values;
}

// A reply with the word alone gives 0, no reply gives -1; hasBaseMaps takes both as no.
int LogoCommands::readBaseMapList(QStringList& list) {
    const std::optional<QStringList> values = readValueLine(u"RBML");
    if (!values)
        return -1;
    list = *values;
    return int(list.size());
}

int LogoCommands::readBaseMaps(QStringList& list) {
    const std::optional<QStringList> values = readValueLine(u"RBMS");
    if (!values || values->isEmpty())
        return -1;
    list = *values;
    // `list` holds all values even when the last triple is incomplete: 7 values return 1.
    return int(list.size() % 3);
}

bool LogoCommands::hasBaseMaps() {
    QStringList list;
    return readBaseMapList(list) > 0;
}

}  // namespace vx
