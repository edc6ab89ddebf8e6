#pragma once
// The wall controller's own numbered scenes: call, save, read back, list, rename and
// delete. Every frame ends with the wall group suffix. Read-back lines are kept as they
// came; a read that brings more lines than any wall has windows fails.

#include <QString>
#include <QStringList>

namespace vx {

class ControllerChannel;

class SceneCommands {
public:
    static constexpr int kMaxLines = 1024;

    explicit SceneCommands(ControllerChannel& channel) : ch_(channel) {}

    int callScene(int group, int scene);
    int saveScene(int group, int scene);
    // 0 on "save,OK" (at once, sending nothing, when offline), -2 on "ERR", -1 otherwise.
    int saveSceneWait(int group, int scene);
    // 0 with the window lines and the closing line; -1 on failure. An "ERR" ends the read at
    // once (nothing more is read); `refused`, when given, tells whether one came.
    int readSceneFromDevice(int group, int scene, QStringList& lines, bool* refused = nullptr);
    // As readSceneFromDevice in the second format; -2 when the controller refuses.
    int readSceneFromDevice2(int group, int scene, QStringList& lines);
    bool hasSceneFormat2();
    int readSceneList(int group, QStringList& lines);
    int deleteScene(int scene, int group);
    int renameScene(int scene, int group, const QString& name);

private:
    enum class LineKeep { Word, None };
    int readUntilClosing(const QByteArray& frame, const QByteArray& word, int linkWaitMs,
                         LineKeep keep, int errResult, QStringList* lines,
                         bool* errSeen = nullptr);
    QByteArray word(const char* plain, const char* oem) const;

    ControllerChannel& ch_;
};

}  // namespace vx
