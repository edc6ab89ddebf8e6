/*
 * Turns a group's name list and stored attributes into display rows, and turns typed keys into a
 * scene id. Rows keep the order of the name list and hidden scenes stay in the result with visible
 * unset, so a row's position still indexes the names. The key buffer is a small state machine:
 * digits restart its timer, and Enter or the timeout empties it.
 */
#include "scenes/scene_list.h"

#include "foundation/ini/encrypt_ini_file.h"
#include "scenes/scene_operations.h"

namespace vx {

std::vector<SceneListRow> buildSceneList(const SceneNameList& names, const EncryptIniFile& ini,
                                         int group, int newId, const UserMgr& users,
                                         const SceneListViewer& viewer) {
    std::vector<SceneListRow> rows;
    rows.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        SceneListRow r;
        r.position = int(i);
        r.id = names[i].id;
        r.name = names[i].name;
        r.attrs = scene::readListAttrs(ini, group, r.id);
        r.quickButton = r.attrs.button && !viewer.minPermitUser && !viewer.permitNormalUser;
        const bool admitted = scene::canCallScene(r.attrs.userPower, users);
        // A viewer with neither permit flag keeps the row's default of visible, whatever
        // canCallScene answered.
        if (viewer.permitSuperUser)
            r.visible = admitted || (newId > 0 && r.id == newId);
        else if (viewer.permitNormalUser)
            r.visible = admitted;
        r.systemHotKey = r.visible && r.attrs.sysHotKey && !r.attrs.hotKey.isEmpty();
        rows.push_back(std::move(r));
    }
    return rows;
}

std::optional<int> sceneIdOfLine(const QString& line) {
    const qsizetype dot = line.indexOf(u'.');
    return scene::parseSceneId(dot < 0 ? line : line.left(dot));
}

SceneKeyBuffer::SceneKeyBuffer(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(kClearMs);
    connect(&timer_, &QTimer::timeout, this, &SceneKeyBuffer::expire);
}

std::optional<int> SceneKeyBuffer::keyPressed(QChar key) {
    if (key >= u'0' && key <= u'9') {
        cleared_.clear();
        setText(text_ + key);
        timer_.start();
        return std::nullopt;
    }
    if (key == u'\r' || key == u'\n') {
        const QString typed = text_;
        QString digits = typed;
        // Leading zeros go but the last digit stays: "007" becomes "7", while "000" becomes "0"
        // and is refused as a number instead of passing for an empty Enter.
        while (digits.size() > 1 && digits.startsWith(u'0'))
            digits.remove(0, 1);
        const std::optional<int> id = scene::parseSceneId(digits);
        setText(QString());
        timer_.start();
        if (!typed.isEmpty() && !id) {
            Q_EMIT numberRefused(typedSceneNotValidText(typed));
        } else if (typed.isEmpty() && !cleared_.isEmpty() &&
                   clearedAt_.elapsed() <= kLateEnterMs) {
            Q_EMIT numberRefused(typedSceneLateText(cleared_));
        }
        cleared_.clear();
        return id;
    }
    cleared_.clear();
    timer_.stop();
    setText(QString());
    return std::nullopt;
}

void SceneKeyBuffer::expire() {
    timer_.stop();
    // An expiry with nothing typed leaves the remembered number alone. If "12" expires and Enter
    // follows 2 s later, 12 is reported as too late and not recalled; a second Enter stays silent
    // because the first one emptied cleared_.
    if (!text_.isEmpty()) {
        cleared_ = text_;
        clearedAt_.start();
    }
    setText(QString());
}

void SceneKeyBuffer::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    Q_EMIT textChanged(text_);
}

}  // namespace vx
