/*
 * Sends the scene commands of a wall group and reads their answers. callScene and saveScene only
 * queue a frame, and saveSceneWait takes the link and waits for one keyword reply. The remaining
 * commands go through readUntilClosing, which holds an exclusive session until the closing line,
 * an ERR line, a full line list or the end of the wait.
 */
#include "foundation/device/scene_commands.h"

#include "foundation/device/blocking_read.h"
#include "foundation/link/scene_name_coding.h"

namespace vx {

// Only calling a scene and the two scene reads choose their word by controller; the other commands
// use one word for both.
QByteArray SceneCommands::word(const char* plain, const char* oem) const {
    return QByteArray(ch_.isBrenholt() ? oem : plain);
}

int SceneCommands::callScene(int group, int scene) {
    return queueFrame(
        ch_, FrameBuilder(QString::fromLatin1(word("call", "dycj"))).add(scene).groupSuffix(group),
        2000);
}

int SceneCommands::saveScene(int group, int scene) {
    return queueFrame(ch_, FrameBuilder(u"save").add(scene).groupSuffix(group), 2000);
}

int SceneCommands::saveSceneWait(int group, int scene) {
    if (ch_.offlineMode())
        return 0;
    bool taken = false;
    // Stops at the first success, so that the single endExclusive below matches a single
    // beginExclusive.
    for (int i = 0; i < 4 && !taken; ++i)
        taken = ch_.beginExclusive(true, 5000);
    if (!taken)
        return -1;
    // Made only once the link is held, so every return from here on gives it back, also when the
    // frame cannot be built or sent.
    struct Release {
        ControllerChannel& ch;
        ~Release() { ch.endExclusive(); }
    } release{ch_};
    const std::optional<QByteArray> frame =
        FrameBuilder(u"save").add(scene).groupSuffix(group).build();
    if (!frame || !ch_.sendToController(*frame))
        return -1;
    const QByteArray reply = ch_.waitReplyOf("save", 3000);
    if (reply == "OK")
        return 0;
    if (reply == "ERR")
        return -2;
    return -1;
}

int SceneCommands::readUntilClosing(const QByteArray& frame, const QByteArray& w, int linkWaitMs,
                                    LineKeep keep, int errResult, QStringList* lines,
                                    bool* errSeen) {
    // Cleared before the link is tried, so a busy link is not reported with an earlier call's
    // refusal.
    if (errSeen)
        *errSeen = false;
    ExclusiveSession session(ch_, true, linkWaitMs);
    if (!session || !ch_.sendToController(frame))
        return -1;
    // Compared in exact case below, so callers pass the word in upper case even where the frame is
    // sent with a lower-case one, as with "sdel" and "SDEL".
    QByteArray closing = w;
    closing += ",OK";
    int result = -1;
    readLinesWithIdleLimit(
        ch_.linkClock(), controllerLines(ch_), 1000, 3000,
        [&](const QByteArray& line) {
            if (isErrLine(line)) {
                // A refusal ends the read: nothing that follows is read.
                if (errSeen)
                    *errSeen = true;
                result = errResult;
                return LineStep::Stop;
            }
            const bool own = ReplyFields(line).wordIs(QString::fromLatin1(w));
            // Runs before the closing test, so the closing line is kept and counted too. Starting
            // from an empty list, 1023 lines and the closing one fit; after 1024 lines the closing
            // one finds the list full and the result stays -1.
            if (keep == LineKeep::Word && lines && own) {
                if (lines->size() >= kMaxLines)
                    return LineStep::Stop;  // more lines than a wall has windows
                lines->append(QString::fromLatin1(line));
            }
            if (line == closing) {
                result = 0;
                return LineStep::Stop;
            }
            return own ? LineStep::Continue : LineStep::Ignore;
        },
        ch_.isDevMode());
    return result;
}

int SceneCommands::readSceneFromDevice(int group, int scene, QStringList& lines, bool* refused) {
    // This is callScene's word in upper case and the rest of the frame is built alike, so the
    // letter case has to be kept.
    const QByteArray w = word("CALL", "DYCJ");
    const std::optional<QByteArray> frame =
        FrameBuilder(QString::fromLatin1(w)).add(scene).groupSuffix(group).build();
    bool errSeen = false;
    const int result =
        frame ? readUntilClosing(*frame, w, kLinkWaitMs, LineKeep::Word, -1, &lines, &errSeen) : -1;
    // Tells an ERR from a busy link or silence, which return the same -1.
    if (refused)
        *refused = result != 0 && errSeen;
    return result;
}

int SceneCommands::readSceneFromDevice2(int group, int scene, QStringList& lines) {
    const QByteArray w = word("CAL2", "DYCJ2");
    const std::optional<QByteArray> frame =
        FrameBuilder(QString::fromLatin1(w)).add(scene).groupSuffix(group).build();
    return frame ? readUntilClosing(*frame, w, 3000, LineKeep::Word, -2, &lines) : -1;
}

// Probes by reading scene 255 of group 0. False also covers a busy link or a controller that
// stayed silent, not just a refusal.
bool SceneCommands::hasSceneFormat2() {
    QStringList lines;
    return readSceneFromDevice2(0, 255, lines) == 0;
}

int SceneCommands::readSceneList(int group, QStringList& lines) {
    const std::optional<QByteArray> frame = FrameBuilder(u"RLST").groupSuffix(group).build();
    return frame ? readUntilClosing(*frame, "RLST", kLinkWaitMs, LineKeep::Word, -1, &lines) : -1;
}

int SceneCommands::deleteScene(int scene, int group) {
    const std::optional<QByteArray> frame =
        FrameBuilder(u"sdel").add(scene).groupSuffix(group).build();
    return frame ? readUntilClosing(*frame, "SDEL", kLinkWaitMs, LineKeep::None, -1, nullptr) : -1;
}

int SceneCommands::renameScene(int scene, int group, const QString& name) {
    const std::optional<QByteArray> frame =
        FrameBuilder(u"sren").add(scene).addText(urlEncodeUTF8(name)).groupSuffix(group).build();
    return frame ? readUntilClosing(*frame, "SREN", kLinkWaitMs, LineKeep::None, -1, nullptr) : -1;
}

}  // namespace vx
