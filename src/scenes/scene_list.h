#pragma once
// The scene list of a wall group as the main window shows it: one row per scene of the
// group's name list with its attributes, whether the current user sees it, whether it gets
// a quick button and a system hot key; and the number typed on the keyboard to recall a
// scene. No widgets here; the scene list panel shows what this builds.

#include "scenes/scene_store.h"

#include <QObject>
#include <QString>
#include <QElapsedTimer>
#include <QTimer>
#include <optional>
#include <vector>

namespace vx {

class EncryptIniFile;
class UserMgr;

// How the edition's user-permit scheme sees the current user.
struct SceneListViewer {
    bool permitSuperUser = false;   // a super user under the user-permit scheme
    bool permitNormalUser = false;  // a normal user under the user-permit scheme
    bool minPermitUser = false;     // a restricted user
};

struct SceneListRow {
    int position = 0;  // in the group's name list
    int id = 0;
    QString name;
    SceneListAttrs attrs;
    bool visible = true;
    bool quickButton = false;
    bool systemHotKey = false;  // visible, SysHotKey set and a hot key given

    // "%d.%s" as the list shows it.
    QString text() const { return QString::number(id) + u'.' + name; }
};

// The rows of a group's list. `newId` is the scene just saved (0 for none): a super user
// under the user-permit scheme always sees it.
std::vector<SceneListRow> buildSceneList(const SceneNameList& names, const EncryptIniFile& ini,
                                         int group, int newId, const UserMgr& users,
                                         const SceneListViewer& viewer);

// The id a list line shows ("12.Lobby" -> 12); nothing when the text before the first dot
// is not a scene id.
std::optional<int> sceneIdOfLine(const QString& line);

// The scene number typed on the keyboard: digits collect (shown in the status bar), Enter
// recalls, any other key or 500 ms without a key clears. An Enter that finds nothing to
// recall is told (numberRefused): a number that is no scene (0, 256 and above), and an Enter
// that comes late, after the number it was meant for had been cleared.
class SceneKeyBuffer : public QObject {
    Q_OBJECT
public:
    static constexpr int kClearMs = 500;
    // How long after a number was cleared an Enter is still told as meant for it.
    static constexpr int kLateEnterMs = 5000;

    explicit SceneKeyBuffer(QObject* parent = nullptr);

    // One key: a digit character, '\r' for Enter, anything else. Returns the scene to
    // recall after Enter (1..255 only; 256 and above, or 0, recall nothing).
    std::optional<int> keyPressed(QChar key);
    const QString& text() const { return text_; }
    bool timerActive() const { return timer_.isActive(); }
    // What the timer does when it fires.
    void expire();

Q_SIGNALS:
    void textChanged(const QString& text);
    // Why an Enter recalled nothing, for the operator.
    void numberRefused(const QString& why);

private:
    void setText(const QString& text);

    QString text_;
    QTimer timer_;
    QString cleared_;  // the number the timer cleared, while an Enter may still be meant for it
    QElapsedTimer clearedAt_;
};

}  // namespace vx
